// The menu bar, the dialogs and a message box as the SDL back-end draws them
// over the game's frames, in the pseudo-translation, where every translated
// text is in brackets: every menu opened from the keys, every dialog the
// menus open, the box "Weitere Infos" opens on a desktop without a browser.
// Every text drawn must have its letters in brackets, and every text of an
// open dialog must fit its control as it is drawn.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/win_core.h"
#include "platform/core/win_text.h"
#include "platform/sdl/ui_imgui.h"
#include "platform/shown_texts.h"
#include "resources/resource.h"
#include "resources/resources.h"
#include "tests/support/desktop_input.h"
#include "tests/support/display.h"
#include "tests/support/game_session.h"
#include "tests/support/pseudo_language.h"

namespace {



// The menu's texts as the game registers them, in the language in use.
std::vector<std::string> MenuTexts() {
    std::vector<std::string> texts;
    const MenuTemplate* menu = FindMenuResource(IDR_MENU);
    if (!menu) return texts;
    for (const MenuItemTemplate& popup : menu->items) {
        texts.push_back(WithoutMnemonic(popup.text));
        for (const MenuItemTemplate& item : popup.items)
            if (!item.text.empty()) texts.push_back(WithoutMnemonic(item.text));
    }
    return texts;
}

TEST(PseudoTranslatedOverlay, DrawsNoTextThatNoTranslationReachedAndEveryDialogTextFits) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) SKIP_OR_FAIL_WITHOUT_DISPLAY("no display");
    SpeaksPseudo pseudo;
    ASSERT_TRUE(pseudo.Speaks()) << "no pseudo-translation in " << PseudoCatalogues();
    GameSession session(GameBackends::Desktop);
    session.Build();
    Game& game = session.game();
    game.settings.language = kPseudoLanguage;
    NoteShownTexts(true);
    ASSERT_TRUE(session.Start());
    const HWND window = game.shell.mainWindow;

    // Each dialog and box that opens is drawn for a few frames, measured,
    // and answered: "Weitere Infos" in the info dialog first, OK after.
    session.quiet.drawMessageBoxes = true;
    std::string outOfRoom;
    std::vector<int> opened;
    std::vector<std::uint64_t> serials;
    bool moreInfoAsked = false;
    const auto cameOnTop = [&](DialogRuntime& d) {
        if (std::find(serials.begin(), serials.end(), d.serial) == serials.end()) {
            serials.push_back(d.serial);
            opened.push_back(d.isMessageBox ? 0 : d.tmpl.id);
        }
    };
    session.quiet.onEvents = DialogWatch(3, [&](DialogRuntime& d) {
        if (d.isMessageBox) {
            PostToQueue(d.window, kUiKey, VK_RETURN, 0);
            return true;
        }
        std::vector<UiTextOutOfRoom> misfits;
        if (!UiTextsOutOfRoom(d, false, &misfits)) outOfRoom += "\n  no dialog font to measure with";
        for (const UiTextOutOfRoom& m : misfits)
            outOfRoom += "\n  dialog " + std::to_string(d.tmpl.id) + ": \"" + m.text + "\"";
        int answer = IDOK;
        if (d.tmpl.id == IDD_INFO && !moreInfoAsked) {
            moreInfoAsked = true;
            answer = IDC_MORE_INFO;
        }
        ClickControl(d, answer);
        return answer == IDOK;
    }, cameOnTop);

    Frames(game, 3);
    // The menu bar from the keys: F10 opens the first pop-up, the arrows go
    // on to the others, Esc closes it.
    for (const SDL_Scancode key : {SDL_SCANCODE_F10, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_ESCAPE}) {
        ASSERT_TRUE(PressKey(key)) << SDL_GetError();
        Frames(game, 3);
    }
    for (const int command : {IDM_HELP, IDM_INFO, IDM_LIGHTING, IDM_CONFIGURATION, IDM_HIGHSCORE})
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    Frames(game, 2);
    NoteShownTexts(false);
    session.quiet.onEvents = nullptr;

    EXPECT_EQ(opened, (std::vector<int>{IDD_HELP, IDD_INFO, 0, IDD_LIGHTING, IDD_CONFIGURATION, IDD_HIGHSCORE_LIST}))
        << "0: the message box of the page that could not be opened";
    const std::vector<std::string> shown = ShownTexts();
    for (const std::string& text : MenuTexts())
        EXPECT_NE(std::find(shown.begin(), shown.end(), text), shown.end()) << "the menu's \"" << text << "\" never drawn";
    std::string untranslated;
    const Unbracketed allowed;
    for (const std::string& text : shown)
        if (!allowed.Of(text).empty()) untranslated += "\n  \"" + text + "\"";
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Tarvik 3D"), shown.end()) << "the window's title";
    EXPECT_EQ(untranslated, "") << "drawn without a translation:" << untranslated;
    EXPECT_EQ(outOfRoom, "") << "dialog texts that do not fit:" << outOfRoom;
}

}  // namespace
