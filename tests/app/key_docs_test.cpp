// The keys and window texts the docs name, against the game's. The game's
// keys come from the code: accelerator table 103 as the game loads it, the
// keys the window procedure takes itself (WindowKeys), the default driving
// keys (KeyBindings) and what the pad's default buttons do (PadBindingsOf).
// Each must be named in the manual page of each language (KEYS, and GAMEPAD
// for the pad), in the README's key and gamepad tables and, for the
// keyboard, in the keys of --help in each language; and each name there must
// be a key the game has. A manual page quotes the texts of the game's menus
// and dialogs as the game shows them in the page's language.
//
// The docs in German name the keyboard's keys as --help and settings.ini do
// ("Up", "Space"); the docs in English name them as the English game does
// (its key names in the catalogue), and each names the pad's controls in its
// own words.
//
// A key the game gains is found here by itself. What this file holds is only
// how the docs spell a key: a key without a spelling fails with a line saying
// to add one to kKeyCaps, DirectInputKeyName or PadInputName.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/replay_show.h"
#include "app/command_line.h"
#include "app/settings.h"
#include "app/window_keys.h"
#include "language/language.h"
#include "platform/dinput.h"
#include "platform/port/code_page.h"
#include "platform/port/gamepad.h"
#include "platform/port/menu_bar.h"
#include "platform/port/win_resources.h"
#include "platform/win.h"
#include "resources/resource.h"
#include "resources/resources.h"

