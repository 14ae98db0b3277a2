// The game in English on a real window: the title, the menu opened, the
// Konfiguration dialog, driving, the name entry after a lap and the
// highscore list, each taken from the screen as a player sees it (the
// menus and dialogs drawn over the game), checked by what must be on it, and
// kept in the build folder as english_*.png. What each showed in words is
// checked too: its English texts were drawn, and no German one.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "language/language.h"
#include "platform/core/win_core.h"
#include "platform/sdl/ui_imgui.h"
#include "platform/shown_texts.h"
#include "resources/resource.h"
#include "resources/resources.h"
#include "tests/support/autopilot.h"
#include "tests/support/desktop_input.h"
#include "tests/support/display.h"
#include "tests/support/game_session.h"
#include "util3d/image.h"

namespace {

// The screen as X has it, read back through the file ImageMagick's import
// writes; empty where that fails.
Image TakeScreen(const std::string& name) {
    const std::string path = std::string(TARVIK_BINARY_DIR) + "/english_" + name + ".png";
    std::remove(path.c_str());
    Image image;
    if (std::system(("import -window root '" + path + "' 2>/dev/null").c_str()) != 0) return image;
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    if (!DecodeImage(bytes.data(), bytes.size(), &image, &error)) image = Image();
    return image;
}

struct Colour {
    int r, g, b;
};
constexpr Colour kDialogGrey{0xd4, 0xd0, 0xc8}, kMenuWhite{255, 255, 255}, kCyan{0, 255, 255}, kYellow{255, 255, 0};

// The share of the pixels of the window's rectangle (fractions of the
// window: left, top, right, bottom) within `distance` of the colour.
double Share(const Image& screen, const RECT& window, double left, double top, double right, double bottom, Colour c,
             double distance) {
    const double w = window.right - window.left, h = window.bottom - window.top;
    long hits = 0, all = 0;
    for (int y = int(window.top + top * h); y < int(window.top + bottom * h); ++y)
        for (int x = int(window.left + left * w); x < int(window.left + right * w); ++x) {
            if (x < 0 || y < 0 || x >= int(screen.width) || y >= int(screen.height)) continue;
            const std::uint32_t p = screen.pixels[size_t(y) * screen.width + size_t(x)];
            const double dr = double((p >> 16) & 0xFF) - c.r, dg = double((p >> 8) & 0xFF) - c.g,
                         db = double(p & 0xFF) - c.b;
            hits += std::sqrt(dr * dr + dg * dg + db * db) <= distance;
            ++all;
        }
    return all ? double(hits) / double(all) : 0.0;
}



bool Shown(const std::vector<std::string>& shown, const std::string& text) {
    return std::find(shown.begin(), shown.end(), text) != shown.end();
}

// Where the client area lies on the screen: the window the game draws into
// with OpenGL, as SDL places it.
RECT ScreenRect(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    int x = 0, y = 0;
    if (SDL_Window* drawn = SDL_GL_GetCurrentWindow()) SDL_GetWindowPosition(drawn, &x, &y);
    return RECT{x, y, x + r.right, y + r.bottom};
}

TEST(EnglishScreens, TitleMenuConfigurationDrivingNameEntryAndListSpeakEnglish) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) SKIP_OR_FAIL_WITHOUT_DISPLAY("no display");
    if (std::system("command -v import >/dev/null") != 0) GTEST_SKIP() << "no ImageMagick to read the screen with";
    const std::string german = LanguageInUse();
    struct Restore {
        std::string language;
        ~Restore() {
            UseLanguage(language, LanguageFolder());
            RegisterGameResources();
        }
    } restore{german};
    ASSERT_EQ(UseLanguage(kEnglish, std::string(TARVIK_BINARY_DIR) + "/locale"), kEnglish);
    GameSession session(GameBackends::Desktop);
    session.Build();
    Game& game = session.game();
    game.settings.language = kEnglish;
    ASSERT_TRUE(session.Start());
    const HWND window = game.shell.mainWindow;
    const RECT client = ScreenRect(window);
    session.quiet.drawMessageBoxes = true;

    // The title, then the menu bar opened from the keys.
    NoteShownTexts(true);
    Frames(game, 40);
    Image title = TakeScreen("title");
    ASSERT_GT(title.width, 0u) << "the screen could not be read";
    EXPECT_GT(Share(title, client, 0, 0, 1, 0.02, kDialogGrey, 30), 0.5) << "the menu bar";
    EXPECT_GT(Share(title, client, 0, 0.05, 1, 1, kCyan, 110), 0.01) << "the title's letters";
    ASSERT_TRUE(PressKey(SDL_SCANCODE_F10)) << SDL_GetError();
    Frames(game, 4);
    Image menu = TakeScreen("menu");
    EXPECT_GT(Share(menu, client, 0.01, 0.06, 0.08, 0.1, kMenuWhite, 40), 0.6) << "the opened Game menu";
    ASSERT_TRUE(PressKey(SDL_SCANCODE_ESCAPE)) << SDL_GetError();
    Frames(game, 3);
    std::vector<std::string> shown = ShownTexts();
    for (const char* text : {"Game", "Settings", "New Game", "Quit"}) EXPECT_TRUE(Shown(shown, text)) << text;
    for (const char* text : {"Spiel", "Einstellungen", "Neues Spiel", "Beenden"}) EXPECT_FALSE(Shown(shown, text)) << text;

    // Each dialog that opens is taken from the screen after a few frames and
    // answered with OK.
    std::vector<int> taken;
    std::vector<Image> screens;
    session.quiet.onEvents = DialogWatch(3, [&](DialogRuntime& d) {
        if (d.isMessageBox) return false;
        const char* names[] = {"configuration", "name_entry", "list"};
        const int id = d.tmpl.id;
        const int which = id == IDD_CONFIGURATION ? 0 : id == IDD_NAME_ENTRY ? 1 : 2;
        taken.push_back(id);
        screens.push_back(TakeScreen(names[which]));
        ClickControl(d, IDOK);
        return true;
    });
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDM_CONFIGURATION, 0), 0);
    ASSERT_EQ(taken, std::vector<int>{IDD_CONFIGURATION});
    EXPECT_GT(Share(screens[0], client, 0.25, 0.2, 0.75, 0.8, kDialogGrey, 30), 0.4) << "the Configuration dialog";
    shown = ShownTexts();
    for (const char* text : {"Configuration", "Keyboard", "Accelerate", "Language", "English", "Cancel"})
        EXPECT_TRUE(Shown(shown, text)) << text;
    for (const char* text : {"Konfiguration", "Tastatur", "Sprache", "Abbrechen"})
        EXPECT_FALSE(Shown(shown, text)) << text;

    // Driving a lap and a little more, the read-outs in yellow.
    game.race.titleShowing = 0;
    Autopilot pilot(game.course);
    std::uint32_t lap = 0;
    for (int i = 0; i < 2000 && !game.race.FastestLap(&lap); ++i) {
        ApplyAutopilot(game, pilot);
        game.race.Frame();
        if (i == 100) {
            Image driving = TakeScreen("driving");
            EXPECT_GT(Share(driving, client, 0.75, 0.03, 1, 0.2, kYellow, 90), 0.01) << "the read-outs";
        }
    }
    ASSERT_TRUE(game.race.FastestLap(&lap)) << "no lap driven";

    // Quit: the name entry, then the list, over the ending.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDM_QUIT, 0), 0);
    // The game ends after the list that follows the name entry.
    for (int i = 0; i < 400 && IsWindow(window) && (taken.size() < 3 || taken.back() != IDD_HIGHSCORE_LIST); ++i)
        Frames(game, 1);
    const auto entry = std::find(taken.begin(), taken.end(), IDD_NAME_ENTRY);
    ASSERT_NE(entry, taken.end()) << "no name entry";
    ASSERT_EQ(taken.back(), IDD_HIGHSCORE_LIST) << "no list after the name entry";
    EXPECT_GT(Share(screens[size_t(entry - taken.begin())], client, 0.3, 0.45, 0.7, 0.55, kDialogGrey, 30), 0.4)
        << "the name entry";
    EXPECT_GT(Share(screens.back(), client, 0.3, 0.3, 0.7, 0.65, kDialogGrey, 30), 0.4) << "the highscore list";
    shown = ShownTexts();
    for (const char* text : {"Winner's Podium", "Please enter your name", "New High Score for Tarvik 3D"})
        EXPECT_TRUE(Shown(shown, text)) << text;
    const bool congratulated = std::any_of(shown.begin(), shown.end(), [](const std::string& t) {
        return t.rfind("Congratulations, with ", 0) == 0;
    });
    EXPECT_TRUE(congratulated) << "the congratulation in English";
    EXPECT_FALSE(Shown(shown, "Siegerehrung"));
    session.quiet.onEvents = nullptr;
    NoteShownTexts(false);
}

}  // namespace
