// The menu bar, the modal dialogs and in-window message boxes, drawn with Dear
// ImGui over the frame the device presents. What the player does here is
// posted to the dialog or window as a message, so dialog procedures and menu
// commands run from the message loop and never inside the frame.
#include <SDL.h>
#include <fontconfig/fontconfig.h>
#include <imgui.h>
#include <imgui_freetype.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sdl/ui_imgui.h"
#include "platform/core/win_text.h"
#include "platform/port/background_thread.h"
#include "platform/shown_texts.h"

namespace {

// The dialog font stands in for "MS Sans Serif" 8 point at 96 dpi, whose
// character cell is 13 pixels high.
constexpr float kFontPixels = 13.0f;
constexpr const char* kFontFamily = "Liberation Sans";

// The dialog font rendered into an atlas: Windows-1252's characters, and the
// letters beyond them that a translation's texts have needed so far.
struct DialogFont {
    ImFontAtlas atlas;
    std::vector<ImWchar> letters;  // sorted; empty for the game's own atlas
    // The glyph ranges the atlas was given, which it refers to as long as it lives.
    std::vector<std::vector<ImWchar>> ranges;
};

struct Ui {
    ImGuiContext* context = nullptr;
    SDL_Window* window = nullptr;
    SDL_GLContext glContext = nullptr;
    bool glReady = false;
    int menuBarHeight = 19;
    int baseX = 6;
    int baseY = 13;
    bool menuOpen = false;     // a pop-up of the menu bar was open in the last frame
    int openTop = -1;          // which one, by its place in the bar
    bool closeMenus = false;   // every pop-up closes in the next frame
    bool menuShown = false;    // the bar was drawn in the last frame (full screen hides it)
    WindowObject* menuWindow = nullptr;  // the window whose menu bar is drawn
    // The menu bar worked from the keys: the pop-up open and the item chosen
    // in it (-1: none yet).
    struct MenuKeys {
        bool active = false;
        int top = -1;
        int item = -1;
    } keys;
    std::uint64_t lastFrame = 0;
    // The dialog font's glyphs, shared by every context made here: the same
    // font each time, so it is rendered once, and again only for new letters.
    std::unique_ptr<DialogFont> font;
    // The letters beyond the atlas that the texts shown in UTF-8 have asked
    // for (sorted), and whether some came since the atlas was last rendered.
    // A letter no font has stays asked for, so it never renders it again.
    std::vector<ImWchar> wanted;
    bool wantedNew = false;
    bool textureStale = false;  // the GL texture still holds the atlas before the last
};

Ui ui;

// The atlas made ahead of the first window (UiPrepareFontAtlas).
struct PreparedAtlas {
    std::mutex mutex;
    std::unique_ptr<BackgroundThread> worker;  // joined by its destructor when a start ends before its window
    std::unique_ptr<DialogFont> font;
};
PreparedAtlas prepared;

std::atomic<int> atlasRenders{0};

// Windows-1252's characters outside Latin-1, for the font atlas.
const ImWchar kGlyphRanges[] = {0x0020, 0x00FF, 0x0152, 0x0153, 0x0160, 0x0161, 0x0178, 0x0178, 0x017D, 0x017E,
                                0x0192, 0x0192, 0x02C6, 0x02C6, 0x02DC, 0x02DC, 0x2013, 0x2014, 0x2018, 0x201E,
                                0x2020, 0x2022, 0x2026, 0x2026, 0x2030, 0x2030, 0x2039, 0x203A, 0x20AC, 0x20AC,
                                0x2122, 0x2122, 0};

std::string FontFile(const char* family) {
    std::string path;
    if (!FcInit()) return path;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    if (!pattern) return path;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            path = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return path;
}

void ApplyStyle() {
    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 0.0f;
    style.FrameRounding = 0.0f;
    style.GrabRounding = 0.0f;
    style.PopupRounding = 0.0f;
    style.WindowBorderSize = 1.0f;
    style.PopupBorderSize = 1.0f;
    style.WindowTitleAlign = ImVec2(0.0f, 0.5f);
    ImVec4* c = style.Colors;
    const ImVec4 face(0.831f, 0.816f, 0.784f, 1.0f);  // the classic dialog face
    c[ImGuiCol_WindowBg] = face;
    c[ImGuiCol_PopupBg] = ImVec4(0.96f, 0.96f, 0.95f, 1.0f);
    c[ImGuiCol_MenuBarBg] = face;
    c[ImGuiCol_TitleBg] = ImVec4(0.60f, 0.63f, 0.70f, 1.0f);
    c[ImGuiCol_TitleBgActive] = ImVec4(0.55f, 0.66f, 0.86f, 1.0f);
    c[ImGuiCol_Button] = ImVec4(0.90f, 0.89f, 0.87f, 1.0f);
    c[ImGuiCol_Border] = ImVec4(0.35f, 0.35f, 0.35f, 0.80f);
    c[ImGuiCol_FrameBg] = ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
    c[ImGuiCol_SliderGrab] = ImVec4(0.30f, 0.40f, 0.65f, 1.0f);
    c[ImGuiCol_SliderGrabActive] = ImVec4(0.20f, 0.30f, 0.60f, 1.0f);
}

// A font file that has some of the letters the dialog font lacks.
struct FallbackFont {
    std::string file;
    int index = 0;  // the face in the file
    std::vector<ImWchar> letters;
};

// Where the letters the dialog font (`ownFile`) lacks come from: fontconfig's
// fallback order for the dialog font's family, each letter from the first
// font that has it, as the desktop's own programs would show it. A letter no
// font has is left out.
std::vector<FallbackFont> FallbackFonts(const std::string& ownFile, std::vector<ImWchar> letters) {
    std::vector<FallbackFont> fonts;
    if (letters.empty() || !FcInit()) return fonts;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFontFamily));
    if (!pattern) return fonts;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!sorted) return fonts;
    for (int i = 0; i < sorted->nfont && !letters.empty(); ++i) {
        FcChar8* file = nullptr;
        FcCharSet* charset = nullptr;
        int index = 0;
        if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file ||
            FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch || !charset)
            continue;
        FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index);
        FallbackFont font{reinterpret_cast<const char*>(file), index, {}};
        auto has = [charset](ImWchar letter) { return FcCharSetHasChar(charset, letter) == FcTrue; };
        std::copy_if(letters.begin(), letters.end(), std::back_inserter(font.letters), has);
        letters.erase(std::remove_if(letters.begin(), letters.end(), has), letters.end());
        // The dialog font itself is given every letter: what it has, it draws.
        if (font.file == ownFile && index == 0) continue;
        if (!font.letters.empty()) fonts.push_back(std::move(font));
    }
    FcFontSetDestroy(sorted);
    return fonts;
}

// Glyph ranges for ImGui: `base` (may be null) and the letters.
std::vector<ImWchar> GlyphRanges(const ImWchar* base, const std::vector<ImWchar>& letters) {
    ImFontGlyphRangesBuilder builder;
    if (base) builder.AddRanges(base);
    for (const ImWchar letter : letters) builder.AddChar(letter);
    ImVector<ImWchar> ranges;
    builder.BuildRanges(&ranges);
    return std::vector<ImWchar>(ranges.begin(), ranges.end());
}

