// The dialog font learns a translation's letters as its texts are shown, on a
// real display (Xvfb will do; see tests/support/display.h): in UTF-8 a dialog,
// a message box or the menu bar in another script has its letters in the
// atlas from its first frame, from the dialog font or merged from a font
// fontconfig falls back to, and renders the atlas once for them; the glyphs
// that were there stay as they were. In Windows-1252 the atlas is the game's
// own, and it comes back when the game speaks German again.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/win_core.h"
#include "platform/desktop/desktop.h"
#include "platform/port/code_page.h"
#include "platform/port/win_resources.h"
#include "platform/sdl/native_window.h"
#include "platform/sdl/ui_imgui.h"
#include "platform/win.h"
#include "tests/support/dialog_items.h"
#include "tests/support/display.h"
#include "tests/support/test_backends.h"

namespace {

constexpr int kDialog = 9101;
constexpr int kMenu = 9102;       // the window's own, in ASCII
constexpr int kOtherMenu = 9103;  // one put in its place

// The code points of a UTF-8 text.
std::vector<char32_t> CodePoints(const std::string& utf8) {
    std::vector<char32_t> points;
    for (size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t point = length == 1 ? byte : byte & (0x7F >> length);
        for (int k = 1; k < length && i + k < utf8.size(); ++k)
            point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        points.push_back(point);
        i += length;
    }
    return points;
}

// Windows-1252's printable characters: ASCII's, Latin-1's from U+00A0, and
// the 27 that 0x80 to 0x9F hold; U+201B, which the run of its quotation
// marks takes along; and the tab ImGui gives every font.
std::vector<char32_t> Windows1252Letters() {
    std::vector<char32_t> letters{U'\t', 0x201B};
    for (char32_t c = 0x20; c <= 0x7E; ++c) letters.push_back(c);
    for (char32_t c = 0xA0; c <= 0xFF; ++c) letters.push_back(c);
    for (char32_t c : {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
                       0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
                       0x0161, 0x203A, 0x0153, 0x017E, 0x0178})
        letters.push_back(c);
    std::sort(letters.begin(), letters.end());
    return letters;
}

std::string Hex(char32_t letter) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(letter));
    return text;
}

bool SameGlyph(const UiGlyph& a, const UiGlyph& b) {
    return a.advance == b.advance && a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1 &&
           a.width == b.width && a.height == b.height && a.coverage == b.coverage;
}

// Every glyph of the atlas as it is now.
std::map<char32_t, UiGlyph> AtlasNow() {
    std::map<char32_t, UiGlyph> glyphs;
    for (const char32_t letter : UiDialogLetters()) EXPECT_TRUE(UiDialogGlyph(letter, &glyphs[letter])) << Hex(letter);
    return glyphs;
}

// What fontconfig lists for a pattern, one font a line.
std::string FontList(const std::string& pattern) {
    std::string out;
    if (FILE* pipe = popen(("fc-list '" + pattern + "' family").c_str(), "r")) {
        std::array<char, 256> line{};
        while (fgets(line.data(), static_cast<int>(line.size()), pipe)) out += line.data();
        pclose(pipe);
    }
    return out;
}

DialogTemplate Dialog(const std::string& caption, const std::string& text) {
    DialogTemplate d;
    d.id = kDialog;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    d.cx = 200;
    d.cy = 70;
    d.caption = caption;
    d.items = {TestItem("static", text, 10, 10, 180, 20, SS_LEFT),
               TestItem("button", "OK", 75, 45, 50, 14, BS_DEFPUSHBUTTON, IDOK)};
    return d;
}

