/*
 * Reads, writes and merges the game's settings file, an INI text with the sections keyboard,
 * gamepad, display, game, sound and lighting. Keys and pad buttons are stored by name through the
 * tables at the top, which also decide which keys may drive. LoadSettings reads the file through
 * ReadSettingsText and ParseSettings; the parser puts a default in place of each bad value and
 * collects one German problem line for each. SaveSettings reads the file again under a lock and
 * writes what MergeSettingsText returns: the layout FormatSettings gives, keeping file values the
 * game left unchanged and every line the game does not know. PadBindingsOf turns the pad settings
 * into bindings of pad inputs to keys.
 */
#include "app/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "language/language.h"
#include "platform/dinput.h"
#include "platform/win.h"
#include "scores/file_save.h"

namespace {

// Pairs a DirectInput key code with the name the settings file uses for it; the same name in any
// letter case reads back to the code.
struct NamedKey {
    BYTE dik;
    const char* fileName;
};

// The keys that may drive, named by their place on a US keyboard.
constexpr NamedKey kDrivingKeys[] = {
    {DIK_A, "A"}, {DIK_B, "B"}, {DIK_C, "C"}, {DIK_D, "D"}, {DIK_E, "E"}, {DIK_F, "F"}, {DIK_G, "G"},
    {DIK_H, "H"}, {DIK_I, "I"}, {DIK_J, "J"}, {DIK_K, "K"}, {DIK_L, "L"}, {DIK_M, "M"}, {DIK_N, "N"},
    {DIK_O, "O"}, {DIK_P, "P"}, {DIK_Q, "Q"}, {DIK_R, "R"}, {DIK_S, "S"}, {DIK_T, "T"}, {DIK_U, "U"},
    {DIK_V, "V"}, {DIK_W, "W"}, {DIK_X, "X"}, {DIK_Y, "Y"}, {DIK_Z, "Z"},
    {DIK_0, "0"}, {DIK_1, "1"}, {DIK_2, "2"}, {DIK_3, "3"}, {DIK_4, "4"}, {DIK_5, "5"}, {DIK_6, "6"},
    {DIK_7, "7"}, {DIK_8, "8"}, {DIK_9, "9"},
    {DIK_MINUS, "Minus"}, {DIK_EQUALS, "Equals"}, {DIK_LBRACKET, "LeftBracket"}, {DIK_RBRACKET, "RightBracket"},
    {DIK_SEMICOLON, "Semicolon"}, {DIK_APOSTROPHE, "Apostrophe"}, {DIK_GRAVE, "Grave"},
    {DIK_BACKSLASH, "Backslash"}, {DIK_COMMA, "Comma"}, {DIK_PERIOD, "Period"}, {DIK_SLASH, "Slash"},
    {DIK_OEM_102, "Oem102"}, {DIK_BACK, "Backspace"}, {DIK_SPACE, "Space"},
    {DIK_LSHIFT, "LeftShift"}, {DIK_RSHIFT, "RightShift"}, {DIK_LCONTROL, "LeftCtrl"}, {DIK_RCONTROL, "RightCtrl"},
    {DIK_UP, "Up"}, {DIK_DOWN, "Down"}, {DIK_LEFT, "Left"}, {DIK_RIGHT, "Right"},
    {DIK_INSERT, "Insert"}, {DIK_DELETE, "Delete"}, {DIK_HOME, "Home"}, {DIK_END, "End"},
    {DIK_PRIOR, "PageUp"}, {DIK_NEXT, "PageDown"},
    {DIK_NUMPAD0, "Numpad0"}, {DIK_NUMPAD1, "Numpad1"}, {DIK_NUMPAD2, "Numpad2"}, {DIK_NUMPAD3, "Numpad3"},
    {DIK_NUMPAD4, "Numpad4"}, {DIK_NUMPAD5, "Numpad5"}, {DIK_NUMPAD6, "Numpad6"}, {DIK_NUMPAD7, "Numpad7"},
    {DIK_NUMPAD8, "Numpad8"}, {DIK_NUMPAD9, "Numpad9"}, {DIK_MULTIPLY, "NumpadMultiply"},
    {DIK_SUBTRACT, "NumpadMinus"}, {DIK_ADD, "NumpadPlus"}, {DIK_DECIMAL, "NumpadDecimal"},
    {DIK_DIVIDE, "NumpadDivide"}, {DIK_NUMPADENTER, "NumpadEnter"}, {DIK_NUMPADEQUALS, "NumpadEquals"},
    {DIK_NUMPADCOMMA, "NumpadComma"},
    {DIK_F5, "F5"}, {DIK_F6, "F6"}, {DIK_F7, "F7"}, {DIK_F8, "F8"}, {DIK_F9, "F9"},
    {DIK_F12, "F12"}, {DIK_F13, "F13"}, {DIK_F14, "F14"}, {DIK_F15, "F15"},
};

// A key the game keeps for itself: when a driving action names such a key, the action gets its
// default and the problem line quotes `use`, so the player learns what the key does.
struct FixedKey {
    BYTE dik;
    const char* fileName;
    const char* use;  // German, translated where it is shown
};

// Keys the game or its window take as commands, which therefore cannot drive.
constexpr FixedKey kFixedKeys[] = {
    {DIK_ESCAPE, "Escape", N_("Beenden")},
    {DIK_F1, "F1", N_("Neues Spiel")},
    {DIK_F2, "F2", N_("Hupe")},
    {DIK_F3, "F3", N_("Sound")},
    {DIK_F4, "F4", N_("Pause")},
    {DIK_F11, "F11", N_("Vollbild")},
    {DIK_F10, "F10", N_("Men\u00fcleiste")},
    {DIK_RETURN, "Enter", N_("OK in den Dialogen, Vollbild mit Alt")},
    {DIK_TAB, "Tab", N_("Dialoge")},
    {DIK_LMENU, "LeftAlt", N_("Men\u00fcleiste, Vollbild mit Alt+Eingabe")},
    {DIK_RMENU, "RightAlt", N_("Men\u00fcleiste, Vollbild mit Alt+Eingabe")},
};

// Pairs a pad button with its name in the file and the label shown to the player.
struct NamedButton {
    int button;
    const char* fileName;
    const char* label;  // German, translated where it is shown
};

// The "none" row lets the file say an action has no button: PadButtonOfFileName reads it as
// kNoPadButton, while IsAssignablePadButton refuses it.
constexpr NamedButton kPadButtons[] = {
    // TRANSLATORS: the pad's buttons as they are printed on it.
    {PAD_A, "A", N_("A")},
    {PAD_B, "B", N_("B")},
    {PAD_X, "X", N_("X")},
    {PAD_Y, "Y", N_("Y")},
    {PAD_BACK, "Back", N_("Back")},
    {PAD_START, "Start", N_("Start")},
    {PAD_LEFTSHOULDER, "LeftShoulder", N_("LB")},
    {PAD_RIGHTSHOULDER, "RightShoulder", N_("RB")},
    {PAD_LEFTSTICK, "LeftStick", N_("Linker Stick")},
    {PAD_RIGHTSTICK, "RightStick", N_("Rechter Stick")},
    {kNoPadButton, "none", N_("keine")},
};

// Indexed by KeyAction and PadAction; these are the names under [keyboard] and [gamepad], and
// their order is the order FormatSettings writes the lines in. The same word, such as accelerate,
// names different settings in the two sections.
const char* const kKeyActionNames[KEY_ACTION_COUNT] = {"accelerate", "brake", "left", "right", "start", "debug"};
const char* const kPadActionNames[PAD_ACTION_COUNT] = {"accelerate", "brake", "start", "quit", "horn", "pause"};

// Casts each byte to unsigned char before std::tolower, since passing a negative char there is
// undefined.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Strips spaces, tabs, carriage returns, vertical tabs and form feeds at both ends, but not
// newlines, which callers split on first; "  a b \r" gives "a b", and an all-blank text gives "".
std::string Trimmed(const std::string& text) {
    const char* blanks = " \t\r\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The "„...“" the terminal lines quote with.
std::string Quoted(const std::string& text) { return Fill(TrUtf8("\u201e%s\u201c"), text); }

// Accepts English and German words and 1 or 0, in any case; on an unknown word *result is left as
// it was and false is returned, so callers reset the field themselves.
bool ParseBool(const std::string& value, bool* result) {
    const std::string v = Lower(value);
    if (v == "yes" || v == "ja" || v == "true" || v == "on" || v == "1") {
        *result = true;
        return true;
    }
    if (v == "no" || v == "nein" || v == "false" || v == "off" || v == "0") {
        *result = false;
        return true;
    }
    return false;
}

// Only yes and no are written, though ParseBool reads more.
const char* BoolText(bool value) { return value ? "yes" : "no"; }

// std::from_chars takes no "+" sign, no blanks and no trailing text: "50" gives 50, while "50%", "
// 50", "+50", "-5" and "101" are refused and leave *result unchanged.
bool ParseVolume(const std::string& value, int* result) {
    int v = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (error != std::errc() || end != value.data() + value.size() || v < 0 || v > 100) return false;
    *result = v;
    return true;
}

// The same rule as ParseVolume, for a light level of 0 to 255.
bool ParseLevel(const std::string& value, int* result) {
    int v = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (error != std::errc() || end != value.data() + value.size() || v < 0 || v > 255) return false;
    *result = v;
    return true;
}

// Three levels, ambient, diffuse and emission, apart by blanks.
bool ParseReflection(const std::string& value, int (&result)[3]) {
    // Works on a copy so that a bad third number leaves result untouched; "10 20 30" fills all
    // three, while "10 20" runs out of text and "10 20 30 40" has text left over, and both fail.
    int levels[3] = {};
    std::size_t at = 0;
    for (int& level : levels) {
        at = value.find_first_not_of(" \t", at);
        if (at == std::string::npos) return false;
        // find_first_of gives npos for the last number; std::min turns that into the text's end.
        const std::size_t end = std::min(value.find_first_of(" \t", at), value.size());
        if (!ParseLevel(value.substr(at, end - at), &level)) return false;
        at = end;
    }
    if (value.find_first_not_of(" \t", at) != std::string::npos) return false;
    std::copy(std::begin(levels), std::end(levels), std::begin(result));
    return true;
}

std::string ReflectionText(const int (&levels)[3]) {
    return std::to_string(levels[0]) + " " + std::to_string(levels[1]) + " " + std::to_string(levels[2]);
}

// kFrameLimitDisplay and kFrameLimitNone are written as words, any other limit as its number.
std::string FrameLimitText(int limit) {
    if (limit == kFrameLimitDisplay) return "display";
    if (limit == kFrameLimitNone) return "none";
    return std::to_string(limit);
}

// Accepts only the texts FrameLimitText gives for the values of kFrameLimits, compared in lower
// case, so "Display" is read but a number with a leading zero is not.
bool ParseFrameLimit(const std::string& value, int* result) {
    for (int limit : kFrameLimits) {
        if (Lower(value) == FrameLimitText(limit)) {
            *result = limit;
            return true;
        }
    }
    return false;
}

// An empty language means automatic choice and is written "auto".
std::string LanguageText(const std::string& language) { return language.empty() ? "auto" : language; }

// "auto", or a language as the catalogues' folders name them: two or three
// small letters, perhaps a territory ("pt_BR"). Nothing else reaches a path.
bool ParseLanguage(const std::string& value, std::string* result) {
    // Any case of auto clears the language, which LanguageText writes back as "auto".
    if (Lower(value) == "auto") {
        result->clear();
        return true;
    }
    // Without '_' territory is npos and substr takes the whole value as the code; "pt_BR" splits
    // into "pt" and "BR", while "EN", "pt_" and "pt_br" are refused.
    const std::size_t territory = value.find('_');
    const std::string code = value.substr(0, territory);
    auto all = [](const std::string& text, int (*test)(int)) {
        return std::all_of(text.begin(), text.end(), [test](char c) { return test(static_cast<unsigned char>(c)) != 0; });
    };
    if (code.size() < 2 || code.size() > 3 || !all(code, islower)) return false;
    if (territory != std::string::npos) {
        const std::string rest = value.substr(territory + 1);
        if (rest.size() != 2 || !all(rest, isupper)) return false;
    }
    *result = value;
    return true;
}

// Pairs each outline mode with its word in the file; the reading compares the lower-cased value
// with these words.
struct NamedOutline {
    ReadoutOutline outline;
    const char* fileName;
};
constexpr NamedOutline kOutlines[] = {
    {ReadoutOutline::Automatic, "auto"}, {ReadoutOutline::Always, "always"}, {ReadoutOutline::Never, "never"}};

// A mode missing from kOutlines is written as "auto".
const char* OutlineText(ReadoutOutline outline) {
    for (const NamedOutline& o : kOutlines)
        if (o.outline == outline) return o.fileName;
    return "auto";
}

// Compares every pair of actions once; a single shared key makes the result false.
bool KeysDiffer(const KeyBindings& keys) {
    for (int a = 0; a < KEY_ACTION_COUNT; ++a)
        for (int b = a + 1; b < KEY_ACTION_COUNT; ++b)
            if (KeyOf(keys, KeyAction(a)) == KeyOf(keys, KeyAction(b))) return false;
    return true;
}

// Like KeysDiffer, but kNoPadButton may stand on any number of actions, since having no button
// clashes with nothing.
bool ButtonsDiffer(const PadSettings& pad) {
    for (int a = 0; a < PAD_ACTION_COUNT; ++a)
        for (int b = a + 1; b < PAD_ACTION_COUNT; ++b)
            if (pad.buttons[a] != kNoPadButton && pad.buttons[a] == pad.buttons[b]) return false;
    return true;
}

// Files this long are no settings of the game's.
constexpr std::size_t kMaxFileBytes = 64 * 1024;

// Missing is only an open that failed with ENOENT; any other open failure, or a failed read, is
// Unreadable.
enum class SettingsText { Missing, Read, Unreadable, NoFile, TooLarge };

// The text of the settings file at path. Opened without blocking, so that a
// pipe named like the file cannot hang the start.
SettingsText ReadSettingsText(const std::string& path, std::string* text) {
    // O_CLOEXEC keeps the descriptor out of any program this process starts.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? SettingsText::Missing : SettingsText::Unreadable;
    struct stat info {};
    // fstat on the open descriptor checks the very file that was opened; directories, pipes and
    // devices count as NoFile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return SettingsText::NoFile;
    }
    char chunk[4096];
    bool failed = false;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // A read cut short by a signal is tried again; any other error ends the loop, and the
        // result is Unreadable even if some text was read.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        text->append(chunk, static_cast<std::size_t>(n));
        // Stops once the text passes the limit instead of reading on: with 4096-byte chunks, a
        // file of 65537 bytes reads 65536, then one byte more, and is TooLarge, while one of
        // exactly 65536 ends on a read of 0 and is Read.
        if (text->size() > kMaxFileBytes) break;
    }
    ::close(fd);
    if (failed) return SettingsText::Unreadable;
    if (text->size() > kMaxFileBytes) return SettingsText::TooLarge;
    return SettingsText::Read;
}