// Renders the dialog font with FreeType: Windows-1252's characters, which is
// the whole of the game's own atlas, and the `letters` a translation needs
// beyond them. Those the dialog font lacks are merged into the same ImFont
// from the fonts fontconfig falls back to, so that its size, its base units
// and its other glyphs stay as they are. Uses no ImGui context, so it may run
// on another thread while none exists.
std::unique_ptr<DialogFont> BuildFontAtlas(const std::vector<ImWchar>& letters) {
    ++atlasRenders;
    auto dialogFont = std::make_unique<DialogFont>();
    dialogFont->letters = letters;
    ImFontAtlas& atlas = dialogFont->atlas;
    atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    atlas.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
    const std::string file = FontFile(kFontFamily);
    const ImWchar* ranges = kGlyphRanges;
    std::vector<FallbackFont> fallbacks;
    if (!letters.empty()) {
        fallbacks = FallbackFonts(file, letters);
        // All ranges first: the atlas keeps pointers into them.
        dialogFont->ranges.push_back(GlyphRanges(kGlyphRanges, letters));
        for (const FallbackFont& fallback : fallbacks)
            dialogFont->ranges.push_back(GlyphRanges(nullptr, fallback.letters));
        ranges = dialogFont->ranges[0].data();
    }
    ImFont* font = nullptr;
    if (!file.empty()) font = atlas.AddFontFromFileTTF(file.c_str(), kFontPixels, nullptr, ranges);
    if (!font) font = atlas.AddFontDefault();
    for (size_t i = 0; font && i < fallbacks.size(); ++i) {
        ImFontConfig config;
        config.MergeMode = true;
        config.FontNo = fallbacks[i].index;
        atlas.AddFontFromFileTTF(fallbacks[i].file.c_str(), kFontPixels, &config, dialogFont->ranges[i + 1].data());
    }
    if (!atlas.Build()) return nullptr;
    return dialogFont;
}

// The atlas made ahead, once it is done; none if it was never begun or failed.
std::unique_ptr<DialogFont> TakePreparedAtlas() {
    std::lock_guard<std::mutex> lock(prepared.mutex);
    if (prepared.worker) prepared.worker->Join();
    prepared.worker.reset();
    return std::move(prepared.font);
}

// Dialog base units as Windows derives them from the dialog font: the
// width of the 52 letters, halved per 26 and rounded; the cell height.
void SetBaseUnits(const ImFont& font) {
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    float width = font.CalcTextSizeA(font.FontSize, FLT_MAX, 0.0f, letters).x;
    ui.baseX = std::max(1, (static_cast<int>(width) / 26 + 1) / 2);
    ui.baseY = std::max(1, static_cast<int>(std::lround(font.FontSize)));
}

// The dialog font, taken from the thread that rendered it ahead or rendered
// here; its base units, while no context has set them.
bool EnsureFont() {
    if (ui.font) return true;
    ui.font = TakePreparedAtlas();
    if (!ui.font) ui.font = BuildFontAtlas(ui.wanted);
    if (!ui.font || ui.font->atlas.Fonts.empty()) {
        ui.font.reset();
        return false;
    }
    if (!ui.context) SetBaseUnits(*ui.font->atlas.Fonts[0]);
    return true;
}

// The letters of a text shown in UTF-8 that the atlas lacks are asked for,
// each once, for the atlas to be rendered again with them before the next
// frame. Windows-1252's texts find every letter in the game's own atlas.
void NoteLetters(const std::string& text) {
    if (!ui.font || ui.font->atlas.Fonts.empty() || GetACP() != CP_UTF8) return;
    const ImFont& font = *ui.font->atlas.Fonts[0];
    const char* end = text.data() + text.size();
    for (const char* at = text.data(); at < end;) {
        if (static_cast<unsigned char>(*at) < 0x80) {  // ASCII, all there
            ++at;
            continue;
        }
        unsigned int letter = 0;
        at += std::max(1, ImTextCharFromUtf8(&letter, at, end));
        if (letter > IM_UNICODE_CODEPOINT_MAX || font.FindGlyphNoFallback(static_cast<ImWchar>(letter))) continue;
        const auto place = std::lower_bound(ui.wanted.begin(), ui.wanted.end(), letter);
        if (place != ui.wanted.end() && *place == letter) continue;
        ui.wanted.insert(place, static_cast<ImWchar>(letter));
        ui.wantedNew = true;
    }
}

// A text reaches the screen.
void Shown(const std::string& text) {
    NoteShownText(text);
    NoteLetters(text);
}

void NoteDialogLetters(const DialogRuntime& d) {
    NoteLetters(d.tmpl.caption);
    for (const DialogItemTemplate& item : d.tmpl.items) NoteLetters(item.text);
    for (const ControlRuntime& c : d.controls) NoteLetters(c.text);
}

void NoteMenuLetters(const MenuObject& menu) {
    for (const MenuObject::Item& item : menu.items) {
        NoteLetters(item.text);
        if (item.popup) NoteMenuLetters(*item.popup);
    }
}

// Renders the atlas again when texts have asked for letters since it was
// last rendered, and gives the game its own atlas back when the windows
// speak Windows-1252 again. Never inside a frame, which has the atlas locked.
// A GL texture of the old atlas is made anew before the next frame.
void UpdateAtlas() {
    if (GetACP() != CP_UTF8 && !ui.wanted.empty()) {
        ui.wanted.clear();
        ui.wantedNew = true;
    }
    if (!ui.font || !ui.wantedNew || ui.font->atlas.Locked) return;
    ui.wantedNew = false;  // once per set of letters, even should it fail
    if (ui.font->letters == ui.wanted) return;
    std::unique_ptr<DialogFont> font = BuildFontAtlas(ui.wanted);
    if (!font || font->atlas.Fonts.empty()) return;  // the letters keep their stand-in
    if (ui.context) {
        ImGui::SetCurrentContext(ui.context);
        ImGuiIO& io = ImGui::GetIO();
        ui.textureStale = ui.textureStale || (ui.glReady && io.Fonts->TexID != nullptr);
        io.Fonts = &font->atlas;
    }
    ui.font = std::move(font);
}

// The texts of `dialog` are measured outside a frame: the atlas gets their
// letters first.
void AskLettersOf(const DialogRuntime& dialog) {
    if (GetACP() != CP_UTF8 || !EnsureFont()) return;
    NoteDialogLetters(dialog);
    UpdateAtlas();
}

bool BuildContext(SDL_Window* window) {
    if (!EnsureFont()) return false;
    ui.context = ImGui::CreateContext(&ui.font->atlas);
    ImGui::SetCurrentContext(ui.context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ApplyStyle();
    ImFont* font = ui.font->atlas.Fonts[0];
    SetBaseUnits(*font);
    ui.menuBarHeight = static_cast<int>(std::lround(font->FontSize + ImGui::GetStyle().FramePadding.y * 2.0f));

    if (!ImGui_ImplSDL2_InitForOpenGL(window, nullptr)) {
        ImGui::DestroyContext(ui.context);
        ui.context = nullptr;
        return false;
    }
    ui.window = window;
    ui.glReady = false;
    ui.glContext = nullptr;
    return true;
}

// Shuts ImGui down; its GL objects are deleted only when their context is
// still the current one (otherwise they went with their context).
void TearDownContext() {
    if (!ui.context) return;
    ImGui::SetCurrentContext(ui.context);
    if (ui.glReady) {
        if (SDL_GL_GetCurrentContext() == ui.glContext)
            ImGui_ImplOpenGL3_Shutdown();
        else
            ImGui::GetIO().BackendRendererUserData = nullptr;
    }
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(ui.context);
    ui.context = nullptr;
    ui.glReady = false;
    ui.glContext = nullptr;
    ui.textureStale = false;
}

bool EnsureGl() {
    SDL_GLContext current = SDL_GL_GetCurrentContext();
    if (!current) return false;
    if (ui.glReady && current == ui.glContext) return true;
    if (ui.glReady) {
        // A new GL context: start ImGui over in it.
        SDL_Window* window = ui.window;
        TearDownContext();
        if (!BuildContext(window)) return false;
    }
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) return false;
    ui.glReady = true;
    ui.glContext = current;
    return true;
}

