/*
 * Runs the configuration dialog and puts settings into effect. The dialog edits a file-wide Draft
 * copy of the game's settings. Clicks change the draft, and a 40 ms timer polls the keyboard and
 * pads while a key or pad button is being captured. Only OK copies the draft into the game,
 * applies it through ApplySettings and saves it. Cancel drops the draft and puts back the volume
 * that the slider already made heard. ApplySettings carries settings into the language and menu,
 * keyboard, scene, pads, sound and window; ToggleFullScreen and SaveGameSettings change or save
 * them without the dialog.
 */
#include "app/config_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/shell.h"
#include "language/language.h"
#include "platform/port/code_page.h"
#include "platform/port/frame_pacing.h"
#include "platform/port/gamepad.h"
#include "platform/port/window_mode.h"
#include "resources/resource.h"
#include "resources/resources.h"

namespace {

// Id of the dialog's timer: started in WM_INITDIALOG, killed in Close.
constexpr UINT_PTR kCaptureTimer = 1;

// The actions' names, translated where they are shown.
const char* const kKeyActionLabels[KEY_ACTION_COUNT] = {N_("Gas"),    N_("Bremse"),        N_("Links"),
                                                        N_("Rechts"), N_("Start (Titel)"), N_("Debug-Anzeige")};
// Indexed by pad action, as kKeyActionLabels is by key action. N_ only marks the texts for the
// catalogue; Tr translates them where they are shown.
const char* const kPadActionLabels[PAD_ACTION_COUNT] = {N_("Gas"),     N_("Bremse"), N_("Start (Titel)"),
                                                        N_("Beenden"), N_("Hupe"),   N_("Pause")};
// Shown on a button while it waits for its input.
const char* const kWaiting = "...";

// The dialog's messages end with this, where another key is asked for.
std::string AskAgain(const std::string& message) {
    return message + Tr(" Bitte eine andere Taste dr\u00fccken (Esc bricht ab).");
}

// What the open dialog shows and what it is waiting for. There is one
// dialog at a time.
struct Draft {
    // The settings being edited; the game's own settings change only on OK.
    GameSettings settings;
    enum class Capture { None, Key, Pad } capture = Capture::None;
    // Index of the key or pad action being captured, -1 when there is none.
    int action = -1;
    BYTE keysBefore[256] = {};  // keys down when last looked at during a capture
    DWORD padBefore = 0;
    // Starts at -1 so the first ShowPadCount always writes the status.
    int padCount = -1;  // as last shown
};

// Reset at each WM_INITDIALOG, so nothing carries over from an earlier opening.
Draft draft;

// Builds the lParam that GetKeyNameTextA expects from a DirectInput scan code. The low seven bits
// go to the scan-code field at bit 16, and the high bit becomes the extended-key flag at bit 24.
// For example, 0xC8 gives scan code 0x48 with the extended flag. When Windows has no name for the
// key, KeyFileName is used instead.
std::string KeyLabel(BYTE dik) {
    char name[64];
    const LONG lParam = static_cast<LONG>((DWORD(dik & 0x7F) << 16) | ((dik & 0x80) ? (DWORD(1) << 24) : 0));
    if (GetKeyNameTextA(lParam, name, sizeof name) == 0) return KeyFileName(dik);
    return TrAnsi(name);
}

void Say(HWND dialog, const std::string& text) { SetDlgItemTextA(dialog, IDC_CONFIG_MESSAGE, text.c_str()); }

void ShowKey(HWND dialog, int action) {
    SetDlgItemTextA(dialog, IDC_KEY_BUTTON[action], KeyLabel(KeyOf(draft.settings.keys, KeyAction(action))).c_str());
}

void ShowPadButton(HWND dialog, int action) {
    SetDlgItemTextA(dialog, IDC_PAD_BUTTON[action], Tr(PadButtonLabel(draft.settings.pad.buttons[action]).c_str()));
}

void ShowVolume(HWND dialog) {
    // TRUE makes the slider redraw at its new position.
    SendDlgItemMessageA(dialog, IDC_VOLUME, TBM_SETPOS, TRUE, draft.settings.volume);
    SetDlgItemTextA(dialog, IDC_VOLUME_TEXT, (std::to_string(draft.settings.volume) + " %").c_str());
}

void ShowPadCount(HWND dialog) {
    const int count = GamepadCount();
    // Runs on every timer tick, so the text is written only when the count changed.
    if (count == draft.padCount) return;
    draft.padCount = count;
    const std::string text = count == 0   ? std::string(Tr("Kein Gamepad angeschlossen."))
                             : count == 1 ? std::string(Tr("1 Gamepad angeschlossen."))
                                          : Fill(Tr("%s Gamepads angeschlossen."), std::to_string(count));
    SetDlgItemTextA(dialog, IDC_PAD_STATUS, text.c_str());
}

// The frame-limit radio buttons need consecutive ids, one per entry of kFrameLimits, because a
// choice's index is its id minus IDC_FRAME_LIMIT_FIRST.
static_assert(IDC_FRAME_LIMIT_LAST - IDC_FRAME_LIMIT_FIRST + 1 == std::size(kFrameLimits));

// The limit counts only for smooth frames: without them its choices are grey.
void ShowSmoothFrames(HWND dialog) {
    CheckDlgButton(dialog, IDC_SMOOTH_FRAMES, draft.settings.smoothFrames ? BST_CHECKED : BST_UNCHECKED);
    for (int i = 0; i <= IDC_FRAME_LIMIT_LAST - IDC_FRAME_LIMIT_FIRST; ++i) {
        const HWND choice = GetDlgItem(dialog, IDC_FRAME_LIMIT_FIRST + i);
        CheckDlgButton(dialog, IDC_FRAME_LIMIT_FIRST + i,
                       kFrameLimits[i] == draft.settings.frameLimit ? BST_CHECKED : BST_UNCHECKED);
        EnableWindow(choice, draft.settings.smoothFrames ? TRUE : FALSE);
    }
}

// A language's own name as the windows can show it; its code where their
// code page lacks its letters (a Russian catalogue seen from German).
std::string LanguageLabel(const std::string& code) {
    // The empty code stands for following the desktop.
    if (code.empty()) return Tr("Automatisch");
    const std::string name = LanguageName(code);
    const std::string shown = AnsiFromUtf8(name);
    // Converting to the code page puts '?' for letters it cannot show. A '?' counts as lost only
    // when the name itself had none, so a name that truly contains '?' is still shown.
    const bool lost = shown.find('?') != std::string::npos && name.find('?') == std::string::npos;
    return lost ? code : shown;
}

void ShowLanguage(HWND dialog) {
    SetDlgItemTextA(dialog, IDC_LANGUAGE, LanguageLabel(draft.settings.language).c_str());
}

// The language after `code` in the choice: the desktop's, then the
// languages installed, then round again.
std::string NextLanguage(const std::string& code) {
    // The empty code is put first for Automatic. With de and en installed, clicks go "" to de to
    // en and back to "". A code that is no longer installed starts over at Automatic.
    std::vector<std::string> choices = LanguagesIn(LanguageFolder());
    choices.insert(choices.begin(), "");
    const auto at = std::find(choices.begin(), choices.end(), code);
    return at == choices.end() || at + 1 == choices.end() ? choices.front() : *(at + 1);
}

void ShowAll(HWND dialog) {
    for (int a = 0; a < KEY_ACTION_COUNT; ++a) ShowKey(dialog, a);
    for (int a = 0; a < PAD_ACTION_COUNT; ++a) ShowPadButton(dialog, a);
    CheckDlgButton(dialog, IDC_PAD_ENABLED, draft.settings.pad.enabled ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_FULLSCREEN, draft.settings.fullScreen ? BST_CHECKED : BST_UNCHECKED);
    // The three outline buttons must have consecutive ids in ReadoutOutline's order, so the enum's
    // value added to the first id picks the button.
    CheckRadioButton(dialog, IDC_OUTLINE_AUTOMATIC, IDC_OUTLINE_NEVER,
                     IDC_OUTLINE_AUTOMATIC + static_cast<int>(draft.settings.outline));
    ShowSmoothFrames(dialog);
    CheckDlgButton(dialog, IDC_PAUSE_IN_BACKGROUND, draft.settings.pauseInBackground ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_GHOST, draft.settings.ghost ? BST_CHECKED : BST_UNCHECKED);
    ShowVolume(dialog);
    ShowLanguage(dialog);
}

// Ends a capture; its button shows what it holds again.
void EndCapture(HWND dialog) {
    // Only the button being captured is redrawn from the draft, so a cancelled capture shows the
    // old binding again.
    if (draft.capture == Draft::Capture::Key) ShowKey(dialog, draft.action);
    if (draft.capture == Draft::Capture::Pad) {
        ShowPadButton(dialog, draft.action);
        // Gives the pad back its moves through the dialog.
        HoldPadNavigation(dialog, FALSE);
    }
    draft.capture = Draft::Capture::None;
    draft.action = -1;
}

// Ending an earlier capture first restores that button. Taking a snapshot of the keys held now
// means a key already down, such as the Space or Enter that pressed the button, is not taken as
// the answer.
void StartKeyCapture(HWND dialog, int action) {
    EndCapture(dialog);
    draft.capture = Draft::Capture::Key;
    draft.action = action;
    std::memcpy(draft.keysBefore, CurrentGame().keyboard.keys, sizeof draft.keysBefore);
    SetDlgItemTextA(dialog, IDC_KEY_BUTTON[action], kWaiting);
    Say(dialog, Fill(Tr("Taste f\u00fcr \u201e%s\u201c dr\u00fccken (Esc bricht ab)."), Tr(kKeyActionLabels[action])));
}

void StartPadCapture(HWND dialog, int action) {
    EndCapture(dialog);
    draft.capture = Draft::Capture::Pad;
    draft.action = action;
    // The pad's buttons are what the capture waits for, not moves through the dialog.
    HoldPadNavigation(dialog, TRUE);
    // Pad inputs and keys held at the start are remembered, so only new presses count. The keys
    // matter because Delete clears a pad binding.
    draft.padBefore = GamepadInputsDown();
    std::memcpy(draft.keysBefore, CurrentGame().keyboard.keys, sizeof draft.keysBefore);
    SetDlgItemTextA(dialog, IDC_PAD_BUTTON[action], kWaiting);
    Say(dialog, Fill(Tr("Gamepad-Taste f\u00fcr \u201e%s\u201c dr\u00fccken (Entf: keine, Esc bricht ab)."),
                     Tr(kPadActionLabels[action])));
}

// A key that went down since the last look, not Esc (which is the dialog's);
// 0 when none did.
BYTE NewKey() {
    const BYTE* keys = CurrentGame().keyboard.keys;
    BYTE found = 0;
    // Checks every scan code and keeps the lowest one that went down since the last look. It then
    // stores the whole state, so a key held down is reported only once. Bit 0x80 marks a key as
    // down.
    for (int dik = 1; dik < 256; ++dik) {
        if ((keys[dik] & 0x80) && !(draft.keysBefore[dik] & 0x80) && dik != DIK_ESCAPE && !found)
            found = static_cast<BYTE>(dik);
    }
    std::memcpy(draft.keysBefore, keys, sizeof draft.keysBefore);
    return found;
}

void TakeKey(HWND dialog, BYTE dik) {
    const std::string name = KeyLabel(dik);
    // Keys that are reserved or cannot drive are refused, and the capture goes on.
    if (!IsDrivingKey(dik)) {
        const std::string use = FixedKeyUse(dik);
        Say(dialog, AskAgain(use.empty() ? Fill(Tr("\u201e%s\u201c kann nicht zum Fahren dienen."), name)
                                         : Fill(Tr("\u201e%s\u201c ist fest vergeben (%s)."), name, Tr(use.c_str()))));
        return;
    }
    // A key already bound to another action is refused rather than swapped.
    for (int other = 0; other < KEY_ACTION_COUNT; ++other) {
        if (other != draft.action && KeyOf(draft.settings.keys, KeyAction(other)) == dik) {
            Say(dialog, AskAgain(Fill(Tr("\u201e%s\u201c ist schon mit \u201e%s\u201c belegt."), name,
                                      Tr(kKeyActionLabels[other]))));
            return;
        }
    }
    // KeyOf returns a reference into the draft's keys, so this assigns the binding.
    KeyOf(draft.settings.keys, KeyAction(draft.action)) = dik;
    EndCapture(dialog);
    Say(dialog, "");
}

void TakePadButton(HWND dialog, int button) {
    // kNoPadButton clears the binding and skips both checks, so any number of actions can be left
    // without a button.
    if (button != kNoPadButton && !IsAssignablePadButton(button)) {
        Say(dialog, AskAgain(Tr("Steuerkreuz, Stick und Trigger lenken, geben Gas und bremsen.")));
        return;
    }
    for (int other = 0; button != kNoPadButton && other < PAD_ACTION_COUNT; ++other) {
        if (other != draft.action && draft.settings.pad.buttons[other] == button) {
            Say(dialog, AskAgain(Fill(Tr("\u201e%s\u201c ist schon mit \u201e%s\u201c belegt."),
                                      Tr(PadButtonLabel(button).c_str()), Tr(kPadActionLabels[other]))));
            return;
        }
    }
    draft.settings.pad.buttons[draft.action] = button;
    EndCapture(dialog);
    Say(dialog, "");
}

// Looks for the key or the pad's button the capture waits for.
void LookForInput(HWND dialog) {
    if (draft.capture == Draft::Capture::Key) {
        if (BYTE dik = NewKey()) TakeKey(dialog, dik);
    } else if (draft.capture == Draft::Capture::Pad) {
        // Delete on the keyboard clears the pad action. NewKey also refreshes keysBefore here, so
        // a key held across ticks triggers only once.
        if (NewKey() == DIK_DELETE) {
            TakePadButton(dialog, kNoPadButton);
            return;
        }
        const DWORD down = GamepadInputsDown();
        // Only inputs that went down since the last tick count. The lowest such input is offered;
        // if it is refused, the capture waits for another press.
        const DWORD pressed = down & ~draft.padBefore;
        draft.padBefore = down;
        for (int input = 0; input < PAD_INPUT_COUNT; ++input) {
            if (pressed & PadBit(PadInput(input))) {
                TakePadButton(dialog, input);
                break;
            }
        }
    }
}

// Called for every slider move; only the draft and the sound change, not game.settings.
void SetVolume(HWND dialog, int percent) {
    draft.settings.volume = percent;
    SetDlgItemTextA(dialog, IDC_VOLUME_TEXT, (std::to_string(percent) + " %").c_str());
    // Heard at once; Cancel puts the volume back.
    CurrentGame().sounds.SetVolume(percent);
}

void Close(HWND dialog, INT_PTR result) {
    // The timer is killed so that no tick looks for input after the dialog ends.
    KillTimer(dialog, kCaptureTimer);
    draft.capture = Draft::Capture::None;
    EndDialog(dialog, result);
}

}  // namespace

