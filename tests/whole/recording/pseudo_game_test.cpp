// The whole game in the pseudo-translation, where every translated text is in
// brackets: the title, every dialog the menus open, the message boxes a
// player can meet, a race of three laps with the debug read-out and a pause,
// the ending with all its credits, the highscore list, the name entry and
// its congratulation. Every text it shows on the way, and every line it
// writes on the terminal, must have its letters in brackets; and every text
// of every dialog must fit its control as the dialog is drawn.
#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/win_core.h"
#include "platform/dinput.h"
#include "platform/sdl/ui_imgui.h"
#include "platform/shown_texts.h"
#include "resources/resource.h"
#include "tests/support/autopilot.h"
#include "tests/support/game_session.h"
#include "tests/support/pseudo_language.h"
#include "tests/support/working_folder.h"

namespace {

// What the process writes on stderr while this lives goes into a file.
class TerminalCapture {
public:
    TerminalCapture() {
        std::fflush(stderr);
        saved_ = dup(2);
        const int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file >= 0) {
            dup2(file, 2);
            close(file);
        }
    }
    ~TerminalCapture() { Finish(); }
    TerminalCapture(const TerminalCapture&) = delete;
    TerminalCapture& operator=(const TerminalCapture&) = delete;

    // Puts stderr back and returns what was written.
    std::string Finish() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
        }
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string path_ = (TestFolder() / "pseudo-game-stderr.txt").string();
    int saved_ = -1;
};

// The player's name: the one text of the game the player writes.
const std::string kPlayer = "Quirin";

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out + "\"";
}

// The texts of the dialog on top that do not fit their controls as drawn.
std::string TextsOutOfRoom() {
    const DialogRuntime& d = *State().modalStack.back();
    std::vector<UiTextOutOfRoom> misfits;
    if (!UiTextsOutOfRoom(d, false, &misfits)) return "\n  no dialog font to measure with";
    std::string out;
    for (const UiTextOutOfRoom& m : misfits)
        out += "\n  dialog " + std::to_string(d.tmpl.id) + ": " + Quoted(m.text) + " needs " +
               std::to_string(int(m.textWidth)) + " x " + std::to_string(int(m.textHeight)) + " px, has " +
               std::to_string(int(m.width)) + " x " + std::to_string(int(m.height));
    return out;
}