std::string Label(const std::string& text, const char* tag, size_t index) {
    const std::string shown = WithoutMnemonic(text);
    Shown(shown);
    return Utf8FromAnsi(shown) + "##" + tag + std::to_string(index);
}

ImU32 Color(ImGuiCol which) { return ImGui::GetColorU32(which); }

bool Enabled(const MenuObject::Item& item) { return !(item.flags & (MF_GRAYED | MF_DISABLED)); }

// The pop-ups of the bar that can open, and the items in one that can be
// chosen (no separators, nothing grayed), one step from `from` in `step`'s
// direction, round the end; -1 when there is none.
int NextTop(const MenuObject& bar, int from, int step) {
    const int count = static_cast<int>(bar.items.size());
    for (int n = 1; n <= count; ++n) {
        const int i = ((from + step * n) % count + count) % count;
        if (bar.items[i].popup && Enabled(bar.items[i])) return i;
    }
    return -1;
}

int NextItem(const MenuObject& popup, int from, int step) {
    const int count = static_cast<int>(popup.items.size());
    if (count == 0) return -1;
    if (from < 0) from = step > 0 ? -1 : count;
    for (int n = 1; n <= count; ++n) {
        const int i = ((from + step * n) % count + count) % count;
        const MenuObject::Item& item = popup.items[i];
        if (!(item.flags & MF_SEPARATOR) && !item.popup && Enabled(item)) return i;
    }
    return -1;
}

const MenuObject* PopupAt(const MenuObject& bar, int top) {
    return top >= 0 && static_cast<size_t>(top) < bar.items.size() ? bar.items[top].popup.get() : nullptr;
}

// The items of one pop-up; `chosen` is the item the keys have chosen, drawn
// as the mouse's would be.
void DrawPopupItems(WindowObject& w, MenuObject& menu, const std::string& path, int chosen) {
    for (size_t i = 0; i < menu.items.size(); ++i) {
        MenuObject::Item& item = menu.items[i];
        std::string id = path + "." + std::to_string(i);
        if (item.flags & MF_SEPARATOR) {
            ImGui::Separator();
            continue;
        }
        if (static_cast<int>(i) == chosen) {
            const ImGuiStyle& style = ImGui::GetStyle();
            const ImVec2 at = ImGui::GetCursorScreenPos();
            const float right = ImGui::GetWindowPos().x + ImGui::GetWindowWidth() - style.WindowPadding.x;
            ImGui::GetWindowDrawList()->AddRectFilled(
                ImVec2(at.x - style.WindowPadding.x * 0.5f, at.y - style.ItemSpacing.y * 0.5f),
                ImVec2(right + style.WindowPadding.x * 0.5f, at.y + ImGui::GetFontSize() + style.ItemSpacing.y * 0.5f),
                Color(ImGuiCol_HeaderHovered));
        }
        if (item.popup) {
            if (ImGui::BeginMenu(Label(item.text, id.c_str(), i).c_str(), Enabled(item))) {
                DrawPopupItems(w, *item.popup, id, -1);
                ImGui::EndMenu();
            }
        } else if (ImGui::MenuItem(Label(item.text, id.c_str(), i).c_str(), nullptr, (item.flags & MF_CHECKED) != 0,
                                   Enabled(item))) {
            PostToQueue(&w, WM_COMMAND, MAKEWPARAM(item.id, 0), 0);
            ui.keys.active = false;
        }
    }
}

// In full screen the bar shows only while it is wanted: a pop-up open, the
// keys working it, or the mouse at the top edge (and then on the bar).
bool MenuBarWanted(const WindowObject& w) {
    if (!w.fullScreen || ui.keys.active || ui.openTop >= 0) return true;
    if (SDL_GetMouseFocus() != ui.window) return false;
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    if (!ImGui::IsMousePosValid(&mouse)) return false;
    return mouse.y < (ui.menuShown ? static_cast<float>(ui.menuBarHeight) : 2.0f);
}

void DrawMenuBar(WindowObject& w) {
    ui.menuWindow = &w;
    ui.menuOpen = false;
    MenuObject* menu = MenuOf(w.menu);
    ui.menuShown = menu && MenuBarWanted(w);
    if (!ui.menuShown) {
        ui.openTop = -1;
        ui.closeMenus = false;
        return;
    }
    if (!ImGui::BeginMainMenuBar()) return;
    // A window under a modal dialog has no working menu.
    ImGui::BeginDisabled(w.disabledCount > 0);
    if (ui.keys.active) {
        // The pop-up the keys chose opens, or stays open, by its label.
        const int top = ui.keys.top;
        const std::string label = Label(menu->items[top].text, ("m." + std::to_string(top)).c_str(), top);
        if (!ImGui::IsPopupOpen(label.c_str())) ImGui::OpenPopup(label.c_str());
    }
    ui.openTop = -1;
    for (size_t i = 0; i < menu->items.size(); ++i) {
        MenuObject::Item& item = menu->items[i];
        std::string id = "m." + std::to_string(i);
        if (!item.popup) {
            if (ImGui::MenuItem(Label(item.text, id.c_str(), i).c_str(), nullptr, false, Enabled(item)))
                PostToQueue(&w, WM_COMMAND, MAKEWPARAM(item.id, 0), 0);
            continue;
        }
        if (ImGui::BeginMenu(Label(item.text, id.c_str(), i).c_str(), Enabled(item))) {
            ui.menuOpen = true;
            ui.openTop = static_cast<int>(i);
            if (ui.closeMenus) {
                ImGui::CloseCurrentPopup();
            } else {
                const bool chosenHere = ui.keys.active && ui.keys.top == static_cast<int>(i);
                DrawPopupItems(w, *item.popup, id, chosenHere ? ui.keys.item : -1);
            }
            ImGui::EndMenu();
        }
    }
    ImGui::EndDisabled();
    ImGui::EndMainMenuBar();
    if (ui.closeMenus) {
        ui.closeMenus = false;
        ui.menuOpen = false;
        ui.openTop = -1;
    }
    if (ui.keys.active) {
        if (ui.openTop < 0) {
            ui.keys.active = false;  // the mouse closed it
        } else if (ui.openTop != ui.keys.top) {
            ui.keys.top = ui.openTop;  // the mouse went to another pop-up
            ui.keys.item = -1;
        }
    }
}

// The field a character is typed into, for the filter.
struct TypedInto {
    DialogRuntime* dialog;
    size_t index;
};

// Control characters go as always; a letter the code page cannot hold is
// refused, and the dialog told.
int TextFilter(ImGuiInputTextCallbackData* data) {
    auto* into = static_cast<TypedInto*>(data->UserData);
    if (data->EventFlag == ImGuiInputTextFlags_CallbackAlways) {
        // Text set from outside (a pad's letter picker): typing goes on at its end.
        if (into && into->dialog->cursorToEnd == static_cast<int>(into->index)) {
            data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
            into->dialog->cursorToEnd = -1;
        }
        return 0;
    }
    if (data->EventFlag != ImGuiInputTextFlags_CallbackCharFilter) return 0;
    if (data->EventChar < 0x20) return 1;
    if (HasWindows1252Byte(data->EventChar)) return 0;
    if (into) PostToQueue(into->dialog->window, kUiCharRefused, into->index, 0);
    return 1;
}