// One line of a settings text as a save's merge sees it: every section and
// every "name = value" alike, whatever the game knows of them.
struct IniLine {
    std::string text;     // as written, without its line end
    std::string section;  // lower case; "" before the first header
    std::string key;      // a setting's name as written; "" for other lines
    std::string name;     // the same in lower case, as the reading compares it
    // Trimmed; filled only for lines with a name, and may be empty.
    std::string value;
    // Set on any line that begins with '[', even one without a closing ']'.
    bool header = false;
};

// Keeps every line, blank lines and comments too, so that MergedText can rebuild the layout; lines
// without '=' get no name. A last line without a newline is still taken, and a final newline adds
// no empty line.
std::vector<IniLine> IniLines(const std::string& text) {
    std::vector<IniLine> lines;
    std::string section;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        IniLine l;
        l.text = text.substr(at, end - at);
        // Drops the '\r' of a CRLF line end, so such files split the same way.
        if (!l.text.empty() && l.text.back() == '\r') l.text.pop_back();
        at = end + 1;
        const std::string line = Trimmed(l.text);
        if (!line.empty() && line.front() == '[') {
            // A header without ']' keeps the whole lower-cased line, '[' included, as its section,
            // so it never matches a section the game writes.
            section = line.back() == ']' ? Lower(Trimmed(line.substr(1, line.size() - 2))) : Lower(line);
            l.header = true;
        } else if (!line.empty() && line[0] != '#' && line[0] != ';') {
            const std::size_t equals = line.find('=');
            if (equals != std::string::npos) {
                l.key = Trimmed(line.substr(0, equals));
                l.name = Lower(l.key);
                l.value = Trimmed(line.substr(equals + 1));
            }
        }
        // A header line carries the section it opens, any other line the one it stands in.
        l.section = section;
        lines.push_back(std::move(l));
    }
    return lines;
}

