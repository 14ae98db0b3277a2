// The player's language: which one the game speaks, and its texts in it.
//
// The game's texts are written in German, as UTF-8, and are the keys of the
// translations (gettext, domain "tarvik3d"). In German the windows get them
// in Windows-1252, byte for byte the game's own; in any other language the
// windows take UTF-8 and get the translation, or the German key where a
// text has none.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Marks a text for the catalogue where it is written, without translating
// it there (a table's entry, translated where it is shown).
constexpr const char* N_(const char* german) { return german; }

// A text for the windows, in the language and code page in use. The text
// lives as long as the program.
const char* Tr(const char* german);

// A text for the terminal (--help, messages on stderr): UTF-8 always.
const char* TrUtf8(const char* german);

// A text known only at run time (a key's name, an entry of a table marked
// with N_), in the code page in use: the German key in Windows-1252 or
// UTF-8, as the windows hand it over.
std::string TrAnsi(const std::string& germanInCodePage);

// A translated pattern with its "%s" filled in order ("%%" is one '%'):
// the order of the words is the translation's, the values the caller's.
std::string Fill(const char* pattern, const std::vector<std::string>& values);
template <typename... Values>
std::string Fill(const char* pattern, const Values&... values) {
    return Fill(pattern, std::vector<std::string>{std::string(values)...});
}

inline constexpr const char* kGerman = "de";
inline constexpr const char* kEnglish = "en";

// The language code in use ("de", "en", "fr", ...).
const std::string& LanguageInUse();
bool GermanInUse();

// The languages whose catalogues lie in `folder` (<code>/LC_MESSAGES/
// tarvik3d.mo), German first, then English, then the others by code;
// German is there always, its texts being the keys.
std::vector<std::string> LanguagesIn(const std::string& folder);

// The desktop's language among `available`, from LANGUAGE (a list, taken
// even in the C locale), then the first set of LC_ALL, LC_MESSAGES and
// LANG; English where none of them has a translation.
std::string DesktopLanguage(const std::function<const char*(const char*)>& environment,
                            const std::vector<std::string>& available);

// Speaks `language` ("de", "en", ... or "" for the desktop's) with the
// catalogues in `folder` from now on: the windows' code page follows.
// Returns the language used; asked what it was last asked, it changes
// nothing and looks at nothing.
std::string UseLanguage(const std::string& language, const std::string& folder);

// A language's own name, as its speakers write it ("Deutsch", "English",
// "Fran\u00e7ais"; UTF-8), never translated; the code where the game knows none.
std::string LanguageName(const std::string& code);

// The folder of the catalogues the game uses, as UseLanguage was last given.
const std::string& LanguageFolder();