void DrawGroupBox(ImDrawList* list, const ImVec2& min, const ImVec2& max, const std::string& text) {
    float half = ImGui::GetFontSize() * 0.5f;
    list->AddRect(ImVec2(min.x, min.y + half), max, Color(ImGuiCol_Border));
    if (text.empty()) return;
    const std::string label = WithoutMnemonic(text);
    Shown(label);
    std::string shown = Utf8FromAnsi(label);
    ImVec2 size = ImGui::CalcTextSize(shown.c_str());
    ImVec2 at(min.x + static_cast<float>(ui.baseX), min.y);
    list->AddRectFilled(ImVec2(at.x - 2, at.y), ImVec2(at.x + size.x + 2, at.y + size.y), Color(ImGuiCol_WindowBg));
    list->AddText(at, Color(ImGuiCol_Text), shown.c_str());
}

void DrawStatic(ImDrawList* list, const ImVec2& min, const ImVec2& max, const std::string& text) {
    const std::string lines = WithoutMnemonic(UnixLineBreaks(text));
    Shown(lines);
    std::string shown = Utf8FromAnsi(lines);
    ImVec4 clip(min.x, min.y, max.x, max.y);
    list->AddText(ImGui::GetFont(), ImGui::GetFontSize(), min, Color(ImGuiCol_Text), shown.c_str(), nullptr,
                  max.x - min.x, &clip);
}

// A horizontal trackbar: the thumb slides along the channel, its centre from
// `left` at the range's low end to `right` at the high end.
constexpr float kThumbWidth = 11.0f;
constexpr float kChannelInset = 2.0f;
// A button held on the channel pages on after a pause, until the thumb reaches the pointer.
constexpr std::uint64_t kPageDelayMs = 400;
constexpr std::uint64_t kPageRepeatMs = 100;

struct TrackbarLayout {
    float left = 0.0f, right = 0.0f;
    int low = 0, high = 0;

    float CentreOf(int position) const {
        if (high <= low) return left;
        return left + (right - left) * static_cast<float>(position - low) / static_cast<float>(high - low);
    }
    int PositionAt(float centre) const {
        if (high <= low || right <= left) return low;
        float t = (centre - left) / (right - left);
        return std::clamp(low + static_cast<int>(std::lround(t * static_cast<float>(high - low))), low, high);
    }
};

// The dotted frame Windows draws around the control that has the keyboard.
void DrawFocusRect(ImDrawList* list, const ImVec2& min, const ImVec2& max) {
    ImU32 colour = Color(ImGuiCol_Text);
    for (float x = min.x; x < max.x; x += 2.0f) {
        list->AddRectFilled(ImVec2(x, min.y), ImVec2(x + 1.0f, min.y + 1.0f), colour);
        list->AddRectFilled(ImVec2(x, max.y - 1.0f), ImVec2(x + 1.0f, max.y), colour);
    }
    for (float y = min.y; y < max.y; y += 2.0f) {
        list->AddRectFilled(ImVec2(min.x, y), ImVec2(min.x + 1.0f, y + 1.0f), colour);
        list->AddRectFilled(ImVec2(max.x - 1.0f, y), ImVec2(max.x, y + 1.0f), colour);
    }
}

// The mouse works a trackbar as on Windows: the thumb, taken, follows the
// pointer (TB_THUMBTRACK for every new position); a press on the channel
// beside it moves it a page toward the pointer, again and again while held;
// letting go ends the move. The trackbar pressed takes the keyboard.
void DrawTrackbar(DialogRuntime& d, size_t i, const ImVec2& min, const ImVec2& max) {
    ControlRuntime& c = d.controls[i];
    DialogRuntime::TrackbarMouse& mouse = d.trackbarMouse;
    const int index = static_cast<int>(i);
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    const std::uint64_t now = MonotonicMilliseconds();

    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(3.0f, 3.0f));
    const float frameHeight = ImGui::GetFrameHeight();
    ImGui::PopStyleVar();
    const ImVec2 frameMin(min.x, min.y + std::max(0.0f, (max.y - min.y - frameHeight) * 0.5f));
    const ImVec2 frameMax(max.x, std::min(max.y, frameMin.y + frameHeight));
    TrackbarLayout layout;
    layout.left = min.x + kChannelInset + kThumbWidth * 0.5f;
    layout.right = max.x - kChannelInset - kThumbWidth * 0.5f;
    layout.low = c.rangeMin;
    layout.high = c.rangeMax;

    // The whole control answers the mouse, so a press on it never moves the dialog.
    ImGui::SetCursorScreenPos(min);
    ImGui::InvisibleButton(Label("", "t", i).c_str(), ImVec2(max.x - min.x, max.y - min.y));
    if (ImGui::IsItemActivated()) {
        mouse = DialogRuntime::TrackbarMouse{};
        mouse.index = index;
        PostToQueue(d.window, kUiTrackbarPress, i, 0);
        const float centre = layout.CentreOf(c.position);
        if (std::fabs(pointer.x - centre) <= kThumbWidth * 0.5f && pointer.y >= frameMin.y && pointer.y < frameMax.y) {
            mouse.onThumb = true;
            mouse.grabOffset = pointer.x - centre;
            mouse.position = c.position;
        } else {
            mouse.page = pointer.x < centre ? TB_PAGEUP : TB_PAGEDOWN;
            mouse.nextPage = now + kPageDelayMs;
            PostToQueue(d.window, kUiTrackbar, i, MAKELPARAM(0, mouse.page));
        }
    } else if (ImGui::IsItemActive() && mouse.index == index) {
        if (mouse.onThumb) {
            int position = layout.PositionAt(pointer.x - mouse.grabOffset);
            if (position != mouse.position) {
                mouse.position = position;
                PostToQueue(d.window, kUiTrackbar, i, MAKELPARAM(static_cast<unsigned>(position), TB_THUMBTRACK));
            }
        } else if (now >= mouse.nextPage) {
            const float centre = layout.CentreOf(c.position);
            bool shortOfPointer = mouse.page == TB_PAGEUP ? pointer.x < centre - kThumbWidth * 0.5f
                                                            : pointer.x > centre + kThumbWidth * 0.5f;
            if (shortOfPointer) PostToQueue(d.window, kUiTrackbar, i, MAKELPARAM(0, mouse.page));
            mouse.nextPage = now + kPageRepeatMs;
        }
    }
    const bool dragging = mouse.index == index && mouse.onThumb;
    if (ImGui::IsItemDeactivated() && mouse.index == index) {
        PostToQueue(d.window, kUiTrackbarRelease, i, 0);
        mouse = DialogRuntime::TrackbarMouse{};
    }

    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(frameMin, frameMax, Color(ImGuiCol_FrameBg));
    // The dragged thumb is drawn under the pointer at once, before its messages are through.
    const float centre = layout.CentreOf(dragging ? mouse.position : c.position);
    list->AddRectFilled(ImVec2(centre - kThumbWidth * 0.5f, frameMin.y + 2.0f),
                        ImVec2(centre + kThumbWidth * 0.5f, frameMax.y - 2.0f),
                        Color(dragging ? ImGuiCol_SliderGrabActive : ImGuiCol_SliderGrab));
    if (d.focusControl == index) DrawFocusRect(list, min, max);
}