using IniName = std::pair<std::string, std::string>;  // section, name

// Whether the game can use value for the setting, as it stands alone.
bool Usable(const IniName& setting, const std::string& value) {
    // Parses a text of just this one setting under its header, starting from defaults like any
    // reading; any problem makes the value unusable. The other settings stay at their defaults
    // here, so a key that another action holds by default is judged unusable, and so is a lone
    // directional or headlight level, since those count only together.
    std::vector<std::string> problems;
    ParseSettings("[" + setting.first + "]\n" + setting.second + " = " + value + "\n", "", &problems);
    return problems.empty();
}

// The text a save writes: this game's settings as FormatSettings lays them
// out, each value as the file holds it now (with takeFile, where the game
// can use it) unless this game changed it from baseline, then every
// setting and section the file holds that this game does not know, as it
// stands there. No baseline makes every value this game's.
std::string MergedText(const GameSettings& settings, const GameSettings* baseline, const std::string& fileText,
                       bool takeFile) {
    // own holds this game's settings in the file's layout; its lines give the order and the known
    // names.
    const std::vector<IniLine> own = IniLines(FormatSettings(settings));
    // before holds the baseline's values, so a setting this game has not changed since can be told
    // apart from one it has.
    std::map<IniName, std::string> before;
    if (baseline)
        for (const IniLine& l : IniLines(FormatSettings(*baseline)))
            if (!l.name.empty()) before[{l.section, l.name}] = l.value;
    std::set<IniName> known;
    std::set<std::string> knownSections;
    // The last non-blank line of each section, so that foreign lines of a known section go after
    // its settings and before the blank line that precedes the next header; section "" is the
    // opening comment block.
    std::map<std::string, std::size_t> lastLineOf;  // where each section of this game's text ends
    for (std::size_t i = 0; i < own.size(); ++i) {
        knownSections.insert(own[i].section);
        if (!own[i].name.empty()) known.insert({own[i].section, own[i].name});
        if (!Trimmed(own[i].text).empty()) lastLineOf[own[i].section] = i;
    }

    std::map<IniName, std::string> onFile;  // the last value of each, as the reading takes it
    std::map<std::string, std::string> foreign;  // lines of what this game does not know, by section
    std::vector<std::string> foreignSections;    // in the file's order, each with its header
    std::map<std::string, std::string> headerOf;
    // Walks the file once: the header of a section this game does not write is kept as first
    // written, later headers of that section add no second entry, and every named line feeds
    // onFile. Comments, blank lines and lines without '=' of the file are not carried over.
    for (const IniLine& l : IniLines(fileText)) {
        if (l.header && !knownSections.count(l.section) && !headerOf.count(l.section)) {
            headerOf[l.section] = Trimmed(l.text);
            foreignSections.push_back(l.section);
        }
        if (l.name.empty()) continue;
        onFile[{l.section, l.name}] = l.value;
        // Every line of an unknown name is kept, duplicates included, while onFile keeps only the
        // last value of each known one.
        if (!known.count({l.section, l.name})) foreign[l.section] += Trimmed(l.text) + "\n";
    }

    std::string text;
    for (std::size_t i = 0; i < own.size(); ++i) {
        const IniLine& l = own[i];
        if (l.name.empty()) {
            text += l.text + "\n";
        } else {
            const IniName setting{l.section, l.name};
            std::string value = l.value;
            const auto file = onFile.find(setting);
            // Takes the file's value only where this game's value still equals the baseline's and
            // the file's value parses: with baseline and game volume 80, a file's volume = 50 is
            // written as 50, but if the game set 60, 60 is written. Without a baseline this game's
            // value always stands.
            if (takeFile && baseline && before[setting] == value && file != onFile.end() &&
                Usable(setting, file->second))
                value = file->second;
            // The name keeps the spelling FormatSettings gave it, whatever case the file used.
            text += l.key + " = " + value + "\n";
        }
        // Appends this section's foreign lines once, after its last non-blank line.
        if (lastLineOf[l.section] == i) text += foreign[l.section];
    }
    // Sections the game does not know follow at the end in the file's order, each after a blank
    // line and its header as first written; a section with no settings still keeps its header.
    for (const std::string& section : foreignSections) text += "\n" + headerOf[section] + "\n" + foreign[section];
    return text;
}