// Returning TRUE tells the dialog manager that a message was handled; FALSE leaves it to the
// default handling.
INT_PTR ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    Game& game = CurrentGame();
    switch (message) {
        case WM_INITDIALOG:
            // A fresh draft for each opening, then a copy of the game's settings to edit.
            draft = Draft{};
            draft.settings = game.settings;
            SendDlgItemMessageA(dialog, IDC_VOLUME, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
            ShowAll(dialog);
            ShowPadCount(dialog);
            // Every 40 ms the timer looks for the captured input and refreshes the pad count.
            SetTimer(dialog, kCaptureTimer, 40, nullptr);
            return TRUE;
        case WM_TIMER:
            LookForInput(dialog);
            ShowPadCount(dialog);
            return TRUE;
        case WM_HSCROLL:
            // Reads the position, 0 to 100 as set in WM_INITDIALOG.
            SetVolume(dialog, static_cast<int>(SendDlgItemMessageA(dialog, IDC_VOLUME, TBM_GETPOS, 0, 0)));
            return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            // The capture buttons are matched before the fixed ids below.
            for (int a = 0; a < KEY_ACTION_COUNT; ++a) {
                if (id == IDC_KEY_BUTTON[a]) {
                    StartKeyCapture(dialog, a);
                    return TRUE;
                }
            }
            for (int a = 0; a < PAD_ACTION_COUNT; ++a) {
                if (id == IDC_PAD_BUTTON[a]) {
                    StartPadCapture(dialog, a);
                    return TRUE;
                }
            }
            if (id >= IDC_FRAME_LIMIT_FIRST && id <= IDC_FRAME_LIMIT_LAST) {
                // Only the draft changes, so the choice counts only after OK.
                draft.settings.frameLimit = kFrameLimits[id - IDC_FRAME_LIMIT_FIRST];
                return TRUE;
            }
            switch (id) {
                case IDC_PAD_ENABLED:
                    draft.settings.pad.enabled = IsDlgButtonChecked(dialog, IDC_PAD_ENABLED) == BST_CHECKED;
                    return TRUE;
                case IDC_FULLSCREEN:
                    draft.settings.fullScreen = IsDlgButtonChecked(dialog, IDC_FULLSCREEN) == BST_CHECKED;
                    return TRUE;
                case IDC_OUTLINE_AUTOMATIC:
                case IDC_OUTLINE_ALWAYS:
                case IDC_OUTLINE_NEVER:
                    draft.settings.outline = static_cast<ReadoutOutline>(id - IDC_OUTLINE_AUTOMATIC);
                    return TRUE;
                case IDC_SMOOTH_FRAMES:
                    draft.settings.smoothFrames = IsDlgButtonChecked(dialog, IDC_SMOOTH_FRAMES) == BST_CHECKED;
                    // Greys out or enables the frame-limit choices at once.
                    ShowSmoothFrames(dialog);
                    return TRUE;
                case IDC_PAUSE_IN_BACKGROUND:
                    draft.settings.pauseInBackground =
                        IsDlgButtonChecked(dialog, IDC_PAUSE_IN_BACKGROUND) == BST_CHECKED;
                    return TRUE;
                case IDC_GHOST:
                    draft.settings.ghost = IsDlgButtonChecked(dialog, IDC_GHOST) == BST_CHECKED;
                    return TRUE;
                case IDC_LANGUAGE:
                    // Each click steps to the next language. The label shows it, but the language
                    // in use changes only on OK, through ApplySettings.
                    draft.settings.language = NextLanguage(draft.settings.language);
                    ShowLanguage(dialog);
                    return TRUE;
                case IDC_DEFAULTS: {
                    EndCapture(dialog);
                    // The lighting has no place here: the defaults leave it as it is.
                    const LightingSettings lighting = draft.settings.lighting;
                    draft.settings = GameSettings();
                    draft.settings.lighting = lighting;
                    ShowAll(dialog);
                    // The default volume is heard at once, as with the slider; Cancel still puts
                    // back the game's volume.
                    game.sounds.SetVolume(draft.settings.volume);
                    Say(dialog, Tr("Die Vorgaben sind eingetragen; OK \u00fcbernimmt sie."));
                    return TRUE;
                }
                case IDOK:
                    // The draft becomes the settings before they are applied, because
                    // ApplySettings reads game.settings.
                    game.settings = draft.settings;
                    ApplySettings(game);
                    // A failed save leaves the new settings in effect; the message box tells the
                    // player.
                    if (!game.SaveSettingsFile()) {
                        const std::string text =
                            std::string(Tr("Die Einstellungen gelten, konnten aber nicht gespeichert werden:")) + "\r" +
                            game.settingsFile;
                        MessageBoxA(dialog, text.c_str(), game.shell.appTitle, MB_OK | MB_ICONEXCLAMATION);
                        game.notSavedTold[int(SavedFile::Settings)] = true;  // said in the dialog's own words
                    }
                    Close(dialog, IDOK);
                    return TRUE;
                case IDCANCEL:
                    // Esc while the dialog waits for a key ends the waiting only.
                    if (draft.capture != Draft::Capture::None) {
                        EndCapture(dialog);
                        Say(dialog, "");
                        return TRUE;
                    }
                    // Only the volume can have changed outside the draft, so only it is put back.
                    if (game.sounds.volume != game.settings.volume) game.sounds.SetVolume(game.settings.volume);
                    Close(dialog, IDCANCEL);
                    return TRUE;
                default:
                    break;
            }
            return FALSE;
        }
        default:
            return FALSE;
    }
}