// The letter a pad's letter picker is at, boxed in the field just drawn,
// with a mark above and below for the way up and down the letters.
void DrawLetterPicker(ImDrawList* list, const ControlRuntime& c, const std::string& shown) {
    const std::string text = AnsiFromUtf8(shown);
    const std::size_t at = static_cast<std::size_t>(c.pickerLetter);
    if (at >= text.size()) return;
    const ImVec2 frameMin = ImGui::GetItemRectMin(), frameMax = ImGui::GetItemRectMax();
    const float before = ImGui::CalcTextSize(Utf8FromAnsi(text.substr(0, at)).c_str()).x;
    const std::string letter = Utf8FromAnsi(text.substr(at, 1));
    const float width = std::max(ImGui::CalcTextSize(letter.c_str()).x, ImGui::CalcTextSize("A").x);
    const float left = frameMin.x + ImGui::GetStyle().FramePadding.x + before - 1.0f;
    const ImU32 colour = Color(ImGuiCol_Text);
    list->AddRect(ImVec2(left, frameMin.y + 1.0f), ImVec2(left + width + 2.0f, frameMax.y - 1.0f), colour);
    const float middle = left + (width + 2.0f) * 0.5f;
    list->AddTriangleFilled(ImVec2(middle - 3.0f, frameMin.y - 1.0f), ImVec2(middle + 3.0f, frameMin.y - 1.0f),
                            ImVec2(middle, frameMin.y - 4.0f), colour);
    list->AddTriangleFilled(ImVec2(middle - 3.0f, frameMax.y + 1.0f), ImVec2(middle + 3.0f, frameMax.y + 1.0f),
                            ImVec2(middle, frameMax.y + 4.0f), colour);
}

// ---------------------------------------------------------------------------
// Where a dialog's controls go. The template's places, in pixels from its
// dialog units, hold the game's own German texts as they always did, and in
// Windows-1252, the game's own code page, a dialog keeps them to the pixel.
// A translation's texts (UTF-8) may need more room: a control whose text does
// not fit grows, first into the free room right of it; what stands right of
// it in its rows makes way as far as it must, a group box round it grows,
// and the dialog with them. The order of the controls, the group boxes round
// their contents and the gaps (down to a few pixels) stay, so nothing comes
// to overlap, and only the rows that need it get wider.

// The measures of the dialog font and the style the dialogs are drawn with.
struct Measure {
    const ImFont* font = nullptr;
    ImGuiStyle style;
    float baseX = 6.0f;
};

// The dialog font, made here when no window has made it yet (the fit checks
// measure without one).
bool MakeMeasure(Measure& m) {
    if (!EnsureFont()) return false;
    m.font = ui.font->atlas.Fonts[0];
    if (ui.context) {
        ImGui::SetCurrentContext(ui.context);
        m.style = ImGui::GetStyle();
    }
    m.baseX = static_cast<float>(ui.baseX);
    return true;
}

// As ImGui::CalcTextSize measures a label: the width rounded up.
ImVec2 TextSize(const Measure& m, const std::string& utf8, float wrapWidth = 0.0f) {
    ImVec2 size = m.font->CalcTextSizeA(m.font->FontSize, FLT_MAX, wrapWidth, utf8.c_str());
    size.x = std::floor(size.x + 0.95f);
    return size;
}

// The text a control shows, in UTF-8 (an edit field the player types into
// holds the player's text, which is not the dialog's to fit).
std::string ShownText(const ControlRuntime& c) {
    switch (c.kind) {
        case ControlRuntime::Kind::Static:
            return Utf8FromAnsi(WithoutMnemonic(UnixLineBreaks(c.text)));
        case ControlRuntime::Kind::Edit:
            return c.readOnly ? Utf8FromAnsi(c.text) : std::string();
        case ControlRuntime::Kind::Trackbar:
        case ControlRuntime::Kind::Other:
            return std::string();
        default:
            return Utf8FromAnsi(WithoutMnemonic(c.text));
    }
}

// The least width at which the control shows the whole of its text, as
// DrawControl draws it in a box `height` high; 0 for a control without text.
float WidthNeeded(const Measure& m, const ControlRuntime& c, float width, float height) {
    const std::string text = ShownText(c);
    if (text.empty() || !(c.item.style & WS_VISIBLE)) return 0.0f;
    const float fontSize = m.font->FontSize;
    switch (c.kind) {
        case ControlRuntime::Kind::PushButton:
        case ControlRuntime::Kind::DefaultPushButton:
            return TextSize(m, text).x + 2.0f * m.style.FramePadding.x;
        case ControlRuntime::Kind::RadioButton:
        case ControlRuntime::Kind::CheckBox: {
            const float padY = std::min(std::max(0.0f, (height - fontSize) * 0.5f), 2.0f);
            return fontSize + 2.0f * padY + m.style.ItemInnerSpacing.x + TextSize(m, text).x;
        }
        case ControlRuntime::Kind::GroupBox:
            return TextSize(m, text).x + 2.0f * m.baseX;
        case ControlRuntime::Kind::Edit:
            return TextSize(m, text).x + 2.0f * 3.0f;
        case ControlRuntime::Kind::Static: {
            // Wrapped at its width as it is drawn; wider only when the lines
            // do not fit its height.
            auto fits = [&](float w) {
                const ImVec2 size = TextSize(m, text, w);
                return size.x <= w + 0.5f && size.y <= height + 0.5f;
            };
            if (fits(width)) return width;
            const float widest = TextSize(m, text).x;
            if (!fits(widest)) return width;  // more lines than room: width alone cannot help
            float low = width, high = widest;
            while (high - low > 1.0f) {
                const float middle = std::floor((low + high) * 0.5f);
                (fits(middle) ? high : low) = middle;
            }
            return high;
        }
        default:
            return 0.0f;
    }
}

// The width the title bar needs for the caption and the close box.
float CaptionWidthNeeded(const Measure& m, const DialogTemplate& tmpl) {
    if ((tmpl.style & WS_CAPTION) != WS_CAPTION || tmpl.caption.empty()) return 0.0f;
    float needed = TextSize(m, Utf8FromAnsi(tmpl.caption)).x + 2.0f * m.style.FramePadding.x;
    if (tmpl.style & WS_SYSMENU) needed += m.font->FontSize + m.style.ItemInnerSpacing.x + m.style.FramePadding.x;
    return needed;
}

// A translation's texts get room where they need it; the game's own keep
// their places.
bool MakesRoom() { return GetACP() == CP_UTF8; }