namespace {

const std::string kCatalogues = std::string(TARVIK_BINARY_DIR) + "/locale";

std::string SourceText(const std::string& relative) {
    std::ifstream in(std::string(TARVIK_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The docs of one language, and how they are written.
struct DocsLanguage {
    const char* code;            // kGerman, kEnglish
    const char* manPage;         // in the source tree
    const char* keysSection;     // the manual page's sections of the keyboard and of the pad
    const char* padSection;
    const char* helpHeading;     // the line of --help above its keys
    const char* openQuote;       // around a window's text in the manual page
    const char* closeQuote;
    bool readme;                 // the README is written in it
};

const DocsLanguage kGermanDocs = {kGerman, "dist/de/tarvik3d.6", "TASTEN", "GAMEPAD", "Tasten:",
                                  "\u201e", "\u201c", false};
const DocsLanguage kEnglishDocs = {kEnglish, "dist/tarvik3d.6", "KEYS", "GAMEPAD", "Keys:",
                                   "\u201c", "\u201d", true};
const DocsLanguage* const kAllDocs[] = {&kGermanDocs, &kEnglishDocs};

// Speaks the docs' language from here on, and German again when done.
struct SpeakingTheDocsLanguage {
    explicit SpeakingTheDocsLanguage(const DocsLanguage& docs) {
        EXPECT_EQ(UseLanguage(docs.code, kCatalogues), docs.code)
            << "no catalogue for " << docs.code << " in " << kCatalogues;
        RegisterGameResources();  // the windows' texts in it
    }
    ~SpeakingTheDocsLanguage() {
        UseLanguage(kGerman, kCatalogues);
        RegisterGameResources();
    }
};

// For the messages: the windows' code page in UTF-8 (German's Windows-1252
// shown as Latin-1, enough for its umlauts).
std::string Readable(const std::string& text) {
    if (GetACP() == CP_UTF8) return text;
    std::string utf8;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

// --- How the docs spell a key ---------------------------------------------

// The name the game gives a key in its windows (the Konfiguration dialog's),
// in the language in use; empty for a key it has no name for.
std::string GameKeyName(BYTE dik) {
    char name[64];
    const LONG lParam = static_cast<LONG>((DWORD(dik & 0x7F) << 16) | ((dik & 0x80) ? (DWORD(1) << 24) : 0));
    if (GetKeyNameTextA(lParam, name, sizeof name) == 0) return "";
    return TrAnsi(name);
}

// A key cap: its virtual key, the DirectInput key of the same cap, and the
// German docs' spelling.
struct KeyCap {
    UINT virtualKey;
    BYTE dik;
    const char* german;
};

constexpr KeyCap kKeyCaps[] = {
    {VK_ESCAPE, DIK_ESCAPE, "Esc"},    {VK_RETURN, DIK_RETURN, "Enter"},  {VK_SPACE, DIK_SPACE, "Space"},
    {VK_TAB, DIK_TAB, "Tab"},          {VK_BACK, DIK_BACK, "Backspace"},  {VK_MENU, DIK_LMENU, "Alt"},
    {VK_UP, DIK_UP, "Up"},             {VK_DOWN, DIK_DOWN, "Down"},       {VK_LEFT, DIK_LEFT, "Left"},
    {VK_RIGHT, DIK_RIGHT, "Right"},    {VK_INSERT, DIK_INSERT, "Insert"}, {VK_DELETE, DIK_DELETE, "Delete"},
    {VK_HOME, DIK_HOME, "Home"},       {VK_END, DIK_END, "End"},          {VK_PRIOR, DIK_PRIOR, "PageUp"},
    {VK_NEXT, DIK_NEXT, "PageDown"},   {VK_PAUSE, DIK_PAUSE, "Pause"},
};

// The DirectInput key of function key F`number`, or 0.
BYTE FunctionKeyDik(unsigned number) {
    if (number >= 1 && number <= 10) return static_cast<BYTE>(DIK_F1 + number - 1);
    if (number == 11) return DIK_F11;
    if (number == 12) return DIK_F12;
    if (number >= 13 && number <= 15) return static_cast<BYTE>(DIK_F13 + number - 13);
    return 0;
}

std::string VirtualKeyName(UINT key, const DocsLanguage& docs) {
    const bool german = docs.code == std::string(kGerman);
    if (key >= VK_F1 && key < VK_F1 + 24) {
        const unsigned number = key - VK_F1 + 1;
        if (german) return "F" + std::to_string(number);
        const BYTE dik = FunctionKeyDik(number);
        return dik ? GameKeyName(dik) : "";
    }
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, static_cast<char>(key));
    for (const KeyCap& cap : kKeyCaps)
        if (cap.virtualKey == key) return german ? cap.german : GameKeyName(cap.dik);
    return "";
}

std::string WithModifiers(BYTE modifiers, const std::string& name) {
    if (name.empty()) return "";
    return std::string(modifiers & FCONTROL ? "Ctrl+" : "") + (modifiers & FSHIFT ? "Shift+" : "") +
           (modifiers & FALT ? "Alt+" : "") + name;
}

// In German the settings file's names ("Up", "Space", "F12"), which --help
// uses too, but for Esc; in English the game's own.
std::string DirectInputKeyName(BYTE dik, const DocsLanguage& docs) {
    if (docs.code != std::string(kGerman)) return GameKeyName(dik);
    const std::string name = KeyFileName(dik);
    return name == "Escape" ? "Esc" : name;
}

std::string PadInputName(PadInput input, const DocsLanguage& docs) {
    const bool german = docs.code == std::string(kGerman);
    switch (input) {
        case PAD_A: return "A";
        case PAD_B: return "B";
        case PAD_X: return "X";
        case PAD_Y: return "Y";
        case PAD_BACK: return "Back";
        case PAD_START: return "Start";
        case PAD_LEFTSHOULDER: return "LB";
        case PAD_RIGHTSHOULDER: return "RB";
        case PAD_DPAD_UP:
        case PAD_DPAD_DOWN:
        case PAD_DPAD_LEFT:
        case PAD_DPAD_RIGHT: return german ? "Steuerkreuz" : "d-pad";
        case PAD_LEFTSTICK_LEFT:
        case PAD_LEFTSTICK_RIGHT:
        case PAD_LEFTSTICK_UP:
        case PAD_LEFTSTICK_DOWN: return german ? "linker Stick" : "left stick";
        case PAD_LEFTTRIGGER: return german ? "linker Trigger" : "left trigger";
        case PAD_RIGHTTRIGGER: return german ? "rechter Trigger" : "right trigger";
        default: return "";
    }
}

// --- The game's keys, from the code --------------------------------------

struct GameKey {
    std::string name;    // as the docs spell it; empty when the docs have no spelling yet
    std::string source;  // where the code has it, for the messages
};

struct GameKeys {
    std::vector<GameKey> keyboard;
    std::vector<GameKey> pad;
};

std::string Hex(unsigned value) {
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

// The keys, spelled as the docs of `docs`'s language spell them; in that
// language (SpeakingTheDocsLanguage).
GameKeys KeysOfTheCode(const DocsLanguage& docs) {
    GameKeys keys;
    const HACCEL table = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_ACCELERATORS));
    EXPECT_NE(table, nullptr) << "accelerator table 103 does not load";
    std::vector<ACCEL> entries(static_cast<std::size_t>(CopyAcceleratorTableA(table, nullptr, 0)));
    CopyAcceleratorTableA(table, entries.data(), static_cast<int>(entries.size()));
    EXPECT_FALSE(entries.empty()) << "accelerator table 103 is empty";
    for (const ACCEL& entry : entries) {
        keys.keyboard.push_back({WithModifiers(entry.fVirt, VirtualKeyName(entry.key, docs)),
                                 "accelerator table 103 (virtual key " + Hex(entry.key) + ", command " +
                                     std::to_string(entry.cmd) + ")"});
    }
    for (const WindowKey& key : WindowKeys()) {
        keys.keyboard.push_back({WithModifiers(key.modifiers, VirtualKeyName(key.virtualKey, docs)),
                                 "WindowKeys (virtual key " + Hex(key.virtualKey) + ", command " +
                                     std::to_string(key.command) + ")"});
    }
    for (const MenuBarKey& key : MenuBarKeys()) {
        keys.keyboard.push_back({VirtualKeyName(key.virtualKey, docs),
                                 "MenuBarKeys (virtual key " + Hex(key.virtualKey) + ")"});
    }
    for (const ReplaySpeedKey& key : kReplaySpeedKeys)
        keys.keyboard.push_back({VirtualKeyName(key.virtualKey, docs),
                                 "kReplaySpeedKeys (virtual key " + Hex(key.virtualKey) + ")"});
    const KeyBindings defaults;
    for (int action = 0; action < KEY_ACTION_COUNT; ++action) {
        const BYTE dik = KeyOf(defaults, KeyAction(action));
        keys.keyboard.push_back({DirectInputKeyName(dik, docs),
                                 "KeyBindings (driving key " + std::to_string(action) + ", DIK " + Hex(dik) + ")"});
    }
    for (const PadBinding& binding : PadBindingsOf(GameSettings{})) {
        const std::string feeds = binding.heldKey ? DirectInputKeyName(binding.heldKey, docs)
                                                  : VirtualKeyName(binding.pressedKey, docs);
        keys.pad.push_back({PadInputName(binding.input, docs),
                            "PadBindingsOf the defaults (pad input " + std::to_string(binding.input) + ", as " + feeds +
                                ")"});
    }
    for (const PadNavInput& nav : PadNavigation()) {
        keys.pad.push_back({PadInputName(nav.input, docs), "PadNavigation (pad input " + std::to_string(nav.input) +
                                                               ", move " + std::to_string(static_cast<int>(nav.nav)) +
                                                               ")"});
    }
    return keys;
}

// --- The game's window texts, from the resources -------------------------

// A text of the game's windows the manual page must quote.
struct NeededText {
    std::string what;                 // for the messages
    std::vector<std::string> forms;   // any of them will do
};

struct WindowTexts {
    std::set<std::string> known;      // in the windows' code page
    std::vector<NeededText> needed;
};

// What a page may quote of a window text: the text without its mnemonic's
// "&" and a closing ":", and without a remark in brackets at its end
// ("Smooth motion" of "Smooth motion (frames between the game's ticks)").
std::vector<std::string> QuotableForms(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    if (!text.empty() && text.back() == ':') text.pop_back();
    if (text.empty()) return {};  // a separator, a control whose text the game sets
    std::vector<std::string> forms = {text};
    const std::size_t remark = text.find(" (");
    if (remark != std::string::npos && text.back() == ')') forms.push_back(text.substr(0, remark));
    return forms;
}

void AddMenuTexts(const std::vector<MenuItemTemplate>& items, WindowTexts* texts) {
    for (const MenuItemTemplate& item : items) {
        for (const std::string& form : QuotableForms(item.text)) texts->known.insert(form);
        AddMenuTexts(item.items, texts);
    }
}

// The texts of the menu and the dialogs, as registered in the language in
// use, and those the manual page cannot do without: the menu items it sends
// the player to, with their menus, and the choices of the Konfiguration
// dialog it tells of.
WindowTexts WindowTextsOfTheGame() {
    WindowTexts texts;
    const MenuTemplate* menu = FindMenuResource(IDR_MENU);
    EXPECT_NE(menu, nullptr) << "menu 109 is not registered";
    if (!menu) return texts;
    AddMenuTexts(menu->items, &texts);
    for (const int id : {IDD_HELP, IDD_INFO, IDD_LIGHTING, IDD_HIGHSCORE_LIST, IDD_NAME_ENTRY, IDD_CONFIGURATION}) {
        const DialogTemplate* dialog = FindDialogResource(id);
        EXPECT_NE(dialog, nullptr) << "dialog " << id << " is not registered";
        if (!dialog) continue;
        for (const std::string& form : QuotableForms(dialog->caption)) texts.known.insert(form);
        for (const DialogItemTemplate& item : dialog->items)
            for (const std::string& form : QuotableForms(item.text)) texts.known.insert(form);
    }

    for (const int command : {IDM_NEW_GAME, IDM_CONFIGURATION, IDM_LIGHTING}) {
        bool found = false;
        for (const MenuItemTemplate& popup : menu->items) {
            for (const MenuItemTemplate& item : popup.items) {
                if (item.id != static_cast<UINT>(command)) continue;
                found = true;
                texts.needed.push_back({"the menu item of command " + std::to_string(command), QuotableForms(item.text)});
                texts.needed.push_back({"the menu of command " + std::to_string(command), QuotableForms(popup.text)});
            }
        }
        EXPECT_TRUE(found) << "no menu item sends command " << command;
    }
    const DialogTemplate* configuration = FindDialogResource(IDD_CONFIGURATION);
    if (!configuration) return texts;
    texts.needed.push_back({"the caption of dialog " + std::to_string(IDD_CONFIGURATION),
                            QuotableForms(configuration->caption)});
    for (const int control : {IDC_SMOOTH_FRAMES, IDC_PAD_ENABLED}) {
        const auto item = std::find_if(configuration->items.begin(), configuration->items.end(),
                                       [&](const DialogItemTemplate& i) { return i.id == control; });
        EXPECT_NE(item, configuration->items.end()) << "dialog 153 has no control " << control;
        if (item != configuration->items.end())
            texts.needed.push_back({"control " + std::to_string(control) + " of dialog 153", QuotableForms(item->text)});
    }
    return texts;
}

// --- What the docs name -----------------------------------------------------

// A list of keys as the docs write them: "Up / Down", "F11, Alt+Enter",
// "right trigger or A".
std::vector<std::string> SplitKeys(std::string text) {
    std::vector<std::string> names;
    for (const char* separator : {" / ", ", ", " or "}) {
        std::size_t at = 0;
        while ((at = text.find(separator, at)) != std::string::npos) text.replace(at, std::string(separator).size(), "\n");
    }
    std::istringstream lines(text);
    std::string name;
    while (std::getline(lines, name)) {
        const std::size_t first = name.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        names.push_back(name.substr(first, name.find_last_not_of(' ') - first + 1));
    }
    return names;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

void EraseAll(std::string* text, const std::string& what, const std::string& with = "") {
    std::size_t at = 0;
    while ((at = text->find(what, at)) != std::string::npos) {
        text->replace(at, what.size(), with);
        at += with.size();
    }
}

// The tags of a section of the manual page (the line after each .TP), with
// the font macros and escapes taken off.
std::vector<std::string> ManPageKeys(const std::string& page, const std::string& section) {
    std::vector<std::string> names;
    const std::vector<std::string> lines = Lines(page);
    bool inside = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(".SH ", 0) == 0) {
            std::string title = lines[i].substr(4);
            title.erase(std::remove(title.begin(), title.end(), '"'), title.end());
            inside = title == section;
            continue;
        }
        if (!inside || lines[i] != ".TP" || i + 1 == lines.size()) continue;
        std::string tag = lines[i + 1];
        if (tag.rfind('.', 0) == 0) tag = tag.substr(std::min(tag.find(' '), tag.size()));
        for (const char* escape : {"\\fB", "\\fI", "\\fR", "\\fP", "\""}) EraseAll(&tag, escape);
        EraseAll(&tag, "\\-", "-");
        for (const std::string& name : SplitKeys(tag)) names.push_back(name);
    }
    return names;
}

// The texts the manual page quotes, in UTF-8 as written: its lines joined,
// the quotes' escapes as the characters they make, the font escapes taken
// off.
std::vector<std::string> ManPageQuotes(std::string page, const DocsLanguage& docs) {
    EraseAll(&page, "\n", " ");
    EraseAll(&page, "\\(lq", "\u201c");
    EraseAll(&page, "\\(rq", "\u201d");
    EraseAll(&page, "\\(Bq", "\u201e");
    for (const char* escape : {"\\fB", "\\fI", "\\fR", "\\fP", "\\&"}) EraseAll(&page, escape);
    EraseAll(&page, "\\ ", " ");
    EraseAll(&page, "\\-", "-");
    std::vector<std::string> quotes;
    const std::string open = docs.openQuote, close = docs.closeQuote;
    for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at)) {
        const std::size_t end = page.find(close, at + open.size());
        if (end == std::string::npos) break;
        std::string quote = page.substr(at + open.size(), end - at - open.size());
        std::string single;
        for (const char c : quote)
            if (c != ' ' || single.empty() || single.back() != ' ') single += c;
        quotes.push_back(single);
        at = end + close.size();
    }
    return quotes;
}