TEST(PseudoTranslatedGame, ShowsAndWritesNoTextThatNoTranslationReached) {
    SpeaksPseudo pseudo;
    ASSERT_TRUE(pseudo.Speaks()) << "no pseudo-translation in " << PseudoCatalogues();
    // Neither the table nor the settings can be saved, and the game says
    // so: a file stands where the table's folder would be, and the
    // settings' folder would be in /proc, where no folder can be made (and
    // a missing settings file is no problem until it is saved).
    const std::filesystem::path blocked = TestFolder() / "pseudo-game-not-a-folder";
    std::ofstream(blocked) << "a file\n";
    GameFiles files;
    files.highscores = (blocked / "high.dat").string();
    files.settings = "/proc/self/tarvik3d-no-such-folder/settings.ini";

    NoteShownTexts(true);
    TerminalCapture terminal;
    std::string outOfRoom;
    std::vector<int> dialogsSeen;
    int laps = 0, creditsPages = 0, messageBoxes = 0;
    bool pauseShown = false, debugShown = false;
    {
        GameSession session(DataFolder(), files);
        session.Build();
        Game& game = session.game();
        game.settings.language = kPseudoLanguage;
        RecordingPlatform& platform = session.platform;
        platform.failures.openWithShell = true;  // "Weitere Infos" finds no browser
        auto seen = [&](DialogDriver& d) {
            if (d.Calls() == 0) dialogsSeen.push_back(d.Id());
            outOfRoom += TextsOutOfRoom();
        };
        for (const int id : {IDD_HELP, IDD_LIGHTING})
            platform.OnDialog(id, [&](DialogDriver& d) {
                seen(d);
                d.Click(IDOK);
            });
        platform.OnDialog(IDD_INFO, [&](DialogDriver& d) {
            seen(d);
            d.Click(IDC_MORE_INFO);  // a message box with the page's address
            d.Click(IDOK);
        });
        int configurations = 0;
        platform.OnDialog(IDD_CONFIGURATION, [&](DialogDriver& d) {
            seen(d);
            if (d.Calls() > 0) {  // still open: a key's capture took the first Esc
                d.Click(IDCANCEL);
                return;
            }
            if (++configurations == 2) {
                d.Click(IDC_PAUSE_IN_BACKGROUND);
                d.Click(IDOK);  // the changed settings cannot be saved: a message box
                return;
            }
            d.Click(IDC_KEY_BUTTON[0]);  // waits for a key, and says so
            d.RunFor(120);
            outOfRoom += TextsOutOfRoom();
            platform.SetKeyDown(DIK_F1);  // a key the game keeps for itself
            d.RunFor(120);
            platform.SetKeyDown(DIK_F1, false);
            outOfRoom += TextsOutOfRoom();
            d.PressKey(VK_ESCAPE);
            d.Click(IDC_PAD_BUTTON[0]);
            d.RunFor(120);
            outOfRoom += TextsOutOfRoom();
            d.PressKey(VK_ESCAPE);
            d.Click(IDC_DEFAULTS);  // says they are in (and would take the desktop's language)
            d.RunFor(120);
            outOfRoom += TextsOutOfRoom();
            d.Click(IDCANCEL);
        });
        platform.OnDialog(IDD_HIGHSCORE_LIST, [&](DialogDriver& d) {
            seen(d);
            // The ending flies behind the first list at the end until every
            // page of the credits has shown.
            if (game.race.endingShowing == 1 && d.Calls() == 0) {
                for (int i = 0; i < 200 && game.race.creditsPage < 8; ++i) d.RunFor(1000);
                creditsPages = game.race.creditsPage;
            }
            d.Click(IDOK);
        });
        platform.OnDialog(IDD_NAME_ENTRY, [&](DialogDriver& d) {
            seen(d);
            d.TypeUtf8(IDC_NAME_ENTRY, "\u0141");  // a letter high.dat cannot keep: a line says so
            d.RunFor(0);                            // shown before the name goes on
            outOfRoom += TextsOutOfRoom();
            d.TypeText(IDC_NAME_ENTRY, kPlayer);
            d.Click(IDOK);
        });
        ASSERT_TRUE(session.Start());
        session.Device()->recording = false;
        Autopilot pilot(game.course);
        const HWND window = game.shell.mainWindow;
        std::uint64_t race = 0;
        bool quitting = false;
        // In the title: every dialog of the menus, one after the other, then Space.
        const int commands[] = {IDM_HELP,          IDM_INFO,          IDM_LIGHTING,
                                IDM_CONFIGURATION, IDM_CONFIGURATION, IDM_HIGHSCORE};
        size_t next = 0, spaceTicks = 0;
        session.Play(20000, [&](std::uint64_t) {
            if (next < std::size(commands)) {
                PostMessageA(window, WM_COMMAND, commands[next++], 0);
                return;
            }
            platform.SetKeyDown(DIK_SPACE, spaceTicks++ < 3);
            if (game.race.titleShowing || quitting) return;
            ++race;
            platform.SetKeyDown(DIK_F12, race == 5);  // the debug read-out, on for the rest of the game
            if (race == 300 || race == 340) platform.QueueKey(VK_F4);
            if (game.race.paused) pauseShown = true;
            debugShown |= game.race.debugDisplay == 1;
            HoldAutopilotKeys(platform, pilot, game.car);
            if (game.race.lapCount >= 3 && game.race.lapRecorded) {
                laps = game.race.lapCount;
                platform.ReleaseAllKeys();
                platform.QueueKey(VK_ESCAPE);
                quitting = true;
            }
        });
        // The game goes; high.dat cannot be saved, and a box says so.
        session.End();
        messageBoxes = int(platform.MessageBoxes().size());
    }
    NoteShownTexts(false);
    const std::string written = terminal.Finish();

    // The run went everywhere it should.
    EXPECT_EQ(laps, 3);
    EXPECT_TRUE(pauseShown);
    EXPECT_TRUE(debugShown);
    EXPECT_GE(creditsPages, 8) << "the ending's every page of credits";
    std::vector<int> dialogs = dialogsSeen;
    std::sort(dialogs.begin(), dialogs.end());
    dialogs.erase(std::unique(dialogs.begin(), dialogs.end()), dialogs.end());
    EXPECT_EQ(dialogs, (std::vector<int>{IDD_LIGHTING, IDD_HELP, IDD_INFO, IDD_HIGHSCORE_LIST, IDD_NAME_ENTRY,
                                         IDD_CONFIGURATION}));
    // The opener's, the settings', the debug statistics' and high.dat's.
    EXPECT_EQ(messageBoxes, 4);
    const std::vector<std::string> shown = ShownTexts();
    for (const char* german :
         {"Rundenzeit: %12.3f", "FeldTyp: %d", "Pause", "Konfiguration", "Taste f\u00fcr \u201e%s\u201c dr\u00fccken (Esc bricht ab).",
          "Die Vorgaben sind eingetragen; OK \u00fcbernimmt sie.", "Siegerehrung",
          "Gl\u00fcckwunsch, du hast mit %s sec. den %s. Platz  erreicht!",
          "Dieses Zeichen kann die Bestenliste nicht speichern", "Greetings to"}) {
        const std::string text = Tr(german);
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                                [&](const std::string& s) { return s.find(text.substr(0, text.find('%'))) == 0; }))
            << text << " was never shown";
    }

    std::string untranslated;
    // The player's name and the places of the player's files, where a
    // message names them, are the player's own.
    const Unbracketed allowed({kPlayer, files.highscores, files.settings});
    for (const std::string& text : shown)
        if (!allowed.Of(text).empty()) untranslated += "\n  " + Quoted(text);
    EXPECT_EQ(untranslated, "") << "shown without a translation:" << untranslated;

    std::string untranslatedLines;
    std::istringstream lines(written);
    for (std::string line; std::getline(lines, line);)
        if (!allowed.Of(line).empty()) untranslatedLines += "\n  " + Quoted(line);
    EXPECT_EQ(untranslatedLines, "") << "written on the terminal without a translation:" << untranslatedLines;
    EXPECT_FALSE(written.empty()) << "the game told the terminal nothing of what it could not save";

    EXPECT_EQ(outOfRoom, "") << "dialog texts that do not fit:" << outOfRoom;
}

}  // namespace