UiDialogPlaces PlaceDialog(const DialogRuntime& d, bool makeRoom) {
    UiDialogPlaces places;
    places.width = static_cast<float>(DialogUnitsToPixelsX(d.tmpl.cx, ui.baseX));
    places.height = static_cast<float>(DialogUnitsToPixelsY(d.tmpl.cy, ui.baseY));
    for (const ControlRuntime& c : d.controls) {
        UiBox box;
        box.x = static_cast<float>(DialogUnitsToPixelsX(c.item.x, ui.baseX));
        box.y = static_cast<float>(DialogUnitsToPixelsY(c.item.y, ui.baseY));
        box.width = static_cast<float>(DialogUnitsToPixelsX(c.item.cx, ui.baseX));
        box.height = static_cast<float>(DialogUnitsToPixelsY(c.item.cy, ui.baseY));
        places.controls.push_back(box);
    }
    Measure m;
    if (!makeRoom || !MakeMeasure(m)) return places;
    const size_t count = d.controls.size();
    std::vector<float> needed(count);
    for (size_t i = 0; i < count; ++i)
        needed[i] = WidthNeeded(m, d.controls[i], places.controls[i].width, places.controls[i].height);
    // What holds the template's layout together, as it was: the order of
    // the controls side by side in a row, with the gap between them down to
    // a few pixels at the least; the controls inside each group box, and its
    // border beyond them; the dialog's edge beyond everything.
    const std::vector<UiBox> before = places.controls;
    const float least = static_cast<float>(ui.baseX);
    struct Beside {
        size_t left, right;
        float gap;
    };
    struct Inside {
        size_t box, in;
        float offset, margin;
    };
    std::vector<Beside> rows;
    std::vector<Inside> groups;
    for (size_t a = 0; a < count; ++a) {
        if (!(d.controls[a].item.style & WS_VISIBLE)) continue;
        const UiBox& l = before[a];
        for (size_t b = 0; b < count; ++b) {
            if (a == b || !(d.controls[b].item.style & WS_VISIBLE)) continue;
            const UiBox& r = before[b];
            const bool sameRows = l.y < r.y + r.height && r.y < l.y + l.height;
            if (sameRows && r.x >= l.x + l.width) rows.push_back({a, b, std::min(r.x - (l.x + l.width), least)});
            const bool around = d.controls[a].kind == ControlRuntime::Kind::GroupBox && r.x >= l.x && r.y >= l.y &&
                                r.x + r.width <= l.x + l.width && r.y + r.height <= l.y + l.height;
            if (around)
                groups.push_back({a, b, r.x - l.x, std::min(l.x + l.width - (r.x + r.width), least)});
        }
    }
    std::vector<float> right(count);
    for (size_t i = 0; i < count; ++i) right[i] = before[i].x + before[i].width;
    // The largest shortfall first; each widening pushes what stands right of
    // the control as far as it must, no farther.
    for (size_t round = 0; round < count; ++round) {
        size_t widest = 0;
        float shortfall = 0.0f;
        for (size_t i = 0; i < count; ++i) {
            const float missing = needed[i] - (right[i] - places.controls[i].x);
            if (missing > shortfall) {
                shortfall = missing;
                widest = i;
            }
        }
        if (shortfall <= 0.5f) break;
        right[widest] += std::ceil(shortfall);
        for (bool moved = true; moved;) {
            moved = false;
            auto push = [&](size_t i, float x) {
                if (places.controls[i].x >= x) return;
                right[i] += x - places.controls[i].x;
                places.controls[i].x = x;
                moved = true;
            };
            for (const Beside& b : rows) push(b.right, right[b.left] + b.gap);
            for (const Inside& g : groups) {
                push(g.in, places.controls[g.box].x + g.offset);
                if (right[g.box] < right[g.in] + g.margin) {
                    right[g.box] = right[g.in] + g.margin;
                    moved = true;
                }
            }
        }
    }
    const float edge = static_cast<float>(DialogUnitsToPixelsX(7, ui.baseX));
    for (size_t i = 0; i < count; ++i) {
        UiBox& box = places.controls[i];
        box.width = right[i] - box.x;
        const float margin = std::min(std::max(0.0f, places.width - (before[i].x + before[i].width)), edge);
        places.width = std::max(places.width, right[i] + margin);
    }
    places.width = std::max(places.width, std::ceil(CaptionWidthNeeded(m, d.tmpl)));
    return places;
}

// Whether a control's text shows whole in `box`, and what it measures.
bool TextFits(const Measure& m, const ControlRuntime& c, const UiBox& box, ImVec2* size) {
    const std::string text = ShownText(c);
    if (text.empty() || !(c.item.style & WS_VISIBLE)) return true;
    if (c.kind == ControlRuntime::Kind::Static) {
        *size = TextSize(m, text, box.width);
        return size->x <= box.width + 0.5f && size->y <= box.height + 0.5f;
    }
    *size = ImVec2(WidthNeeded(m, c, box.width, box.height), m.font->FontSize);
    return size->x <= box.width + 0.5f;
}

void DrawControl(DialogRuntime& d, size_t i, const ImVec2& origin, const UiBox& box) {
    ControlRuntime& c = d.controls[i];
    if (!(c.item.style & WS_VISIBLE)) return;
    const float w = box.width, h = box.height;
    ImVec2 min(origin.x + box.x, origin.y + box.y);
    ImVec2 max(min.x + w, min.y + h);
    ImDrawList* list = ImGui::GetWindowDrawList();
    float padY = std::max(0.0f, (h - ImGui::GetFontSize()) * 0.5f);
    float frameHeight = ImGui::GetFontSize() + 2.0f * std::min(padY, 3.0f);
    // A pad works the dialog: its focus is framed, as the keyboard's is on Windows.
    const bool padFocused = d.padFocus && d.focusControl == static_cast<int>(i);

    switch (c.kind) {
        case ControlRuntime::Kind::GroupBox:
            DrawGroupBox(list, min, max, c.text);
            break;
        case ControlRuntime::Kind::Static:
            DrawStatic(list, min, max, c.text);
            break;
        case ControlRuntime::Kind::PushButton:
        case ControlRuntime::Kind::DefaultPushButton:
            ImGui::SetCursorScreenPos(min);
            if (ImGui::Button(Label(c.text, "b", i).c_str(), ImVec2(w, h)))
                PostToQueue(d.window, kUiClick, i, 0);
            if (c.kind == ControlRuntime::Kind::DefaultPushButton)
                list->AddRect(ImVec2(min.x - 1, min.y - 1), ImVec2(max.x + 1, max.y + 1), IM_COL32(0, 0, 0, 255));
            if (padFocused) DrawFocusRect(list, ImVec2(min.x + 3, min.y + 3), ImVec2(max.x - 3, max.y - 3));
            break;
        case ControlRuntime::Kind::RadioButton:
        case ControlRuntime::Kind::CheckBox: {
            ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2.0f, std::min(padY, 2.0f)));
            ImGui::SetCursorScreenPos(ImVec2(min.x, min.y + std::max(0.0f, (h - frameHeight) * 0.5f)));
            bool pressed = false;
            if (c.kind == ControlRuntime::Kind::RadioButton) {
                pressed = ImGui::RadioButton(Label(c.text, "r", i).c_str(), c.checked);
            } else {
                bool checked = c.checked;
                pressed = ImGui::Checkbox(Label(c.text, "k", i).c_str(), &checked);
            }
            if (pressed) PostToQueue(d.window, kUiClick, i, 0);
            ImGui::PopStyleVar();
            if (padFocused) DrawFocusRect(list, ImVec2(min.x - 1, min.y - 1), ImVec2(max.x + 1, max.y + 1));
            break;
        }
        case ControlRuntime::Kind::Edit: {
            if (d.editBuffers.size() != d.controls.size()) d.editBuffers.resize(d.controls.size());
            std::string& buffer = d.editBuffers[i];
            Shown(c.text);
            const std::string label = Label("", "e", i);
            if (AnsiFromUtf8(buffer) != c.text) {
                buffer = Utf8FromAnsi(c.text);
                // A field being typed into keeps its own copy of the text:
                // let go of it, so the new text shows, and take it back.
                if (ImGui::GetActiveID() == ImGui::GetID(label.c_str())) {
                    ImGui::ClearActiveID();
                    d.focusApplied = false;
                    d.cursorToEnd = static_cast<int>(i);
                }
            }
            ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(3.0f, std::min(padY, 3.0f)));
            ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, (c.item.style & WS_BORDER) ? 1.0f : 0.0f);
            ImGui::SetCursorScreenPos(ImVec2(min.x, min.y + std::max(0.0f, (h - frameHeight) * 0.5f)));
            ImGui::SetNextItemWidth(w);
            if (static_cast<int>(i) == d.focusControl && !d.focusApplied) {
                ImGui::SetKeyboardFocusHere();
                d.focusApplied = true;
            }
            ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackCharFilter | ImGuiInputTextFlags_CallbackAlways;
            if (c.readOnly) flags |= ImGuiInputTextFlags_ReadOnly;
            TypedInto into{&d, i};
            if (ImGui::InputText(label.c_str(), &buffer, flags, TextFilter, &into)) c.text = AnsiFromUtf8(buffer);
            if (padFocused && c.pickerLetter >= 0) DrawLetterPicker(list, c, buffer);
            ImGui::PopStyleVar(2);
            break;
        }
        case ControlRuntime::Kind::Trackbar:
            DrawTrackbar(d, i, min, max);
            break;
        default:
            break;
    }
}