// What a save writes over fileText. Values of the file that together with
// this game's would make the settings unusable (one key for two actions)
// are not taken: this game's stand for all it knows.
std::string MergeSettingsText(const GameSettings& settings, const GameSettings* baseline,
                              const std::string& fileText) {
    const std::string merged = MergedText(settings, baseline, fileText, true);
    // Without a baseline MergedText takes none of the file's values, so there is nothing to
    // compare.
    if (!baseline) return merged;
    // own is the same text with no file values taken, so both texts hold the same foreign lines
    // and their problem counts differ only by what the taken values cause.
    const std::string own = MergedText(settings, baseline, fileText, false);
    std::vector<std::string> mergedProblems, ownProblems;
    ParseSettings(merged, "", &mergedProblems);
    ParseSettings(own, "", &ownProblems);
    // All the file's values are taken or none: if the game moved start to W while the file's
    // accelerate, unchanged here, now reads W, taking it would give one key to two actions and add
    // a problem, so this game's values stand.
    return mergedProblems.size() > ownProblems.size() ? own : merged;
}

}  // namespace

// Returns a reference so callers can set a binding through it; any action not listed, the debug
// action included, maps to keys.debug.
BYTE& KeyOf(KeyBindings& keys, KeyAction action) {
    switch (action) {
        case KEY_ACTION_ACCELERATE: return keys.accelerate;
        case KEY_ACTION_BRAKE: return keys.brake;
        case KEY_ACTION_LEFT: return keys.left;
        case KEY_ACTION_RIGHT: return keys.right;
        case KEY_ACTION_START: return keys.start;
        default: return keys.debug;
    }
}

