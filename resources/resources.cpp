// The resource script of the game, as data, in the language in use: the
// texts are written in German (UTF-8) and registered translated, in the
// windows' code page. Positions and sizes are dialog units.
#include "resources/resources.h"

#include "language/language.h"
#include "platform/port/win_resources.h"
#include "resources/resource.h"

namespace {

#include "resources/icon107_pixels.inc"

// The styles a resource compiler gives each kind of control.
// A control whose text the game sets (or none).
constexpr const char* kNoText = "";

// Every control style below starts from this: a child of the dialog, shown together with it.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kDefPushButton = kChild | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr DWORD kPushButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kGroupBox = kChild | BS_GROUPBOX;
// WS_GROUP on a label starts a new group, so a label placed after radio buttons ends their group
// for arrow-key movement.
constexpr DWORD kLabel = kChild | WS_GROUP | SS_LEFT;
// The text can be selected and scrolled but not typed over. The highscore list procedure fills
// these fields.
constexpr DWORD kReadOnlyField = kChild | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_READONLY | ES_AUTOHSCROLL;
constexpr DWORD kEditField = kChild | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
constexpr DWORD kCheckBox = kChild | WS_TABSTOP | BS_AUTOCHECKBOX;
// Only the first radio button of a set carries WS_GROUP and WS_TABSTOP. The kRadioButton ones
// after it join its group until the next control with WS_GROUP, and automatic radio buttons in one
// group exclude one another.
constexpr DWORD kFirstRadioButton = kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON;
constexpr DWORD kRadioButton = kChild | BS_AUTORADIOBUTTON;
// A trackbar without tick marks.
constexpr DWORD kTrackbar = kChild | WS_TABSTOP | TBS_NOTICKS;

// Popup, caption, system menu, modal frame, and the font below.
constexpr DWORD kModalDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// Builds one control's template. The text goes through Tr here, so the template holds the text as
// translated when it is built, not when the dialog opens. The coordinates are copied unchanged.
DialogItemTemplate Item(int id, const char* cls, const char* text, short x, short y, short cx, short cy,
                        DWORD style) {
    DialogItemTemplate item;
    item.id = id;
    item.className = cls;
    item.text = Tr(text);
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.style = style;
    return item;
}

// Every dialog here gets MS Sans Serif at 8 points. Where the style carries DS_SETFONT, as
// kModalDialog does, this font sets the size of a dialog unit, so all item positions scale with
// it.
DialogTemplate Dialog(int id, const char* caption, short cx, short cy, DWORD style) {
    DialogTemplate d;
    d.id = id;
    d.style = style;
    d.cx = cx;
    d.cy = cy;
    d.caption = Tr(caption);
    d.fontName = "MS Sans Serif";
    d.pointSize = 8;
    return d;
}

// A menu command. Flags default to MF_STRING, and the id is converted to the UINT the menu wants.
MenuItemTemplate Command(const char* text, int id, UINT flags = MF_STRING) {
    MenuItemTemplate item;
    item.text = Tr(text);
    item.id = static_cast<UINT>(id);
    item.flags = flags;
    return item;
}

// A separator carries only its flag, with no text and no id.
MenuItemTemplate Separator() {
    MenuItemTemplate item;
    item.flags = MF_SEPARATOR;
    return item;
}

// A submenu that takes ownership of its items by move. The item itself gets no command id.
MenuItemTemplate Popup(const char* text, std::vector<MenuItemTemplate> items) {
    MenuItemTemplate item;
    item.text = Tr(text);
    item.flags = MF_POPUP;
    item.items = std::move(items);
    return item;
}

// Three popups: game, settings and info. The ampersand in the quit entry marks its mnemonic letter
// in whatever text the translation yields.
void RegisterMenu() {
    MenuTemplate menu;
    menu.id = IDR_MENU;
    menu.items = {
        Popup("Spiel", {Command("Neues Spiel", IDM_NEW_GAME), Command("Pause", IDM_PAUSE),
                        Command("Wiederholung", IDM_REPLAY), Separator(),
                        Command("&Beenden", IDM_QUIT)}),
        Popup("Einstellungen", {Command("Sound", IDM_SOUND), Command("Konfiguration", IDM_CONFIGURATION),
                                Command("Beleuchtung", IDM_LIGHTING)}),
        Popup("Info", {Command("Hilfe", IDM_HELP), Command("Highscore", IDM_HIGHSCORE), Command("Tarvik3D", IDM_INFO)}),
    };
    RegisterMenuResource(menu);
}

void RegisterAccelerators() {
    // Key codes are virtual-key codes, and FNOINVERT keeps the menu bar from flashing when a key
    // fires.
    constexpr BYTE kVirt = FVIRTKEY | FNOINVERT;
    AcceleratorTable table;
    table.id = IDR_ACCELERATORS;
    // The same keys the help dialog lists. F2 sends IDM_HORN, which has no menu entry, so this
    // table is the only way to it here.
    table.entries = {
        {kVirt, VK_ESCAPE, IDM_QUIT}, {kVirt, VK_F1, IDM_NEW_GAME}, {kVirt, VK_F2, IDM_HORN},
        {kVirt, VK_F3, IDM_SOUND},    {kVirt, VK_F4, IDM_PAUSE},
    };
    RegisterAcceleratorResource(table);
}

void RegisterHelpAndInfo() {
    // Two group boxes side by side, with the keys in the left one and the other commands in the
    // right one. All their labels use IDC_STATIC because the game never addresses them.
    DialogTemplate help = Dialog(IDD_HELP, "Hilfe von Pelko", 326, 148, kModalDialog);
    help.items = {
        Item(IDOK, "button", "OK", 269, 127, 50, 14, kDefPushButton),
        Item(IDC_STATIC, "button", "Steuerung des Spiels", 7, 7, 155, 112, kGroupBox),
        Item(IDC_STATIC, "button", "Sonstiges", 167, 7, 152, 112, kGroupBox),
        Item(IDC_STATIC, "static", "<--- Links", 17, 22, 98, 8, kLabel),
        Item(IDC_STATIC, "static", "---> Rechts", 19, 39, 64, 9, kLabel),
        Item(IDC_STATIC, "static", "F1: Neues Spiel", 174, 19, 88, 10, kLabel),
        Item(IDC_STATIC, "static", "F2: Hupe", 174, 32, 65, 8, kLabel),
        Item(IDC_STATIC, "static", "F3: Sound (ein/aus)", 173, 45, 128, 8, kLabel),
        Item(IDC_STATIC, "static", "F4: Pause", 173, 59, 74, 9, kLabel),
        Item(IDC_STATIC, "static", "Escape: Beenden des Spiels", 174, 73, 114, 8, kLabel),
    };
    RegisterDialogResource(help);

    DialogTemplate info = Dialog(IDD_INFO, "Info zu Tarvik3D", 280, 191, kModalDialog);
    // The template holds only the two buttons and no text of its own.
    info.items = {
        Item(IDOK, "button", "OK", 203, 162, 50, 14, kDefPushButton),
        Item(IDC_MORE_INFO, "button", "Weitere Infos zu Tarvik3D", 21, 162, 158, 14, kPushButton),
    };
    RegisterDialogResource(info);
}

void RegisterLighting() {
    // Unlike the other dialogs, this one gives its dialog and item styles as plain numbers rather
    // than the named sets above. It is also the only template here marked as extended.
    DialogTemplate d = Dialog(IDD_LIGHTING, "Beleuchtung", 301, 244, 0x80C00040);
    d.extended = true;
    d.items = {
        Item(IDC_LIGHT_SOURCES_FRAME, "button", "Lichtquellen", 0, 3, 300, 94, 0x50000007),
        Item(IDC_OBJECT_FRAME, "button", "Objekteigenschaften", 0, 97, 300, 108, 0x50000007),
        Item(IDC_DIRECTIONAL_LABEL, "static", "Gerichtetes Licht", 20, 20, 62, 11, 0x50020000),
        Item(IDC_HEADLIGHT_LABEL, "static", "Scheinwerfer", 21, 58, 45, 11, 0x50020000),
        Item(IDC_DIRECTIONAL_LEVEL, "msctls_trackbar32", kNoText, 115, 16, 178, 22, 0x50010015),
        Item(IDC_HEADLIGHT_LEVEL, "msctls_trackbar32", kNoText, 115, 53, 177, 22, 0x50010015),
        Item(IDC_GROUP_FIELDS, "button", "Felder", 9, 111, 35, 10, 0x50020009),
        Item(IDC_GROUP_CAR, "button", "Auto", 65, 111, 31, 10, 0x50000009),
        Item(IDC_STATIC, "static", "Reflektion von Umgebungslicht", 9, 125, 100, 12, 0x50020000),
        Item(IDC_STATIC, "static", "Reflektion von Streulicht", 10, 145, 87, 12, 0x50020000),
        Item(IDC_STATIC, "static", "Emmission von Licht", 10, 169, 77, 12, 0x50020000),
        Item(IDC_AMBIENT_REFLECTION, "msctls_trackbar32", kNoText, 114, 121, 177, 20, 0x50010010),
        Item(IDC_DIFFUSE_REFLECTION, "msctls_trackbar32", kNoText, 114, 147, 177, 21, 0x50010010),
        Item(IDC_EMISSION, "msctls_trackbar32", kNoText, 113, 172, 177, 19, 0x50010010),
        Item(IDOK, "button", "OK", 207, 214, 74, 15, 0x50010000),
    };
    RegisterDialogResource(d);
}

// The highscore list as the first version has it.
DialogTemplate HighscoreList() {
    // Built and returned rather than registered, so that RegisterHighscoreRaces can copy it and
    // add buttons. The name rows sit 20 units apart, at y 35 to 115.
    DialogTemplate list = Dialog(IDD_HIGHSCORE_LIST, "New Highscore for Tarvik 3D", 287, 162, kModalDialog);
    list.items = {
        Item(IDC_NAME_PLACE1, "edit", kNoText, 16, 35, 185, 12, kReadOnlyField),
        Item(IDC_NAME_PLACE2, "edit", kNoText, 16, 55, 185, 12, kReadOnlyField),
        Item(IDC_NAME_PLACE3, "edit", kNoText, 16, 75, 185, 12, kReadOnlyField),
        Item(IDC_NAME_PLACE4, "edit", kNoText, 16, 95, 185, 12, kReadOnlyField),
        Item(IDC_NAME_PLACE5, "edit", kNoText, 16, 115, 186, 12, kReadOnlyField),
        Item(IDC_TIME_PLACE1, "edit", kNoText, 207, 35, 58, 13, kReadOnlyField),
        Item(IDC_TIME_PLACE2, "edit", kNoText, 207, 55, 58, 13, kReadOnlyField),
        Item(IDC_TIME_PLACE3, "edit", kNoText, 208, 75, 57, 12, kReadOnlyField),
        Item(IDC_TIME_PLACE4, "edit", kNoText, 208, 94, 57, 12, kReadOnlyField),
        Item(IDC_TIME_PLACE5, "edit", kNoText, 207, 113, 58, 12, kReadOnlyField),
        Item(IDOK, "button", "OK", 230, 141, 50, 14, kDefPushButton),
    };
    return list;
}

void RegisterHighscoreDialogs() {
    RegisterDialogResource(HighscoreList());

    // A dialog with no cancel button, which matches NameEntryProc: only IDOK ends it. The "Static"
    // text of IDC_CONGRATULATION is replaced by NameEntryProc with the buffer's text.
    DialogTemplate entry = Dialog(IDD_NAME_ENTRY, "Siegerehrung", 277, 71, kModalDialog);
    entry.items = {
        Item(IDC_CONGRATULATION, "static", "Static", 13, 13, 182, 9, kLabel),
        Item(IDC_STATIC, "static", "Bitte gib deinen Namen ein", 13, 31, 86, 9, kLabel),
        Item(IDC_NAME_ENTRY, "edit", kNoText, 105, 30, 155, 10, kEditField),
        Item(IDOK, "button", "OK", 7, 49, 44, 15, kPushButton),
        Item(IDC_NAME_REFUSED, "static", kNoText, 13, 40, 250, 8, kLabel),
    };
    RegisterDialogResource(entry);
}

// The configuration: the driving keys, the pad, full screen, the read-outs'
// outline, smooth frames and their limit, the pause in the background, the
// volume, the language and the ghost.
// A key's button shows the key; clicked, it waits for the next key pressed.
void RegisterConfiguration() {
    DialogTemplate d = Dialog(IDD_CONFIGURATION, "Konfiguration", 310, 314, kModalDialog);
    d.items = {
        Item(IDC_STATIC, "button", "Tastatur", 7, 7, 146, 130, kGroupBox),
        Item(IDC_STATIC, "button", "Gamepad", 158, 7, 145, 130, kGroupBox),
    };
    // N_ marks the texts for translation without translating them. Item translates them when each
    // label is built.
    const char* const keyLabels[] = {N_("Gas"),    N_("Bremse"),        N_("Links"),
                                     N_("Rechts"), N_("Start (Titel)"), N_("Debug-Anzeige")};
    for (int i = 0; i < 6; ++i) {
        // Rows 16 units apart give y = 20, 36 … 100. The last button ends at 114, just above the
        // note at 118. Each label sits 3 units lower, to line up with its 14-unit-high button.
        const short y = static_cast<short>(20 + 16 * i);
        d.items.push_back(Item(IDC_STATIC, "static", keyLabels[i], 15, static_cast<short>(y + 3), 60, 8, kLabel));
        // IDC_KEY_BUTTON[i] pairs with keyLabels[i]. The buttons start without text; the game
        // shows the key on each one.
        d.items.push_back(Item(IDC_KEY_BUTTON[i], "button", kNoText, 78, y, 68, 14, kPushButton));
    }
    d.items.push_back(
        Item(IDC_STATIC, "static", "F1 bis F4, F10, F11, Alt und Esc sind fest vergeben.", 15, 118, 132, 16, kLabel));
    d.items.push_back(Item(IDC_PAD_ENABLED, "button", "Gamepad benutzen", 165, 18, 130, 10, kCheckBox));
    const char* const padLabels[] = {N_("Gas"),     N_("Bremse"), N_("Start (Titel)"),
                                     N_("Beenden"), N_("Hupe"),   N_("Pause")};
    for (int i = 0; i < 6; ++i) {
        // Rows 14 units apart give y = 31 … 101. The last 13-unit button ends at 114, above the
        // pad status line at 118.
        const short y = static_cast<short>(31 + 14 * i);
        d.items.push_back(Item(IDC_STATIC, "static", padLabels[i], 165, static_cast<short>(y + 3), 55, 8, kLabel));
        d.items.push_back(Item(IDC_PAD_BUTTON[i], "button", kNoText, 224, y, 72, 13, kPushButton));
    }
    d.items.push_back(Item(IDC_PAD_STATUS, "static", kNoText, 165, 118, 132, 8, kLabel));
    d.items.push_back(Item(IDC_STATIC, "static",
                           "Gamepad: Lenken mit dem linken Stick oder dem Steuerkreuz, Gas auch mit dem rechten "
                           "Trigger, Bremse mit dem linken.",
                           7, 140, 296, 16, kLabel));
    d.items.push_back(Item(IDC_STATIC, "button", "Anzeige und Ton", 7, 158, 296, 110, kGroupBox));
    d.items.push_back(
        Item(IDC_FULLSCREEN, "button", "Vollbild (auch mit F11 oder Alt+Eingabe)", 15, 170, 200, 10, kCheckBox));
    d.items.push_back(Item(IDC_STATIC, "static", "Anzeigen umrandet:", 15, 184, 70, 8, kLabel));
    // Begins the outline group of three radio buttons.
    d.items.push_back(Item(IDC_OUTLINE_AUTOMATIC, "button", "au\u00dfer in der Startgr\u00f6\u00dfe", 88, 183, 90, 10,
                           kFirstRadioButton));
    d.items.push_back(Item(IDC_OUTLINE_ALWAYS, "button", "immer", 182, 183, 40, 10, kRadioButton));
    d.items.push_back(Item(IDC_OUTLINE_NEVER, "button", "nie", 226, 183, 40, 10, kRadioButton));
    // Frames between the 40 ms ticks; off, one frame a tick.
    d.items.push_back(Item(IDC_SMOOTH_FRAMES, "button", "Fl\u00fcssige Bewegung (Bilder zwischen den Spieltakten)", 15,
                           196, 250, 10, kCheckBox | WS_GROUP));
    d.items.push_back(Item(IDC_STATIC, "static", "Bilder je Sekunde:", 25, 210, 62, 8, kLabel));
    // Only the first and last labels are words marked for translation; the others are numbers.
    const char* const limitLabels[] = {N_("Bildschirm"), "30", "60", "120", "144", N_("unbegrenzt")};
    // Each button ends before the next one begins: 90+48=138<140, 140+22=162<164, 164+22=186<188,
    // 188+26=214<216, 216+26=242<244. The last ends at 244+50=294, inside the group box, whose
    // right edge is at 303.
    const short limitX[] = {90, 140, 164, 188, 216, 244};
    const short limitWidth[] = {48, 22, 22, 26, 26, 50};
    for (int i = 0; i < 6; ++i)
        d.items.push_back(Item(IDC_FRAME_LIMIT_FIRST + i, "button", limitLabels[i], limitX[i], 209,
                               limitWidth[i], 10, i == 0 ? kFirstRadioButton : kRadioButton));
    // WS_GROUP ends the frame-limit radio group.
    d.items.push_back(Item(IDC_PAUSE_IN_BACKGROUND, "button", "Pause, wenn das Fenster in den Hintergrund geht", 15,
                           222, 250, 10, kCheckBox | WS_GROUP));
    d.items.push_back(Item(IDC_STATIC, "static", "Lautst\u00e4rke", 15, 237, 45, 8, kLabel));
    // The volume slider. IDC_VOLUME_TEXT to its right starts empty, for the game to fill.
    d.items.push_back(Item(IDC_VOLUME, "msctls_trackbar32", kNoText, 62, 233, 180, 16, kTrackbar));
    d.items.push_back(Item(IDC_VOLUME_TEXT, "static", kNoText, 248, 237, 40, 8, kLabel));
    d.items.push_back(Item(IDC_STATIC, "static", "Sprache", 15, 253, 45, 8, kLabel));
    // A push button with no text. The game sets the language name on it.
    d.items.push_back(Item(IDC_LANGUAGE, "button", kNoText, 62, 250, 120, 14, kPushButton));
    // WS_GROUP gives the ghost checkbox a group of its own after the language button.
    d.items.push_back(Item(IDC_GHOST, "button", "Geist der besten Runde", 192, 252, 104, 10, kCheckBox | WS_GROUP));
    d.items.push_back(Item(IDC_CONFIG_MESSAGE, "static", kNoText, 7, 272, 296, 16, kLabel));
    d.items.push_back(Item(IDC_DEFAULTS, "button", "Standard", 7, 292, 60, 14, kPushButton));
    d.items.push_back(Item(IDOK, "button", "OK", 187, 292, 55, 14, kDefPushButton));
    d.items.push_back(Item(IDCANCEL, "button", "Abbrechen", 248, 292, 55, 14, kPushButton));
    RegisterDialogResource(d);
}

void RegisterIcon() {
    IconImage icon;
    icon.id = IDI_TARVIK;
    icon.width = 32;
    icon.height = 32;
    // sizeof counts the included table's bytes, so the whole pixel array is copied into rgba.
    icon.rgba.assign(kIcon107Pixels, kIcon107Pixels + sizeof kIcon107Pixels);
    RegisterIconResource(icon);
}

}  // namespace

