// Key names: GetKeyNameTextA over the DIK_ codes, which are the keys' scan
// codes. Keys that print a character are named by it, in the layout in use
// as the window back-end reports it; the others have German names.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/win_core.h"
#include "platform/core/win_text.h"
#include "platform/dinput.h"

namespace {

// Pairs a DIK_ code with the text used for it. In kNamedKeys the text is UTF-8; in kCharacterKeys
// it is plain ASCII.
struct KeyName {
    BYTE dik;
    const char* name;
};

// Marks a name for the translations' catalogue; the name is UTF-8.
constexpr const char* KeyText(const char* name) { return name; }

// Keys named by function rather than by the character they print. DIK_DECIMAL and DIK_NUMPADCOMMA
// share the same name.
constexpr KeyName kNamedKeys[] = {
    {DIK_ESCAPE, KeyText("Esc")},
    {DIK_BACK, KeyText("R\u00fccktaste")},
    {DIK_TAB, KeyText("Tab")},
    {DIK_RETURN, KeyText("Eingabe")},
    {DIK_LCONTROL, KeyText("Strg links")},
    {DIK_LSHIFT, KeyText("Umschalt links")},
    {DIK_RSHIFT, KeyText("Umschalt rechts")},
    {DIK_MULTIPLY, KeyText("Num *")},
    {DIK_LMENU, KeyText("Alt")},
    {DIK_SPACE, KeyText("Leertaste")},
    {DIK_CAPITAL, KeyText("Feststell")},
    {DIK_F1, KeyText("F1")},
    {DIK_F2, KeyText("F2")},
    {DIK_F3, KeyText("F3")},
    {DIK_F4, KeyText("F4")},
    {DIK_F5, KeyText("F5")},
    {DIK_F6, KeyText("F6")},
    {DIK_F7, KeyText("F7")},
    {DIK_F8, KeyText("F8")},
    {DIK_F9, KeyText("F9")},
    {DIK_F10, KeyText("F10")},
    {DIK_NUMLOCK, KeyText("Num")},
    {DIK_SCROLL, KeyText("Rollen")},
    {DIK_NUMPAD7, KeyText("Num 7")},
    {DIK_NUMPAD8, KeyText("Num 8")},
    {DIK_NUMPAD9, KeyText("Num 9")},
    {DIK_SUBTRACT, KeyText("Num -")},
    {DIK_NUMPAD4, KeyText("Num 4")},
    {DIK_NUMPAD5, KeyText("Num 5")},
    {DIK_NUMPAD6, KeyText("Num 6")},
    {DIK_ADD, KeyText("Num +")},
    {DIK_NUMPAD1, KeyText("Num 1")},
    {DIK_NUMPAD2, KeyText("Num 2")},
    {DIK_NUMPAD3, KeyText("Num 3")},
    {DIK_NUMPAD0, KeyText("Num 0")},
    {DIK_DECIMAL, KeyText("Num Komma")},
    {DIK_F11, KeyText("F11")},
    {DIK_F12, KeyText("F12")},
    {DIK_F13, KeyText("F13")},
    {DIK_F14, KeyText("F14")},
    {DIK_F15, KeyText("F15")},
    {DIK_NUMPADEQUALS, KeyText("Num =")},
    {DIK_NUMPADENTER, KeyText("Num Eingabe")},
    {DIK_RCONTROL, KeyText("Strg rechts")},
    {DIK_NUMPADCOMMA, KeyText("Num Komma")},
    {DIK_DIVIDE, KeyText("Num /")},
    {DIK_SYSRQ, KeyText("Druck")},
    {DIK_RMENU, KeyText("Alt Gr")},
    {DIK_PAUSE, KeyText("Pause")},
    {DIK_HOME, KeyText("Pos1")},
    {DIK_UP, KeyText("Pfeil hoch")},
    {DIK_PRIOR, KeyText("Bild hoch")},
    {DIK_LEFT, KeyText("Pfeil links")},
    {DIK_RIGHT, KeyText("Pfeil rechts")},
    {DIK_END, KeyText("Ende")},
    {DIK_DOWN, KeyText("Pfeil runter")},
    {DIK_NEXT, KeyText("Bild runter")},
    {DIK_INSERT, KeyText("Einfg")},
    {DIK_DELETE, KeyText("Entf")},
    {DIK_LWIN, KeyText("Windows links")},
    {DIK_RWIN, KeyText("Windows rechts")},
    {DIK_APPS, KeyText("Anwendung")},
};

// What the keys of the main block print on a US keyboard, the layout the
// DIK_ codes are named after.
constexpr KeyName kCharacterKeys[] = {
    {DIK_1, "1"}, {DIK_2, "2"}, {DIK_3, "3"}, {DIK_4, "4"}, {DIK_5, "5"}, {DIK_6, "6"}, {DIK_7, "7"},
    {DIK_8, "8"}, {DIK_9, "9"}, {DIK_0, "0"}, {DIK_MINUS, "-"}, {DIK_EQUALS, "="}, {DIK_Q, "Q"},
    {DIK_W, "W"}, {DIK_E, "E"}, {DIK_R, "R"}, {DIK_T, "T"}, {DIK_Y, "Y"}, {DIK_U, "U"}, {DIK_I, "I"},
    {DIK_O, "O"}, {DIK_P, "P"}, {DIK_LBRACKET, "["}, {DIK_RBRACKET, "]"}, {DIK_A, "A"}, {DIK_S, "S"},
    {DIK_D, "D"}, {DIK_F, "F"}, {DIK_G, "G"}, {DIK_H, "H"}, {DIK_J, "J"}, {DIK_K, "K"}, {DIK_L, "L"},
    {DIK_SEMICOLON, ";"}, {DIK_APOSTROPHE, "'"}, {DIK_GRAVE, "`"}, {DIK_BACKSLASH, "\\"}, {DIK_Z, "Z"},
    {DIK_X, "X"}, {DIK_C, "C"}, {DIK_V, "V"}, {DIK_B, "B"}, {DIK_N, "N"}, {DIK_M, "M"}, {DIK_COMMA, ","},
    {DIK_PERIOD, "."}, {DIK_SLASH, "/"}, {DIK_OEM_102, "<"},
};

}  // namespace

// Returns the number of bytes written, not counting the terminating NUL. Names longer than size -
// 1 are cut short.
int GetKeyNameTextA(LONG lParam, LPSTR buffer, int size) {
    // With no buffer or no room, nothing is written and 0 is returned. Every other path leaves a
    // NUL-terminated string, even when no name is found.
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    const auto bits = static_cast<DWORD>(lParam);
    // Bits 16 to 22 of lParam give the scan code, and bit 24 (the extended flag) becomes the
    // code's high bit; bit 23 is dropped. For example, 0x01480000 gives 0x48 | 0x80 = 0xC8, and
    // 0x00480000 gives 0x48.
    const BYTE dik = static_cast<BYTE>(((bits >> 16) & 0x7F) | ((bits >> 24) & 1 ? 0x80 : 0));
    std::string name;
    for (const KeyName& k : kNamedKeys)
        if (k.dik == dik) name = AnsiFromUtf8(k.name);
    // Only keys without a fixed name are looked up by character. A code found in neither table
    // leaves the name empty and returns 0.
    if (name.empty()) {
        for (const KeyName& k : kCharacterKeys) {
            if (k.dik != dik) continue;
            // The back-end's label for the current layout is read as Windows-1252 and converted.
            // An empty label falls back to the US character, so a key never ends up with no name.
            name = TextFromWindows1252(Backend().KeyLabel(dik));
            if (name.empty()) name = k.name;
        }
    }
    const size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}