// Reaches the field through the mutable overload but only reads it, returning the key by value.
BYTE KeyOf(const KeyBindings& keys, KeyAction action) { return KeyOf(const_cast<KeyBindings&>(keys), action); }

// Only keys of kDrivingKeys may drive; the fixed keys have file names but are refused here.
bool IsDrivingKey(BYTE dik) {
    return std::any_of(std::begin(kDrivingKeys), std::end(kDrivingKeys), [dik](const NamedKey& k) { return k.dik == dik; });
}

// Returns the German use untranslated, for the caller to pass through TrUtf8; empty for a key the
// game does not keep.
std::string FixedKeyUse(BYTE dik) {
    for (const FixedKey& k : kFixedKeys)
        if (k.dik == dik) return k.use;
    return "";
}

// Driving keys are searched first, then fixed keys; a code in neither table gives "", which
// FormatSettings would write as an empty value.
std::string KeyFileName(BYTE dik) {
    for (const NamedKey& k : kDrivingKeys)
        if (k.dik == dik) return k.fileName;
    for (const FixedKey& k : kFixedKeys)
        if (k.dik == dik) return k.fileName;
    return "";
}

// Compares in lower case, so "space" and "SPACE" both give DIK_SPACE; fixed keys are found as
// well, so the reading can say a key is taken rather than unknown. 0 means no such name, and
// ParseSettings reads it so.
BYTE KeyOfFileName(const std::string& name) {
    const std::string wanted = Lower(name);
    for (const NamedKey& k : kDrivingKeys)
        if (Lower(k.fileName) == wanted) return k.dik;
    for (const FixedKey& k : kFixedKeys)
        if (Lower(k.fileName) == wanted) return k.dik;
    return 0;
}

// A button not in kPadButtons is written as "none".
std::string PadButtonFileName(int button) {
    for (const NamedButton& b : kPadButtons)
        if (b.button == button) return b.fileName;
    return "none";
}

// Case-insensitive; "none" succeeds and yields kNoPadButton, and *button is left alone when
// nothing matches.
bool PadButtonOfFileName(const std::string& name, int* button) {
    const std::string wanted = Lower(name);
    for (const NamedButton& b : kPadButtons) {
        if (Lower(b.fileName) == wanted) {
            *button = b.button;
            return true;
        }
    }
    return false;
}

// Only real buttons of the table; kNoPadButton is listed there but cannot be assigned.
bool IsAssignablePadButton(int input) {
    return input != kNoPadButton &&
           std::any_of(std::begin(kPadButtons), std::end(kPadButtons), [input](const NamedButton& b) { return b.button == input; });
}

// Returns the German label untranslated, like the table; an unknown button gets the label of
// "none".
std::string PadButtonLabel(int button) {
    for (const NamedButton& b : kPadButtons)
        if (b.button == button) return b.label;
    return N_("keine");
}