// The first column of the Markdown table whose first heading starts with
// `heading`.
std::vector<std::string> MarkdownTableKeys(const std::string& markdown, const std::string& heading) {
    std::vector<std::string> names;
    bool inTable = false, inside = false;
    for (const std::string& line : Lines(markdown)) {
        if (line.rfind('|', 0) != 0) {
            inTable = inside = false;
            continue;
        }
        const std::string first = line.substr(1, line.find('|', 1) - 1);
        if (!inTable) {
            inTable = true;
            inside = first.rfind(" " + heading, 0) == 0;
            continue;
        }
        if (!inside) continue;
        if (first.find_first_not_of("-: ") == std::string::npos) continue;  // the rule under the heading
        for (const std::string& name : SplitKeys(first)) names.push_back(name);
    }
    return names;
}

// The keys of --help under `heading` ("Tasten:"): each line "  KEYS  what
// they do".
std::vector<std::string> HelpKeys(const std::string& help, const std::string& heading) {
    std::vector<std::string> names;
    bool inside = false;
    for (const std::string& line : Lines(help)) {
        if (line == heading) {
            inside = true;
            continue;
        }
        if (!inside) continue;
        if (line.rfind("  ", 0) != 0) break;
        const std::size_t gap = line.find("  ", 2);
        for (const std::string& name : SplitKeys(line.substr(2, gap == std::string::npos ? gap : gap - 2)))
            names.push_back(name);
    }
    return names;
}

