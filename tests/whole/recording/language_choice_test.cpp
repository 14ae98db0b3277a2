// "Sprache" in the Konfiguration dialog: its button steps through the
// desktop's language and those installed, OK switches the menu bar at once,
// and the next start of the game speaks the language chosen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "language/language.h"
#include "resources/resource.h"
#include "tests/support/game_session.h"
#include "tests/support/working_folder.h"

namespace {

// The menu bar's titles, as the window has them now.
std::vector<std::string> MenuTitles(HMENU menu) {
    std::vector<std::string> titles;
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
        char text[128] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        titles.push_back(text);
    }
    return titles;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Chosen {
    std::vector<std::string> labels;  // the language button, opened and after each click
    std::vector<std::string> menuBefore, menuAfter;
};

// A game with `settings`: opens the Konfiguration dialog, clicks the language
// button `clicks` times and ends the dialog with `answer`.
Chosen ChooseLanguage(const std::string& settings, int clicks, int answer) {
    GameFiles files;
    files.settings = settings;
    GameSession session(DataFolder(), files);
    Chosen run;
    session.platform.OnDialog(IDD_CONFIGURATION, [&](DialogDriver& d) {
        run.labels.push_back(d.ItemText(IDC_LANGUAGE));
        for (int i = 0; i < clicks; ++i) {
            d.Click(IDC_LANGUAGE);
            run.labels.push_back(d.ItemText(IDC_LANGUAGE));
        }
        d.Click(answer);
    });
    EXPECT_TRUE(session.Start());
    if (!session.game().graphics.device) return run;
    Game& game = session.game();
    session.Device()->recording = false;
    session.Play(20, [&](std::uint64_t tick) {
        if (tick == 4) run.menuBefore = MenuTitles(GetMenu(game.shell.mainWindow));
        if (tick == 5) PostMessageA(game.shell.mainWindow, WM_COMMAND, IDM_CONFIGURATION, 0);
        if (tick == 10) run.menuAfter = MenuTitles(GetMenu(game.shell.mainWindow));
    });
    session.End();
    return run;
}

TEST(LanguageChoice, SwitchesAtOnceAndIsKeptAcrossARestart) {
    // The tests' desktop speaks German (LANGUAGE=de).
    ASSERT_EQ(UseLanguage("", std::string(TARVIK_BINARY_DIR) + "/locale"), kGerman);
    struct German {
        ~German() { UseLanguage(kGerman, LanguageFolder()); }
    } restore;
    const std::string settings = (TestFolder() / "language-settings.ini").string();
    std::filesystem::remove(settings);

    // Automatisch, Deutsch, English: the second click gives English.
    const Chosen chosen = ChooseLanguage(settings, 2, IDOK);
    EXPECT_EQ(chosen.labels, (std::vector<std::string>{"Automatisch", "Deutsch", "English"}));
    ASSERT_FALSE(chosen.menuBefore.empty());
    EXPECT_EQ(chosen.menuBefore[0], "Spiel");
    ASSERT_FALSE(chosen.menuAfter.empty());
    EXPECT_EQ(chosen.menuAfter[0], "Game") << "the menu bar in English at once";
    EXPECT_NE(FileText(settings).find("language = en\n"), std::string::npos) << FileText(settings);

    // Started again: English from the start, the button naming it; Abbrechen
    // ("Cancel") keeps it. A third click goes round to the desktop's choice.
    const Chosen again = ChooseLanguage(settings, 3, IDCANCEL);
    ASSERT_FALSE(again.menuBefore.empty());
    EXPECT_EQ(again.menuBefore[0], "Game");
    EXPECT_EQ(again.labels, (std::vector<std::string>{"English", "Automatic", "Deutsch", "English"}));
    EXPECT_NE(FileText(settings).find("language = en\n"), std::string::npos);

    // Automatic again: the desktop's German, not the English chosen before.
    const Chosen automatic = ChooseLanguage(settings, 1, IDOK);
    EXPECT_EQ(automatic.labels, (std::vector<std::string>{"English", "Automatic"}));
    ASSERT_FALSE(automatic.menuAfter.empty());
    EXPECT_EQ(automatic.menuAfter[0], "Spiel");
    EXPECT_NE(FileText(settings).find("language = auto\n"), std::string::npos);
}

}  // namespace