// Starts from a default GameSettings and applies the text line by line, so a missing setting keeps
// its default and one given twice takes its last value. Each bad value adds a line to *problems
// when it is given.
GameSettings ParseSettings(const std::string& text, const std::string& where, std::vector<std::string>* problems) {
    GameSettings settings;
    const GameSettings defaults;
    std::string section;
    int lineNumber = 0;
    // The two light levels count only together, as the dialog sets them.
    bool directionalRead = false, headlightRead = false, lightLevelBad = false;
    int lightLine = 0;
    std::string lightText;
    // Captures lineNumber by reference, so each problem names the line being read at the time of
    // the call.
    auto problem = [&](const std::string& what) {
        if (problems) problems->push_back(Fill(TrUtf8("Tarvik 3D: %s, Zeile %s: %s"), where, std::to_string(lineNumber), what));
    };
    std::size_t at = 0;
    // Runs once more with at equal to the text's size, so an empty text or one ending in a newline
    // yields a last empty line, which is skipped.
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = Trimmed(text.substr(at, end - at));
        at = end + 1;
        ++lineNumber;
        // Only '#' or ';' as the first non-blank character marks a comment.
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[') {
            // A header without ']', or of a section the game does not read (an empty "[]" too),
            // sets section "?", and the lines under it are passed over until the next header.
            section = line.back() == ']' ? Lower(Trimmed(line.substr(1, line.size() - 2))) : "?";
            if (section != "keyboard" && section != "gamepad" && section != "display" && section != "game" &&
                section != "sound" && section != "lighting") {
                problem(Fill(TrUtf8("%s ist kein Abschnitt der Einstellungen; er wird \u00fcbergangen."), Quoted(line)));
                section = "?";
            }
            continue;
        }
        const std::size_t equals = line.find('=');
        // Checked before the refused section, so a line without '=' is reported even under a
        // section that was refused.
        if (equals == std::string::npos) {
            problem(Fill(TrUtf8("%s ist keine Einstellung (Name = Wert); die Zeile wird \u00fcbergangen."), Quoted(line)));
            continue;
        }
        if (section == "?") continue;  // told once, at the section
        const std::string name = Lower(Trimmed(line.substr(0, equals)));
        const std::string value = Trimmed(line.substr(equals + 1));
        // Only reports; each caller then sets the field to its default itself.
        auto useDefault = [&](const std::string& why, const std::string& fallback) {
            problem(Fill(TrUtf8("%s: %s; es gilt %s."), Quoted(line), why, Quoted(fallback)));
        };

        bool known = false;
        if (section == "keyboard") {
            for (int a = 0; a < KEY_ACTION_COUNT; ++a) {
                if (name != kKeyActionNames[a]) continue;
                known = true;
                const BYTE fallback = KeyOf(defaults.keys, KeyAction(a));
                const BYTE dik = KeyOfFileName(value);
                // KeyOfFileName gives 0 for a name it does not know; a fixed key such as F1 is
                // known but refused below, quoting its translated use.
                if (dik == 0) {
                    useDefault(Fill(TrUtf8("%s ist keine Taste"), Quoted(value)), KeyFileName(fallback));
                    KeyOf(settings.keys, KeyAction(a)) = fallback;
                } else if (!IsDrivingKey(dik)) {
                    useDefault(Fill(TrUtf8("%s ist fest vergeben (%s)"), Quoted(value), TrUtf8(FixedKeyUse(dik).c_str())),
                               KeyFileName(fallback));
                    KeyOf(settings.keys, KeyAction(a)) = fallback;
                } else {
                    KeyOf(settings.keys, KeyAction(a)) = dik;
                }
            }
        } else if (section == "gamepad") {
            // enabled is checked apart from the action loop, which finds no action of that name.
            if (name == "enabled") {
                known = true;
                // ParseBool leaves the field as it was on a bad word, which may be an earlier
                // line's value; setting the default makes a bad line always mean the default, as
                // for the other yes/no settings below.
                if (!ParseBool(value, &settings.pad.enabled)) {
                    useDefault(TrUtf8("weder yes noch no"), BoolText(defaults.pad.enabled));
                    settings.pad.enabled = defaults.pad.enabled;
                }
            }
            for (int a = 0; a < PAD_ACTION_COUNT; ++a) {
                if (name != kPadActionNames[a]) continue;
                known = true;
                int button = kNoPadButton;
                // "none" is accepted here and leaves the action without a button.
                if (PadButtonOfFileName(value, &button)) {
                    settings.pad.buttons[a] = button;
                } else {
                    useDefault(Fill(TrUtf8("%s ist keine Taste des Gamepads"), Quoted(value)),
                               PadButtonFileName(defaults.pad.buttons[a]));
                    settings.pad.buttons[a] = defaults.pad.buttons[a];
                }
            }
        } else if (section == "display" && name == "fullscreen") {
            known = true;
            if (!ParseBool(value, &settings.fullScreen)) {
                useDefault(TrUtf8("weder yes noch no"), BoolText(defaults.fullScreen));
                settings.fullScreen = defaults.fullScreen;
            }
        } else if (section == "display" && name == "smooth") {
            known = true;
            if (!ParseBool(value, &settings.smoothFrames)) {
                useDefault(TrUtf8("weder yes noch no"), BoolText(defaults.smoothFrames));
                settings.smoothFrames = defaults.smoothFrames;
            }
        } else if (section == "display" && name == "frame_limit") {
            known = true;
            if (!ParseFrameLimit(value, &settings.frameLimit)) {
                useDefault(TrUtf8("weder display noch none noch 30, 60, 120 oder 144"), FrameLimitText(defaults.frameLimit));
                settings.frameLimit = defaults.frameLimit;
            }
        } else if (section == "display" && name == "outline") {
            known = true;
            const std::string wanted = Lower(value);
            const auto found = std::find_if(std::begin(kOutlines), std::end(kOutlines),
                                            [&](const NamedOutline& o) { return wanted == o.fileName; });
            // The value was lower-cased before the search, so "Always" is read.
            if (found != std::end(kOutlines)) {
                settings.outline = found->outline;
            } else {
                useDefault(TrUtf8("weder auto noch always noch never"), OutlineText(defaults.outline));
                settings.outline = defaults.outline;
            }
        } else if (section == "game" && name == "pause_in_background") {
            known = true;
            if (!ParseBool(value, &settings.pauseInBackground)) {
                useDefault(TrUtf8("weder yes noch no"), BoolText(defaults.pauseInBackground));
                settings.pauseInBackground = defaults.pauseInBackground;
            }
        } else if (section == "game" && name == "ghost") {
            known = true;
            if (!ParseBool(value, &settings.ghost)) {
                useDefault(TrUtf8("weder yes noch no"), BoolText(defaults.ghost));
                settings.ghost = defaults.ghost;
            }
        } else if (section == "game" && name == "language") {
            known = true;
            if (!ParseLanguage(value, &settings.language)) {
                useDefault(TrUtf8("weder auto noch ein Sprachk\u00fcrzel (de, en, pt_BR)"), LanguageText(defaults.language));
                settings.language = defaults.language;
            }
        } else if (section == "lighting" && (name == "directional" || name == "headlight")) {
            known = true;
            const bool directional = name == "directional";
            // Each level is read straight into the settings; whether the pair counts is decided
            // after the last line.
            int& level = directional ? settings.lighting.directional : settings.lighting.headlight;
            if (ParseLevel(value, &level)) {
                (directional ? directionalRead : headlightRead) = true;
                // Remembers the last good light line, so a later complaint that only one level was
                // given names that line and not the end of the text.
                lightLine = lineNumber;
                lightText = line;
            } else {
                problem(Fill(TrUtf8("%s: keine ganze Zahl von 0 bis 255; es gelten die Lichter des Spiels."), Quoted(line)));
                // A bad level turns the lights off for the whole file, and no second message about
                // the pair is added.
                lightLevelBad = true;
            }
        } else if (section == "lighting" && (name == "fields" || name == "car")) {
            known = true;
            LightingSettings& lighting = settings.lighting;
            const bool fields = name == "fields";
            bool& set = fields ? lighting.fields : lighting.car;
            // The flag follows each line's success, so a bad last fields or car line switches
            // those values off even after a good one; ParseReflection writes no numbers from a bad
            // line.
            set = ParseReflection(value, fields ? lighting.fieldsReflection : lighting.carReflection);
            if (!set)
                problem(Fill(TrUtf8("%s: nicht drei ganze Zahlen von 0 bis 255; es gelten die Werte der Modelle."),
                             Quoted(line)));
        } else if (section == "sound" && name == "volume") {
            known = true;
            if (!ParseVolume(value, &settings.volume)) {
                useDefault(TrUtf8("keine ganze Zahl von 0 bis 100"), std::to_string(defaults.volume));
                settings.volume = defaults.volume;
            }
        }
        if (!known) {
            problem(section.empty()
                        ? Fill(TrUtf8("%s ist keine Einstellung; die Zeile wird \u00fcbergangen."), Quoted(line))
                        : Fill(TrUtf8("%s ist keine Einstellung im Abschnitt [%s]; die Zeile wird \u00fcbergangen."),
                               Quoted(line), section));
        }
    }
    LightingSettings& lighting = settings.lighting;
    // Lights hold only when both levels were read and none was bad: directional = 200 alone gives
    // lights off, one problem at its line, and the default levels.
    lighting.lights = directionalRead && headlightRead && !lightLevelBad;
    if (directionalRead != headlightRead && !lightLevelBad && problems)
        problems->push_back(Fill(TrUtf8("Tarvik 3D: %s, Zeile %s: %s"), where, std::to_string(lightLine),
                                 Fill(TrUtf8("%s: directional und headlight gelten nur zusammen; es gelten die Lichter "
                                             "des Spiels."),
                                      Quoted(lightText))));
    if (!lighting.lights) {
        lighting.directional = defaults.lighting.directional;
        lighting.headlight = defaults.lighting.headlight;
    }
    // One key for two actions (or one button) cannot be meant: all go back to
    // their defaults, which differ.
    if (!KeysDiffer(settings.keys)) {
        if (problems)
            problems->push_back("Tarvik 3D: " + where +
                                ": eine Taste ist mehreren Aktionen zugewiesen; es gelten die vorgegebenen Tasten.");
        // The whole keyboard goes back to its defaults, not only the clashing actions.
        settings.keys = defaults.keys;
    }
    if (!ButtonsDiffer(settings.pad)) {
        if (problems)
            problems->push_back("Tarvik 3D: " + where +
                                ": eine Taste des Gamepads ist mehreren Aktionen zugewiesen; es gelten die "
                                "vorgegebenen Tasten.");
        // The same holds for the pad: every action gets its default button back.
        std::copy(std::begin(defaults.pad.buttons), std::end(defaults.pad.buttons), settings.pad.buttons);
    }
    return settings;
}