// --- The check --------------------------------------------------------------

struct Docs {
    std::string manPage, readme, help;  // the README only for its language
};

// The docs of a language; in that language (SpeakingTheDocsLanguage).
Docs TheDocs(const DocsLanguage& language) {
    return {SourceText(language.manPage), language.readme ? SourceText("README.md") : "", UsageText()};
}

// One line for each key a list lacks and for each name in it that is no key
// of the game's, and for each window text the manual page lacks or quotes
// wrongly; none when docs and code agree.
std::vector<std::string> Disagreements(const Docs& docs, const GameKeys& keys, const WindowTexts& texts,
                                       const DocsLanguage& language) {
    struct KeyList {
        std::string where;
        std::vector<std::string> names;
        const std::vector<GameKey>* keys;
    };
    std::vector<KeyList> lists = {
        {std::string("the manual page's ") + language.keysSection, ManPageKeys(docs.manPage, language.keysSection),
         &keys.keyboard},
        {std::string("the manual page's ") + language.padSection, ManPageKeys(docs.manPage, language.padSection),
         &keys.pad},
        {std::string("the keys of --help (\"") + language.helpHeading + "\" in UsageText)",
         HelpKeys(docs.help, language.helpHeading), &keys.keyboard},
    };
    if (language.readme) {
        lists.push_back({"the README's key table", MarkdownTableKeys(docs.readme, "Key"), &keys.keyboard});
        lists.push_back({"the README's gamepad table", MarkdownTableKeys(docs.readme, "Gamepad"), &keys.pad});
    }
    std::vector<std::string> problems;
    for (const std::vector<GameKey>* kind : {&keys.keyboard, &keys.pad})
        for (const GameKey& key : *kind)
            if (key.name.empty())
                problems.push_back("the key of " + key.source + " has no name in this test: give it the docs' spelling");
    for (const KeyList& list : lists) {
        if (list.names.empty()) {
            problems.push_back(list.where + " names no keys (is it there, in its usual form?)");
            continue;
        }
        const std::set<std::string> named(list.names.begin(), list.names.end());
        std::set<std::string> known, told;
        for (const GameKey& key : *list.keys) {
            if (key.name.empty()) continue;
            known.insert(key.name);
            if (!named.count(key.name) && told.insert(key.name).second)
                problems.push_back(list.where + " lacks " + key.name + " (" + key.source + ")");
        }
        for (const std::string& name : list.names)
            if (!known.count(name)) problems.push_back(list.where + " names " + name + ", which the game does not have");
    }

    std::set<std::string> quoted;
    for (const std::string& quote : ManPageQuotes(docs.manPage, language)) {
        const std::string windows = AnsiFromUtf8(quote);
        quoted.insert(windows);
        if (!texts.known.count(windows))
            problems.push_back("the manual page quotes " + std::string(language.openQuote) + quote +
                               language.closeQuote + ", which no window of the game shows in " + language.code);
    }
    for (const NeededText& needed : texts.needed) {
        if (needed.forms.empty()) {
            problems.push_back(needed.what + " has no text");
        } else if (std::none_of(needed.forms.begin(), needed.forms.end(),
                                [&](const std::string& form) { return quoted.count(form) != 0; })) {
            problems.push_back("the manual page does not quote " + std::string(language.openQuote) +
                               Readable(needed.forms.back()) + language.closeQuote + " (" + needed.what + ")");
        }
    }
    return problems;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "  " + line + "\n";
    return text;
}

