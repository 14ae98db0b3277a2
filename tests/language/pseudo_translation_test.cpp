// The pseudo-translation the tests play the game in: what it makes of the
// catalogue's texts, that the game never offers it, that every dialog's texts
// fit their controls in it, and that the read-outs stay on a 640 x 480 screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "gfx/texture_font.h"
#include "platform/core/win_core.h"
#include "platform/port/code_page.h"
#include "platform/port/win_resources.h"
#include "platform/sdl/ui_imgui.h"
#include "platform/shown_texts.h"
#include "tests/support/game_fixture.h"
#include "tests/support/pseudo_language.h"

namespace {

std::size_t Characters(const std::string& utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

TEST(PseudoTranslation, AccentsLengthensAndBracketsEveryLineKeepingWhatMustStay) {
    SpeaksPseudo pseudo;
    ASSERT_TRUE(pseudo.Speaks()) << "no pseudo-translation in " << PseudoCatalogues();
    struct Case {
        const char* german;
        const char* pseudo;
    };
    const Case cases[] = {
        {"Neues Spiel", "[\u00d1\u00e9\u00fa\u00e9\u0161 \u0160p\u00ed\u00e9l~~~~]"},
        {"Lautst\u00e4rke", "[L\u00e1\u00fat\u0161t\u00e4rk\u00e9~~~~]"},
        // The menu's mark and its letter stay, so the letter still works.
        {"&Beenden", "[&B\u00e9\u00e9\u00f1\u00f0\u00e9\u00f1~~~]"},
        // printf's placeholders and the spaces that line the figures up.
        {"Runden:        %d", "[R\u00fa\u00f1\u00f0\u00e9\u00f1:        %d~~~~~~]"},
        {"Rundenzeit: %12.3f", "[R\u00fa\u00f1\u00f0\u00e9\u00f1\u017e\u00e9\u00edt: %12.3f~~~~~~]"},
        // A leading space stays before the bracket.
        {" Bitte eine andere Taste dr\u00fccken (Esc bricht ab).",
         " [B\u00edtt\u00e9 \u00e9\u00ed\u00f1\u00e9 \u00e1\u00f1\u00f0\u00e9r\u00e9 T\u00e1\u0161t\u00e9 "
         "\u00f0r\u00fc\u00e7k\u00e9\u00f1 (\u00c9\u0161\u00e7 br\u00ed\u00e7ht \u00e1b).~~~~~~~~~~~~~~~~]"},
        // A line break stays after the bracket.
        {"Spieldaten:  %s (%s)\n", "[\u0160p\u00ed\u00e9l\u00f0\u00e1t\u00e9\u00f1:  %s (%s)~~~~~~~]\n"},
        // Words in capitals are names (OK, LANGUAGE): as written.
        {"OK", "[OK~]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.german);
        const std::string shown = Tr(c.german);
        EXPECT_EQ(TrUtf8(c.german), shown) << "the windows' code page is UTF-8 in a translation";
        EXPECT_EQ(shown, c.pseudo);
        EXPECT_EQ(LettersOutsideBrackets(shown), "");
        EXPECT_NE(shown, c.german);
    }
    // Each line of a text of many on its own.
    std::istringstream help(UsageText());
    int lines = 0;
    for (std::string line; std::getline(help, line); ++lines) EXPECT_EQ(LettersOutsideBrackets(line), "") << line;
    EXPECT_GT(lines, 20);
    // Fill's placeholder survives: the value lands inside the brackets.
    EXPECT_EQ(LettersOutsideBrackets(Fill(Tr("Einstellungen: %s\n"), "/home/anna/settings.ini")), "");
    // A third longer: the German line's 11 letters, 4 more, and the brackets.
    EXPECT_EQ(Characters(Tr("Neues Spiel")), 11u + 4u + 2u);
}

TEST(PseudoTranslation, IsNotAmongTheLanguagesTheGameOffers) {
    const std::vector<std::string> offered = LanguagesIn(std::string(TARVIK_BINARY_DIR) + "/locale");
    EXPECT_EQ(std::count(offered.begin(), offered.end(), kPseudoLanguage), 0);
    EXPECT_EQ(LanguagesIn(PseudoCatalogues()), (std::vector<std::string>{kGerman, kPseudoLanguage}));
}

// Runs every registered dialog template with a procedure that sets nothing,
// on the recording window system, and hands each open dialog to `look`.
void EveryDialog(const std::function<void(const DialogRuntime&)>& look) {
    RecordingPlatform platform;
    TestBackends backends(&platform, nullptr);
    const std::vector<int> ids = DialogResourceIds();
    ASSERT_GE(ids.size(), 6u) << "the game's dialogs are registered";
    for (const int id : ids) {
        bool seen = false;
        platform.OnDialog(id, [&](DialogDriver& d) {
            seen = true;
            look(*State().modalStack.back());
            EndDialog(d.Window(), IDOK);
        });
        DialogBoxParamA(nullptr, MAKEINTRESOURCEA(id), nullptr,
                        [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR { return message == WM_INITDIALOG; }, 0);
        EXPECT_TRUE(seen) << "dialog " << id << " did not open";
    }
}

std::string Describe(const DialogRuntime& d, const std::vector<UiTextOutOfRoom>& misfits) {
    std::ostringstream out;
    for (const UiTextOutOfRoom& m : misfits)
        out << "\n  dialog " << d.tmpl.id << (m.control < 0 ? " caption" : " control " + std::to_string(m.control))
            << " \"" << m.text << "\": " << m.textWidth << " x " << m.textHeight << " px in " << m.width << " x "
            << m.height;
    return out.str();
}

// Every text of every dialog, measured with the dialog font as the dialogs
// are drawn, fits its control in the pseudo-translation: where the
// template's place is too small for it, the dialog makes the room; and the
// dialog so made is still no wider than the smallest window, 640 pixels.
TEST(PseudoTranslation, EveryDialogTextFitsItsControlAndEveryDialogTheSmallestWindow) {
    SpeaksPseudo pseudo;
    ASSERT_TRUE(pseudo.Speaks());
    std::string tight;
    EveryDialog([&](const DialogRuntime& d) {
        std::vector<UiTextOutOfRoom> misfits;
        ASSERT_TRUE(UiTextsOutOfRoom(d, false, &misfits)) << "no dialog font to measure with";
        EXPECT_TRUE(misfits.empty()) << "texts that do not fit:" << Describe(d, misfits);
        const UiDialogPlaces places = UiPlaceDialog(d);
        EXPECT_LE(places.width, 640.0f) << "dialog " << d.tmpl.id << " is wider than the smallest window";
        std::vector<UiTextOutOfRoom> atTemplate;
        UiTextsOutOfRoom(d, true, &atTemplate);
        tight += Describe(d, atTemplate);
    });
    // What the template's own places would cut off, for whoever lays the dialogs out anew.
    if (!tight.empty()) std::printf("Pseudo-translation texts the templates alone have no room for:%s\n", tight.c_str());
}

// German keeps the template's places to the pixel, whatever its texts measure.
TEST(PseudoTranslation, GermanDialogsKeepTheTemplatesPlaces) {
    ASSERT_EQ(UseLanguage(kGerman, std::string(TARVIK_BINARY_DIR) + "/locale"), kGerman);
    RegisterGameResources();
    std::string tight;
    EveryDialog([&](const DialogRuntime& d) {
        std::vector<UiTextOutOfRoom> misfits;
        ASSERT_TRUE(UiTextsOutOfRoom(d, false, &misfits));
        tight += Describe(d, misfits);
        const UiDialogPlaces places = UiPlaceDialog(d);
        EXPECT_EQ(places.width, float(DialogUnitsToPixelsX(d.tmpl.cx, UiBaseUnitX())));
        EXPECT_EQ(places.height, float(DialogUnitsToPixelsY(d.tmpl.cy, UiBaseUnitY())));
        ASSERT_EQ(places.controls.size(), d.controls.size());
        for (size_t i = 0; i < d.controls.size(); ++i) {
            const DialogItemTemplate& item = d.controls[i].item;
            const UiBox& box = places.controls[i];
            EXPECT_EQ(box.x, float(DialogUnitsToPixelsX(item.x, UiBaseUnitX()))) << d.tmpl.id << "/" << i;
            EXPECT_EQ(box.y, float(DialogUnitsToPixelsY(item.y, UiBaseUnitY()))) << d.tmpl.id << "/" << i;
            EXPECT_EQ(box.width, float(DialogUnitsToPixelsX(item.cx, UiBaseUnitX()))) << d.tmpl.id << "/" << i;
            EXPECT_EQ(box.height, float(DialogUnitsToPixelsY(item.cy, UiBaseUnitY()))) << d.tmpl.id << "/" << i;
        }
    });
    if (!tight.empty()) std::printf("German texts the dialog font needs more room for than the template gives:%s\n", tight.c_str());
}

// The read-out font's draws, caught with the vertices they send.
class ReadoutCatcher : public RecordingDevice {
public:
    struct Extent {
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    };
    std::vector<Extent> texts;  // one per draw of the read-out font

    HRESULT SetVertexShader(DWORD fvf) override {
        fvf_ = fvf;
        return RecordingDevice::SetVertexShader(fvf);
    }
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override {
        if (stream == 0) stream_ = buffer;
        return RecordingDevice::SetStreamSource(stream, buffer, stride);
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override {
        BYTE* bytes = nullptr;
        if (fvf_ == TextureFont::kVertexFormat && type == D3DPT_TRIANGLELIST && stream_ &&
            SUCCEEDED(stream_->Lock(0, 0, &bytes, D3DLOCK_READONLY))) {
            const auto* v = reinterpret_cast<const TextureFont::TextVertex*>(bytes) + start;
            Extent e;
            for (UINT i = 0; i < count * 3; ++i) {
                e.left = std::min(e.left, v[i].x);
                e.right = std::max(e.right, v[i].x);
                e.top = std::min(e.top, v[i].y);
                e.bottom = std::max(e.bottom, v[i].y);
            }
            texts.push_back(e);
            stream_->Unlock();
        }
        return RecordingDevice::DrawPrimitive(type, start, count);
    }

private:
    DWORD fvf_ = 0;
    IDirect3DVertexBuffer8* stream_ = nullptr;
};

class PseudoReadouts : public RaceTest {
protected:
    void SetUp() override {
        game.graphics.device = catcher;
        InstallFakeMeshes();
        ASSERT_EQ(game.graphics.font->CreateGlyphTexture(game.graphics.device), S_OK);
    }
    ReadoutCatcher* catcher = new ReadoutCatcher;
};

// Every read-out the race shows at once (the lap clock, the lap time, the
// laps, the debug lines, "Pause" over the middle), outlined: in the
// pseudo-translation each lies wholly on a screen of 640 x 480, the smallest
// window the game lets a player make.
TEST_F(PseudoReadouts, LieWhollyOnTheSmallestScreen) {
    SpeaksPseudo pseudo;
    ASSERT_TRUE(pseudo.Speaks());
    GraphicsDevice& graphics = game.graphics;
    graphics.readoutOutline = ReadoutOutline::Always;
    graphics.Resize(1024, 749);  // the size the window opens with
    graphics.Resize(640, 480);
    RaceState& race = game.race;
    race.Frame();  // the car's first step
    race.lapCount = 2;
    race.debugDisplay = 1;
    race.paused = 1;
    const std::vector<ReadoutLine> lines = race.ReadoutLines(timeGetTime());
    ASSERT_EQ(lines.size(), 7u);
    NoteShownTexts(true);
    catcher->texts.clear();
    race.Frame();
    NoteShownTexts(false);
    const std::vector<std::string> shown = ShownTexts();
    for (const ReadoutLine& line : lines) {
        SCOPED_TRACE(line.text);
        EXPECT_NE(line.text.find("~]"), std::string::npos) << "in the pseudo-translation";
        EXPECT_NE(std::find(shown.begin(), shown.end(), line.text), shown.end()) << "not drawn";
    }
    ASSERT_GE(catcher->texts.size(), lines.size() * 9) << "each line, with its outline";
    for (const ReadoutCatcher::Extent& e : catcher->texts) {
        // The quads' corners sit half a pixel up and left of the pixels they cover.
        EXPECT_GE(e.left + 0.5f, 0.0f);
        EXPECT_GE(e.top + 0.5f, 0.0f);
        EXPECT_LE(e.right + 0.5f, 640.0f);
        EXPECT_LE(e.bottom + 0.5f, 480.0f);
    }
}

}  // namespace