// A window with a GL context of its own standing in for the device, drawn by
// the SDL back-end's overlay.
class DialogLettersTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            SKIP_OR_FAIL_WITHOUT_DISPLAY(std::string("no display: ") + SDL_GetError());
        // As the game starts: the dialog font is rendered ahead, on a thread of its own.
        UiPrepareFontAtlas();
        self = this;
        MenuTemplate menu;
        menu.id = kMenu;
        menu.items = {{"&Spiel", 0, MF_POPUP, {{"&Ende", 1, 0, {}}}}};
        RegisterMenuResource(menu);
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszMenuName = MAKEINTRESOURCEA(kMenu);
        wc.lpszClassName = "Tarvik 3D letters";
        ASSERT_NE(RegisterClassExA(&wc), 0);
        window = CreateWindowExA(0, wc.lpszClassName, "Tarvik 3D", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr,
                                 nullptr, wc.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        native = NativeWindowOf(window);
        ASSERT_NE(native, nullptr);
        context = SDL_GL_CreateContext(native);
        ASSERT_NE(context, nullptr) << SDL_GetError();
        ShowWindow(window, SW_SHOWNORMAL);
        ValidateRect(window, nullptr);
        SetTimer(window, 0, 20, nullptr);
    }

    void TearDown() override {
        if (window && IsWindow(window)) DestroyWindow(window);
        if (context) SDL_GL_DeleteContext(context);
        UnregisterClassA("Tarvik 3D letters", nullptr);
        SetActiveCodePage(1252);
        self = nullptr;
    }

    static LRESULT Proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_TIMER && self) {
            if (self->onTick) self->onTick();
            return 0;
        }
        return DefWindowProcA(w, message, wParam, lParam);
    }

    // One frame as the device would present it, read back before the swap.
    void Frame() {
        SDL_GL_MakeCurrent(native, context);
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(native, &width, &height);
        glViewport(0, 0, width, height);
        glClearColor(0.1f, 0.35f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        DrawWindowOverlay(window);
        shot.assign(static_cast<size_t>(width) * height * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, shot.data());
        SDL_GL_SwapWindow(native);
    }

    // Opens a dialog or message box with `open`, which returns when it ends:
    // `frames` frames are drawn while it is open, `after` called after each
    // (with its number, from 1), and it ends after the last.
    void WhileOpen(const std::function<void()>& open, int frames, const std::function<void(int)>& after) {
        int frame = 0;
        onTick = [&] {
            const auto& stack = State().modalStack;
            if (stack.empty() || frame >= frames) return;
            Frame();
            after(++frame);
            if (frame == frames) EndDialog(stack.back()->window, IDOK);
        };
        open();
        onTick = nullptr;
        EXPECT_EQ(frame, frames);
    }

    void ShowDialog(const DialogTemplate& dialog, int frames, const std::function<void(int)>& after) {
        RegisterDialogResource(dialog);
        WhileOpen(
            [&] {
                DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kDialog), window,
                                [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR {
                                    return message == WM_INITDIALOG;
                                },
                                0);
            },
            frames, after);
    }

    static inline DialogLettersTest* self = nullptr;
    TestBackends backends{DesktopBackends()};
    HWND window = nullptr;
    SDL_Window* native = nullptr;
    SDL_GLContext context = nullptr;
    std::function<void()> onTick;
    std::vector<unsigned char> shot;
};