TEST(KeyDocs, TheManualPageTheReadmeAndHelpNameEveryKeyOfTheGameAndNoOther) {
    for (const DocsLanguage* language : kAllDocs) {
        SCOPED_TRACE(std::string("the docs in ") + language->code + ", " + language->manPage);
        const SpeakingTheDocsLanguage speaking(*language);
        const GameKeys keys = KeysOfTheCode(*language);
        const WindowTexts texts = WindowTextsOfTheGame();
        // What the code gives is the game's: a reader that found nothing would
        // pass any docs.
        ASSERT_GE(keys.keyboard.size(), 12u);
        ASSERT_GE(keys.pad.size(), 6u);
        ASSERT_GE(texts.known.size(), 30u);
        ASSERT_GE(texts.needed.size(), 9u);
        const std::vector<std::string> problems = Disagreements(TheDocs(*language), keys, texts, *language);
        EXPECT_TRUE(problems.empty()) << "The docs and the code disagree:\n" << Joined(problems);
    }
}

// The check itself, on the docs changed in one place each: it names what is
// missing or too much, and only that.
TEST(KeyDocs, AChangedDocIsFoundAndNamed) {
    struct Case {
        const char* what;
        const DocsLanguage* language;
        std::string Docs::*doc;
        const char* from;
        const char* to;
        bool everywhere;      // every `from`, not only the first
        const char* problem;  // the one expected
    };
    const Case cases[] = {
        {"F4 gone from the English page", &kEnglishDocs, &Docs::manPage, ".TP\n.B F4\n", ".PP\n", false,
         "the manual page's KEYS lacks F4"},
        {"F4 gone from the German page", &kGermanDocs, &Docs::manPage, ".TP\n.B F4\n", ".PP\n", false,
         "the manual page's TASTEN lacks F4"},
        {"Alt+Enter gone from the English page", &kEnglishDocs, &Docs::manPage, ".B F11, Alt+Enter\n", ".B F11\n",
         false, "the manual page's KEYS lacks Alt+Enter"},
        {"Alt+Enter gone from the German page", &kGermanDocs, &Docs::manPage, ".B F11, Alt+Enter\n", ".B F11\n",
         false, "the manual page's TASTEN lacks Alt+Enter"},
        {"the pad's Y gone from the English page", &kEnglishDocs, &Docs::manPage, ".TP\n.B Y\n", ".PP\n", false,
         "the manual page's GAMEPAD lacks Y"},
        {"the pad's Y gone from the German page", &kGermanDocs, &Docs::manPage, ".TP\n.B Y\n", ".PP\n", false,
         "the manual page's GAMEPAD lacks Y"},
        {"the d-pad renamed in the German page", &kGermanDocs, &Docs::manPage, "Steuerkreuz", "Kreuz", true,
         "the manual page's GAMEPAD lacks Steuerkreuz"},
        {"the English word in the German page", &kGermanDocs, &Docs::manPage, ".B linker Stick, Steuerkreuz\n",
         ".B left stick, Steuerkreuz\n", false,
         "the manual page's GAMEPAD names left stick, which the game does not have"},
        {"a key the game lacks in the English page", &kEnglishDocs, &Docs::manPage, ".B F2\n", ".B F2, F9\n", false,
         "the manual page's KEYS names F9, which the game does not have"},
        {"a key the game lacks in the German page", &kGermanDocs, &Docs::manPage, ".B F2\n", ".B F2, F9\n", false,
         "the manual page's TASTEN names F9, which the game does not have"},
        {"Esc gone from the README", &kEnglishDocs, &Docs::readme, "| Esc |", "| Escape |", true,
         "the README's key table lacks Esc"},
        {"the d-pad gone from the README", &kEnglishDocs, &Docs::readme, "| left stick or d-pad |", "| left stick |",
         false, "the README's gamepad table lacks d-pad"},
        {"F12 gone from the German --help", &kGermanDocs, &Docs::help, "  F12  ", "  F13  ", false,
         "the keys of --help (\"Tasten:\" in UsageText) lacks F12"},
        {"F12 gone from the English --help", &kEnglishDocs, &Docs::help, "  F12  ", "  F13  ", false,
         "the keys of --help (\"Keys:\" in UsageText) lacks F12"},
        {"a German menu in the English page", &kEnglishDocs, &Docs::manPage, "\\(lqSettings\\(rq",
         "\\(lqEinstellungen\\(rq", false,
         "the manual page quotes \u201cEinstellungen\u201d, which no window of the game shows in en"},
        {"an English dialog in the German page", &kGermanDocs, &Docs::manPage, "\u201eKonfiguration\u201c",
         "\u201eConfiguration\u201c", false,
         "the manual page quotes \u201eConfiguration\u201c, which no window of the game shows in de"},
        {"a choice misspelt in the German page", &kGermanDocs, &Docs::manPage, "\u201eFl\u00fcssige Bewegung\u201c",
         "\u201eFluessige Bewegung\u201c", false,
         "the manual page quotes \u201eFluessige Bewegung\u201c, which no window of the game shows in de"},
        {"the Lighting dialog no longer quoted in the English page", &kEnglishDocs, &Docs::manPage,
         "\\(lqLighting\\(rq", "Lighting", true,
         "the manual page does not quote \u201cLighting\u201d (the menu item of command 32782)"},
        {"the gamepad's switch no longer quoted in the German page", &kGermanDocs, &Docs::manPage,
         "\u201eGamepad benutzen\u201c", "Gamepad benutzen", true,
         "the manual page does not quote \u201eGamepad benutzen\u201c (control 1070 of dialog 153)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SpeakingTheDocsLanguage speaking(*c.language);
        const GameKeys keys = KeysOfTheCode(*c.language);
        const WindowTexts texts = WindowTextsOfTheGame();
        Docs docs = TheDocs(*c.language);
        std::string& doc = docs.*c.doc;
        const std::size_t at = doc.find(c.from);
        ASSERT_NE(at, std::string::npos) << "the docs no longer hold \"" << c.from << "\"";
        if (c.everywhere)
            EraseAll(&doc, c.from, c.to);
        else
            doc.replace(at, std::string(c.from).size(), c.to);
        const std::vector<std::string> problems = Disagreements(docs, keys, texts, *c.language);
        const bool named = std::any_of(problems.begin(), problems.end(),
                                       [&](const std::string& p) { return p.rfind(c.problem, 0) == 0; });
        EXPECT_TRUE(named) << "expected \"" << c.problem << "\", got:\n" << Joined(problems);
    }
    // A section that is gone is said to be gone, not passed.
    for (const DocsLanguage* language : kAllDocs) {
        SCOPED_TRACE(language->manPage);
        const SpeakingTheDocsLanguage speaking(*language);
        Docs docs = TheDocs(*language);
        const std::string section = std::string(".SH ") + language->padSection + "\n";
        ASSERT_NE(docs.manPage.find(section), std::string::npos);
        docs.manPage.replace(docs.manPage.find(section), section.size(), ".SH PAD\n");
        const std::vector<std::string> problems =
            Disagreements(docs, KeysOfTheCode(*language), WindowTextsOfTheGame(), *language);
        EXPECT_NE(std::find(problems.begin(), problems.end(),
                            std::string("the manual page's ") + language->padSection +
                                " names no keys (is it there, in its usual form?)"),
                  problems.end())
            << Joined(problems);
    }
}

}  // namespace