ImVec2 ClientCentre(const WindowObject& w) {
    ImVec2 display = ImGui::GetIO().DisplaySize;
    float top = w.menu && !w.fullScreen ? static_cast<float>(ui.menuBarHeight) : 0.0f;
    return ImVec2(display.x * 0.5f, top + (display.y - top) * 0.5f);
}

// A line of a message box that is an address, there to be copied.
bool IsAddressLine(const std::string& line) {
    if (line.find_first_of(" \t") != std::string::npos) return false;
    for (const char* scheme : {"file://", "http://", "https://"})
        if (line.rfind(scheme, 0) == 0) return true;
    return false;
}

// The text of a message box. An address on a line of its own is drawn as a
// read-only field, which selects with the mouse and copies with Ctrl+C, and
// which holds the keyboard with the address selected when the box opens;
// Enter and Esc still answer the box. Other boxes are plain text.
void DrawMessageText(const std::string& text, bool top) {
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (std::none_of(lines.begin(), lines.end(), IsAddressLine)) {
        ImGui::TextUnformatted(text.c_str());
        return;
    }
    std::string plain;
    bool anyPlain = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!IsAddressLine(lines[i])) {
            plain += anyPlain ? "\n" + lines[i] : lines[i];
            anyPlain = true;
            continue;
        }
        if (anyPlain) ImGui::TextUnformatted(plain.c_str());
        plain.clear();
        anyPlain = false;
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(3.0f, 3.0f));
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
        const float wanted = ImGui::CalcTextSize(lines[i].c_str()).x + 12.0f;
        ImGui::SetNextItemWidth(std::min(wanted, ImGui::GetIO().DisplaySize.x * 0.8f));
        if (top && ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
        ImGui::InputText(("##address" + std::to_string(i)).c_str(), &lines[i],
                         ImGuiInputTextFlags_ReadOnly | ImGuiInputTextFlags_AutoSelectAll);
        ImGui::PopStyleVar(2);
    }
    if (anyPlain) ImGui::TextUnformatted(plain.c_str());
}

void DrawMessageBox(DialogRuntime& d, const WindowObject& root, bool top) {
    ImGui::SetNextWindowPos(ClientCentre(root), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (top) ImGui::SetNextWindowFocus();
    bool open = true;
    // A new name for each box: ImGui would place a box of a known name where the last one was.
    Shown(d.tmpl.caption);
    std::string title = Utf8FromAnsi(d.tmpl.caption) + "###box" + std::to_string(d.serial);
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                             ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(14.0f, 12.0f));
    if (ImGui::Begin(title.c_str(), &open, flags)) {
        ImGui::BeginDisabled(!top);
        std::string body = d.tmpl.items.empty() ? std::string() : d.tmpl.items[0].text;
        Shown(UnixLineBreaks(body));
        DrawMessageText(Utf8FromAnsi(UnixLineBreaks(body)), top);
        ImGui::Dummy(ImVec2(0.0f, 6.0f));
        // The button's word is the box's own (its second item), in the language in use.
        const std::string button = d.tmpl.items.size() > 1 ? d.tmpl.items[1].text : std::string("OK");
        const std::string label = Label(button, "box", 0);
        float buttonWidth = std::max(75.0f, ImGui::CalcTextSize(label.c_str(), nullptr, true).x +
                                                2.0f * ImGui::GetStyle().FramePadding.x);
        float avail = ImGui::GetContentRegionAvail().x;
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (avail - buttonWidth) * 0.5f));
        if (ImGui::Button(label.c_str(), ImVec2(buttonWidth, 0.0f))) PostToQueue(d.window, kUiKey, VK_RETURN, 0);
        ImGui::EndDisabled();
    }
    ImGui::End();
    ImGui::PopStyleVar();
    if (!open && top) PostToQueue(d.window, kUiKey, VK_ESCAPE, 0);
}

void DrawDialog(DialogRuntime& d, const WindowObject& root, bool top) {
    if (d.isMessageBox) {
        DrawMessageBox(d, root, top);
    } else {
        const UiDialogPlaces places = PlaceDialog(d, MakesRoom());
        const float width = places.width, height = places.height;
        bool hasTitle = (d.tmpl.style & WS_CAPTION) == WS_CAPTION;
        float titleHeight = hasTitle ? ImGui::GetFontSize() + ImGui::GetStyle().FramePadding.y * 2.0f : 0.0f;
        ImGui::SetNextWindowPos(ClientCentre(root), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
        ImGui::SetNextWindowSize(ImVec2(width, height + titleHeight));
        if (top) ImGui::SetNextWindowFocus();
        ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
                                 ImGuiWindowFlags_NoScrollWithMouse;
        if (!hasTitle) flags |= ImGuiWindowFlags_NoTitleBar;
        bool open = true;
        bool closeBox = (d.tmpl.style & WS_SYSMENU) != 0;
        if (hasTitle) Shown(d.tmpl.caption);
        std::string title = Utf8FromAnsi(d.tmpl.caption) + "###dialog" + std::to_string(d.serial);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
        if (ImGui::Begin(title.c_str(), closeBox ? &open : nullptr, flags)) {
            ImGui::BeginDisabled(!top);
            ImVec2 origin = ImGui::GetCursorScreenPos();
            for (size_t i = 0; i < d.controls.size(); ++i) DrawControl(d, i, origin, places.controls[i]);
            ImGui::EndDisabled();
        }
        ImGui::End();
        ImGui::PopStyleVar();
        if (!open && top) PostToQueue(d.window, kUiCloseBox, 0, 0);
    }
    // Typed text has reached the fields now, so a latched Esc or Enter can go.
    if (top && d.pendingKey) {
        PostToQueue(d.window, kUiKey, d.pendingKey, 0);
        d.pendingKey = 0;
    }
}

}  // namespace

bool UiCreate(SDL_Window* window) { return BuildContext(window); }

void UiPrepareFontAtlas() {
    std::lock_guard<std::mutex> lock(prepared.mutex);
    if (ui.font || prepared.worker || prepared.font) return;
    prepared.worker = std::make_unique<BackgroundThread>([] {
        std::unique_ptr<DialogFont> font = BuildFontAtlas({});
        // Taken under the lock only after the join, so no lock is needed here.
        prepared.font = std::move(font);
    });
}

void UiDestroy() { TearDownContext(); }

bool UiActive() { return ui.context != nullptr; }

void UiProcessEvent(const SDL_Event& event) {
    if (!ui.context) return;
    ImGui::SetCurrentContext(ui.context);
    ImGui_ImplSDL2_ProcessEvent(&event);
}