TEST_F(DialogLettersTest, ATranslationsLettersJoinTheAtlasOnceAndTheOthersStayAsTheyWere) {
    // Georgian shows the merge: the dialog font lacks it, a font fontconfig falls back to has it.
    ASSERT_EQ(FontList("Liberation Sans:charset=10d0"), "") << "the dialog font has Georgian here";
    ASSERT_NE(FontList(":charset=10d0"), "") << "no font has Georgian here";
    SetActiveCodePage(CP_UTF8);
    Frame();  // the window's first frame makes the dialog font
    UiGlyph question;
    ASSERT_TRUE(UiDialogGlyph(U'?', &question));
    const int baseX = UiBaseUnitX(), baseY = UiBaseUnitY();

    enum class Shows { Dialog, MessageBox, MenuBar };
    struct Case {
        const char* what;
        Shows shows;
        std::string text;
        bool newLetters;
    };
    const Case cases[] = {
        {"only Windows-1252's letters", Shows::Dialog,
         "Gr\u00fc\u00dfe \u2013 \u201eStra\u00dfe\u201c f\u00fcr 5 \u20ac", false},
        {"Polish and Czech in a dialog", Shows::Dialog, "\u0141\u00f3d\u017a: \u0142, \u010desk\u00fd \u0159", true},
        {"Greek in a message box", Shows::MessageBox, "\u03a9\u03bc\u03ad\u03b3\u03b1 \u03bb", true},
        {"Cyrillic in the menu bar", Shows::MenuBar, "\u0416\u0438\u0437\u043d\u044c \u044f", true},
        {"Georgian in a dialog", Shows::Dialog, "\u10d0\u10dc\u10d8", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::map<char32_t, UiGlyph> before = AtlasNow();
        const int renders = UiDialogFontRenders();
        auto check = [&](int frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            // Drawn from the first frame on, each letter with a glyph of its own.
            for (const char32_t letter : CodePoints(c.text)) {
                if (letter < 0x80) continue;
                UiGlyph glyph;
                ASSERT_TRUE(UiDialogGlyph(letter, &glyph)) << Hex(letter);
                EXPECT_FALSE(SameGlyph(glyph, question)) << Hex(letter);
                EXPECT_TRUE(std::any_of(glyph.coverage.begin(), glyph.coverage.end(), [](unsigned char v) {
                    return v > 128;
                })) << Hex(letter);
            }
            // Rendered once for the new letters, and not again for the same texts.
            EXPECT_EQ(UiDialogFontRenders(), renders + (c.newLetters ? 1 : 0));
        };
        switch (c.shows) {
            case Shows::Dialog:
                ShowDialog(Dialog(c.text, c.text), 2, check);
                break;
            case Shows::MessageBox:
                WhileOpen([&] { MessageBoxA(window, c.text.c_str(), c.text.c_str(), MB_OK); }, 2, check);
                break;
            case Shows::MenuBar: {
                MenuTemplate menu;
                menu.id = kOtherMenu;
                menu.items = {{c.text, 0, MF_POPUP, {{"\u044f", 1, 0, {}}}}};
                RegisterMenuResource(menu);
                const HMENU own = GetMenu(window);
                const HMENU bar = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kOtherMenu));
                ASSERT_TRUE(SetMenu(window, bar));
                for (int frame = 1; frame <= 2; ++frame) {
                    Frame();
                    check(frame);
                }
                SetMenu(window, own);
                DestroyMenu(bar);
                break;
            }
        }
        // What the atlas had stays to the pixel, and so do the base units.
        const std::map<char32_t, UiGlyph> after = AtlasNow();
        for (const auto& [letter, glyph] : before) {
            const auto now = after.find(letter);
            ASSERT_NE(now, after.end()) << Hex(letter);
            EXPECT_TRUE(SameGlyph(now->second, glyph)) << Hex(letter);
        }
        EXPECT_EQ(UiBaseUnitX(), baseX);
        EXPECT_EQ(UiBaseUnitY(), baseY);
    }
}

// In Windows-1252 the atlas holds Windows-1252's characters and nothing
// else, as it always did; after a translation has brought other letters in,
// German gets that atlas back, and its dialogs are drawn as before.
TEST_F(DialogLettersTest, InWindows1252TheAtlasIsTheGamesOwnAndComesBackAfterATranslation) {
    SetActiveCodePage(1252);
    Frame();
    const int renders = UiDialogFontRenders();
    const int baseX = UiBaseUnitX(), baseY = UiBaseUnitY();
    const DialogTemplate german = Dialog("Gr\xFC\xDF" "e", "\x84Stra\xDF" "e\x93 \x96 f\xFCr 5 \x80 \x8C\x9C\x8A\x9A");
    std::vector<unsigned char> germanShot;
    ShowDialog(german, 3, [&](int) { germanShot = shot; });
    EXPECT_EQ(UiDialogLetters(), Windows1252Letters());
    EXPECT_EQ(UiDialogFontRenders(), renders);

    SetActiveCodePage(CP_UTF8);
    ShowDialog(Dialog("\u0416", "\u0416\u0438\u0437\u043d\u044c"), 2, [](int) {});
    UiGlyph glyph;
    EXPECT_TRUE(UiDialogGlyph(U'\u0416', &glyph));
    EXPECT_EQ(UiDialogFontRenders(), renders + 1);

    SetActiveCodePage(1252);
    std::vector<unsigned char> againShot;
    ShowDialog(german, 3, [&](int) { againShot = shot; });
    EXPECT_EQ(UiDialogLetters(), Windows1252Letters());
    EXPECT_FALSE(UiDialogGlyph(U'\u0416', &glyph));
    EXPECT_EQ(UiDialogFontRenders(), renders + 2);
    EXPECT_EQ(UiBaseUnitX(), baseX);
    EXPECT_EQ(UiBaseUnitY(), baseY);
    ASSERT_FALSE(germanShot.empty());
    EXPECT_TRUE(againShot == germanShot) << "the German dialog is not drawn as before";
}

}  // namespace