// Writes every setting the game has, with the names and sections the reading uses; the opening
// comment lines fall into section "" for IniLines, where MergedText places foreign lines that
// stand before any header.
std::string FormatSettings(const GameSettings& settings) {
    std::string text =
        "# Tarvik 3D: Einstellungen. Das Spiel schreibt diese Datei, wenn im Dialog\n"
        "# Konfiguration OK gew\u00e4hlt oder mit F11 das Vollbild umgeschaltet wird.\n"
        "# Tasten tragen die Namen ihres Platzes auf einer US-Tastatur (Up, Space, W, Numpad8).\n"
        "\n[keyboard]\n";
    for (int a = 0; a < KEY_ACTION_COUNT; ++a)
        text += std::string(kKeyActionNames[a]) + " = " + KeyFileName(KeyOf(settings.keys, KeyAction(a))) + "\n";
    text += "\n[gamepad]\n";
    text += std::string("enabled = ") + BoolText(settings.pad.enabled) + "\n";
    for (int a = 0; a < PAD_ACTION_COUNT; ++a)
        text += std::string(kPadActionNames[a]) + " = " + PadButtonFileName(settings.pad.buttons[a]) + "\n";
    text += "\n[display]\n";
    text += std::string("fullscreen = ") + BoolText(settings.fullScreen) + "\n";
    text += std::string("outline = ") + OutlineText(settings.outline) + "\n";
    text += std::string("smooth = ") + BoolText(settings.smoothFrames) + "\n";
    text += "frame_limit = " + FrameLimitText(settings.frameLimit) + "\n";
    text += "\n[game]\n";
    text += std::string("pause_in_background = ") + BoolText(settings.pauseInBackground) + "\n";
    text += std::string("ghost = ") + BoolText(settings.ghost) + "\n";
    text += "language = " + LanguageText(settings.language) + "\n";
    text += "\n[sound]\n";
    text += "volume = " + std::to_string(settings.volume) + "\n";
    const LightingSettings& lighting = settings.lighting;
    // [lighting] is written only when something in it is on, and directional and headlight only as
    // a pair, since the reading keeps them only together.
    if (lighting.lights || lighting.fields || lighting.car) {
        text += "\n[lighting]\n";
        if (lighting.lights) {
            text += "directional = " + std::to_string(lighting.directional) + "\n";
            text += "headlight = " + std::to_string(lighting.headlight) + "\n";
        }
        if (lighting.fields) text += "fields = " + ReflectionText(lighting.fieldsReflection) + "\n";
        if (lighting.car) text += "car = " + ReflectionText(lighting.carReflection) + "\n";
    }
    return text;
}