void UiDrawOverlay(HWND window) {
    WindowObject* w = WindowOf(window);
    if (!ui.context || !w || w->kind != WindowObject::Kind::TopLevel || w->native != ui.window) return;
    ImGui::SetCurrentContext(ui.context);
    if (!EnsureGl()) return;
    // The letters of what this frame draws, before it begins, so that a menu
    // or dialog in a new script shows whole, and in its place, from its first frame.
    if (const MenuObject* menu = MenuOf(w->menu)) NoteMenuLetters(*menu);
    for (const DialogRuntime* d : State().modalStack)
        if (!d->ended && RootOf(WindowOf(d->root)) == w) NoteDialogLetters(*d);
    UpdateAtlas();
    if (ui.textureStale) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
        ui.textureStale = false;
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // The SDL backend takes the pointer from the desktop-wide mouse state,
    // which SDL on X11 refreshes only on some events and not while a button
    // is held: a dragged thumb stayed where the button went down. The
    // window's own pointer position follows every motion event, also beyond
    // the window's edges while a button holds the mouse.
    ImGuiIO& io = ImGui::GetIO();
    if (ImGui::IsMousePosValid(&io.MousePos)) {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        io.MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
    }
    ImGui::NewFrame();
    DrawMenuBar(*w);
    auto& stack = State().modalStack;
    for (size_t i = 0; i < stack.size(); ++i) {
        DialogRuntime* d = stack[i];
        if (d->ended || RootOf(WindowOf(d->root)) != w) continue;
        DrawDialog(*d, *w, i + 1 == stack.size());
    }
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    ui.lastFrame = MonotonicMilliseconds();
}

int UiMenuBarHeight() { return ui.menuBarHeight; }
bool UiMenuOpen() { return ui.menuOpen || ui.keys.active; }

bool UiOpenMenuBar(WindowObject& w) {
    MenuObject* menu = MenuOf(w.menu);
    if (!ui.context || !menu || w.disabledCount > 0) return false;
    const int top = NextTop(*menu, -1, 1);
    if (top < 0) return false;
    ui.menuWindow = &w;
    ui.keys.active = true;
    ui.keys.top = top;
    ui.keys.item = NextItem(*PopupAt(*menu, top), -1, 1);
    ui.closeMenus = false;
    return true;
}

void UiCloseMenus() {
    ui.keys.active = false;
    if (ui.menuOpen) ui.closeMenus = true;
}

void UiMenuKey(UINT virtualKey) {
    MenuObject* menu = ui.menuWindow ? MenuOf(ui.menuWindow->menu) : nullptr;
    if (!menu || !UiMenuOpen()) return;
    // Esc closes, as does what opened it: F10, or the pad's Start.
    if (virtualKey == VK_ESCAPE || virtualKey == VK_F10 || virtualKey == VK_APPS) {
        UiCloseMenus();
        return;
    }
    if (!ui.keys.active) {
        // A pop-up the mouse opened: the keys take it over from here.
        if (ui.openTop < 0) return;
        ui.keys = {true, ui.openTop, -1};
    }
    switch (virtualKey) {
        case VK_LEFT:
        case VK_RIGHT: {
            const int top = NextTop(*menu, ui.keys.top, virtualKey == VK_LEFT ? -1 : 1);
            if (top < 0) return;
            ui.keys.top = top;
            ui.keys.item = NextItem(*PopupAt(*menu, top), -1, 1);
            return;
        }
        case VK_UP:
        case VK_DOWN:
            if (const MenuObject* popup = PopupAt(*menu, ui.keys.top))
                ui.keys.item = NextItem(*popup, ui.keys.item, virtualKey == VK_UP ? -1 : 1);
            return;
        case VK_RETURN: {
            const MenuObject* popup = PopupAt(*menu, ui.keys.top);
            if (popup && ui.keys.item >= 0 && static_cast<size_t>(ui.keys.item) < popup->items.size()) {
                const MenuObject::Item& chosen = popup->items[ui.keys.item];
                if (Enabled(chosen)) PostToQueue(ui.menuWindow, WM_COMMAND, MAKEWPARAM(chosen.id, 0), 0);
            }
            UiCloseMenus();
            return;
        }
        default:
            return;
    }
}

bool UiTextPending() {
    if (!ui.context) return false;
    ImGui::SetCurrentContext(ui.context);
    return ImGui::GetIO().InputQueueCharacters.Size > 0;
}

std::uint64_t UiLastFrameTime() { return ui.lastFrame; }
int UiBaseUnitX() { return ui.baseX; }
int UiBaseUnitY() { return ui.baseY; }

UiDialogPlaces UiPlaceDialog(const DialogRuntime& dialog) {
    AskLettersOf(dialog);
    return PlaceDialog(dialog, MakesRoom());
}

bool UiTextsOutOfRoom(const DialogRuntime& dialog, bool templatePlaces, std::vector<UiTextOutOfRoom>* out) {
    AskLettersOf(dialog);
    Measure m;
    if (!MakeMeasure(m)) return false;
    const UiDialogPlaces places = PlaceDialog(dialog, !templatePlaces && MakesRoom());
    out->clear();
    const float caption = CaptionWidthNeeded(m, dialog.tmpl);
    if (caption > places.width + 0.5f)
        out->push_back({-1, Utf8FromAnsi(dialog.tmpl.caption), places.width, places.height, caption, m.font->FontSize});
    for (size_t i = 0; i < dialog.controls.size(); ++i) {
        const UiBox& box = places.controls[i];
        ImVec2 size;
        if (!TextFits(m, dialog.controls[i], box, &size))
            out->push_back({static_cast<int>(i), ShownText(dialog.controls[i]), box.width, box.height, size.x, size.y});
    }
    return true;
}

bool UiDialogGlyph(char32_t letter, UiGlyph* glyph) {
    if (!ui.font || ui.font->atlas.Fonts.empty() || letter > IM_UNICODE_CODEPOINT_MAX) return false;
    ImFontAtlas& atlas = ui.font->atlas;
    const ImFontGlyph* found = atlas.Fonts[0]->FindGlyphNoFallback(static_cast<ImWchar>(letter));
    if (!found) return false;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    if (!pixels) return false;
    glyph->advance = found->AdvanceX;
    glyph->x0 = found->X0;
    glyph->y0 = found->Y0;
    glyph->x1 = found->X1;
    glyph->y1 = found->Y1;
    const int left = static_cast<int>(std::lround(found->U0 * static_cast<float>(width)));
    const int top = static_cast<int>(std::lround(found->V0 * static_cast<float>(height)));
    const int right = static_cast<int>(std::lround(found->U1 * static_cast<float>(width)));
    const int bottom = static_cast<int>(std::lround(found->V1 * static_cast<float>(height)));
    glyph->width = std::clamp(right, left, width) - left;
    glyph->height = std::clamp(bottom, top, height) - top;
    glyph->coverage.clear();
    for (int y = top; y < top + glyph->height; ++y) {
        const unsigned char* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width) + left;
        glyph->coverage.insert(glyph->coverage.end(), row, row + glyph->width);
    }
    return true;
}

std::vector<char32_t> UiDialogLetters() {
    std::vector<char32_t> letters;
    if (!ui.font || ui.font->atlas.Fonts.empty()) return letters;
    for (const ImFontGlyph& glyph : ui.font->atlas.Fonts[0]->Glyphs) letters.push_back(glyph.Codepoint);
    std::sort(letters.begin(), letters.end());
    return letters;
}

int UiDialogFontRenders() { return atlasRenders.load(); }