namespace {

// The menu bar in the language now in use, with its items' marks as they
// were; the window's menu, new or (where it could not be made) old.
HMENU RetitleMenu(HWND window, HINSTANCE instance) {
    // Loads the menu again from the resources, now in the new language, and copies the check and
    // grey marks across by command id. If the new menu cannot be loaded or set, it is destroyed
    // and the old one kept. Otherwise the old one is destroyed, so only the returned handle stays
    // valid.
    const HMENU old = GetMenu(window);
    const HMENU fresh = LoadMenuA(instance, MAKEINTRESOURCEA(IDR_MENU));
    if (!old || !fresh) {
        if (fresh) DestroyMenu(fresh);
        return old;
    }
    for (int popup = 0; popup < GetMenuItemCount(old); ++popup) {
        const HMENU items = GetSubMenu(old, popup);
        for (int at = 0; items && at < GetMenuItemCount(items); ++at) {
            const UINT id = GetMenuItemID(items, at);
            // -1 is a popup and 0 a separator; neither carries marks to copy.
            if (id == UINT(-1) || id == 0) continue;
            const UINT state = GetMenuState(items, id, MF_BYCOMMAND);
            CheckMenuItem(fresh, id, MF_BYCOMMAND | (state & MF_CHECKED));
            EnableMenuItem(fresh, id, MF_BYCOMMAND | (state & (MF_GRAYED | MF_DISABLED)));
        }
    }
    if (!SetMenu(window, fresh)) {
        DestroyMenu(fresh);
        return old;
    }
    DestroyMenu(old);
    return fresh;
}

}  // namespace