GameSettings LoadSettings(const std::string& path, std::vector<std::string>* problems) {
    // No path, as UserSettingsFile gives when it finds no folder, yields the defaults without a
    // problem.
    if (path.empty()) return GameSettings();
    auto unusable = [&](const std::string& why) {
        if (problems) problems->push_back(Fill(TrUtf8("Tarvik 3D: %s %s; es gelten die Vorgaben."), path, why));
        return GameSettings();
    };
    std::string text;
    switch (ReadSettingsText(path, &text)) {
        // A missing file is not reported; the other failures give one problem and the defaults.
        case SettingsText::Missing: return GameSettings();
        case SettingsText::Unreadable: return unusable(TrUtf8("l\u00e4sst sich nicht lesen"));
        case SettingsText::NoFile: return unusable(TrUtf8("ist keine Datei"));
        case SettingsText::TooLarge: return unusable(TrUtf8("ist zu gro\u00df f\u00fcr Einstellungen"));
        case SettingsText::Read: break;
    }
    return ParseSettings(text, path, problems);
}

bool SaveSettings(const std::string& path, const GameSettings& settings, const GameSettings* baseline) {
    // False for no path or when the folders cannot be made; otherwise the result is ReplaceFile's.
    if (path.empty()) return false;
    if (!MakeFolders(FolderOf(path))) return false;
    std::error_code error;
    // weakly_canonical lets two spellings of one path take the same lock; if it fails, the path as
    // given is locked.
    const std::filesystem::path real = std::filesystem::weakly_canonical(path, error);
    // Held from reading the file to writing it, so that two games' saves never interleave.
    const SaveLock lock(error ? path : real.string());
    std::string fileText;
    // A file that is missing, unreadable, not regular or too large is merged as an empty text, so
    // only this game's settings are written.
    if (ReadSettingsText(path, &fileText) != SettingsText::Read) fileText.clear();
    return ReplaceFile(path, MergeSettingsText(settings, baseline, fileText));
}

std::string UserSettingsFile(const std::string& xdgConfigHome, const std::string& home) {
    namespace fs = std::filesystem;
    // The XDG rules take only absolute paths; a relative one is ignored.
    if (!xdgConfigHome.empty() && xdgConfigHome.front() == '/')
        return (fs::path(xdgConfigHome) / "tarvik3d/settings.ini").lexically_normal().string();
    // With xdgConfigHome "/cfg/" the file is "/cfg/tarvik3d/settings.ini", lexically_normal
    // folding "." and ".." parts; home is used only when xdgConfigHome is empty or relative, and
    // must be absolute too. With neither the result is "", which LoadSettings and SaveSettings
    // treat as no file.
    if (!home.empty() && home.front() == '/')
        return (fs::path(home) / ".config/tarvik3d/settings.ini").lexically_normal().string();
    return "";
}

std::vector<PadBinding> PadBindingsOf(const GameSettings& settings) {
    std::vector<PadBinding> bindings;
    // A disabled pad gives no bindings at all, so even the sticks and triggers do nothing.
    if (!settings.pad.enabled) return bindings;
    const KeyBindings& keys = settings.keys;
    // held fills the key field of PadBinding and pressed the virtual-key field; both skip an input
    // set to kNoPadButton.
    auto held = [&](int input, BYTE key) {
        if (input != kNoPadButton) bindings.push_back(PadBinding{PadInput(input), key, 0});
    };
    auto pressed = [&](int input, UINT key) {
        if (input != kNoPadButton) bindings.push_back(PadBinding{PadInput(input), 0, key});
    };
    // The left stick, d-pad and triggers steer, accelerate and brake whatever the buttons are set
    // to.
    held(PAD_LEFTSTICK_LEFT, keys.left);
    held(PAD_DPAD_LEFT, keys.left);
    held(PAD_LEFTSTICK_RIGHT, keys.right);
    held(PAD_DPAD_RIGHT, keys.right);
    held(PAD_RIGHTTRIGGER, keys.accelerate);
    held(PAD_LEFTTRIGGER, keys.brake);
    const int* buttons = settings.pad.buttons;
    held(buttons[PAD_ACTION_ACCELERATE], keys.accelerate);
    held(buttons[PAD_ACTION_BRAKE], keys.brake);
    held(buttons[PAD_ACTION_START], keys.start);
    pressed(buttons[PAD_ACTION_QUIT], VK_ESCAPE);
    pressed(buttons[PAD_ACTION_HORN], VK_F2);
    pressed(buttons[PAD_ACTION_PAUSE], VK_F4);
    // Start opens the menu bar, as Alt does, unless the player gave it to an
    // action of its own (the window knows when it ends the title instead).
    bool startTaken = false;
    // Only other actions count: with Start on the start action itself, Start both holds the start
    // key and gives kMenuBarPadKey.
    for (int a = 0; a < PAD_ACTION_COUNT; ++a) startTaken |= a != PAD_ACTION_START && buttons[a] == PAD_START;
    if (!startTaken) pressed(PAD_START, kMenuBarPadKey);
    return bindings;
}