// Registers each resource in turn. None of them depends on another. The highscore list with race
// buttons is not among them; RegisterHighscoreRaces registers it on demand.
void RegisterGameResources() {
    RegisterMenu();
    RegisterAccelerators();
    RegisterHelpAndInfo();
    RegisterLighting();
    RegisterHighscoreDialogs();
    RegisterConfiguration();
    RegisterIcon();
}

void RegisterHighscoreRaces(const bool (&hasRace)[5]) {
    // A copy of the plain list under its own id. The list registered by RegisterHighscoreDialogs
    // keeps IDD_HIGHSCORE_LIST unchanged.
    DialogTemplate races = HighscoreList();
    races.id = IDD_HIGHSCORE_RACES;
    // Matches the y of the five name fields, so each button stands on its row. At x 269 the
    // 12-unit button clears the time fields, which end at 266, and ends at 281, inside the width
    // of 287.
    const short rowY[5] = {35, 55, 75, 95, 115};
    for (int row = 0; row < 5; ++row)
        if (hasRace[row]) races.items.push_back(Item(IDC_RACE_PLACE[row], "button", ">", 269, rowY[row], 12, 12, kPushButton));
    // ChooseRace calls this before each opening, so the buttons follow the hasRace of that call.
    RegisterDialogResource(races);
}