bool SpeakChosenLanguage(const GameSettings& settings) {
    const std::string before = LanguageInUse();
    // Compares the language in use before and after UseLanguage; only a change registers the
    // resources again.
    if (UseLanguage(settings.language, LanguageFolder()) == before) return false;
    RegisterGameResources();
    return true;
}

// Most steps work only when their value differs from what is in effect. The menu is rebuilt only
// when the language changed, and smooth frames, volume and full screen change only when they
// differ. Window steps are skipped when the main window does not exist yet.
void ApplySettings(Game& game) {
    const GameSettings& settings = game.settings;
    // Menus at once, dialogs at their next opening, read-outs at the next frame.
    if (SpeakChosenLanguage(settings) && IsWindow(game.shell.mainWindow))
        game.shell.mainMenu = RetitleMenu(game.shell.mainWindow, game.shell.appInstance);
    game.keyboard.bindings = settings.keys;
    game.graphics.readoutOutline = settings.outline;
    if (game.scene.Smooth() != settings.smoothFrames) {
        // Either way the game goes on from its next tick.
        game.scene.SetSmooth(settings.smoothFrames);
        game.pacer.Reset();
        if (IsWindow(game.shell.mainWindow)) {
            KillTimer(game.shell.mainWindow, kSmoothFrameTimer);
            SetPresentSync(game.shell.mainWindow, settings.smoothFrames ? TRUE : FALSE);
        }
    }
    // The pad bindings are handed over every time, whatever changed.
    const std::vector<PadBinding> pads = PadBindingsOf(settings);
    SetGamepadBindings(pads.data(), static_cast<int>(pads.size()));
    if (game.sounds.volume != settings.volume) game.sounds.SetVolume(settings.volume);
    const HWND window = game.shell.mainWindow;
    // IsWindowFullScreen is compared as a bool, so any nonzero value counts as on.
    if (IsWindow(window) && (IsWindowFullScreen(window) != FALSE) != settings.fullScreen)
        SetWindowFullScreen(window, settings.fullScreen ? TRUE : FALSE);
}

// Switches the window first and changes the setting only if that worked, then saves. A failed save
// is reported by SaveGameSettings, but the window stays switched.
void ToggleFullScreen(Game& game) {
    const HWND window = game.shell.mainWindow;
    const bool on = !IsWindowFullScreen(window);
    if (!SetWindowFullScreen(window, on ? TRUE : FALSE)) return;
    game.settings.fullScreen = on;
    SaveGameSettings(game);
}

bool SaveGameSettings(Game& game) {
    // Without a settings file path there is nothing to save to, so this counts as success.
    if (game.settingsFile.empty()) return true;
    if (game.SaveSettingsFile()) return true;
    std::fputs(Fill(TrUtf8("Tarvik 3D: Die Einstellungen \"%s\" konnten nicht gespeichert werden.\n"), game.settingsFile)
                   .c_str(),
               stderr);
    // The failure goes both to standard error and to TellNotSaved with the main window.
    game.TellNotSaved(SavedFile::Settings, game.settingsFile, game.shell.mainWindow);
    return false;
}
