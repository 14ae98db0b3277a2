// The game speaks the desktop's language where it has a translation, English
// where it has none, and German, its own, byte for byte as it always did.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "language/language.h"
#include "platform/port/code_page.h"

namespace {

// Every test that loads or lists catalogues uses this folder in the build tree; the expectation
// that a build offers exactly "de" and "en" rests on what it holds.
const std::string kCatalogues = std::string(TARVIK_BINARY_DIR) + "/locale";

// Puts the game back into German when a test ends.
struct SpeaksGermanAfter {
    // The destructor also runs when an ASSERT ends a test early, so a test that switched to
    // English cannot leave the next test speaking it.
    ~SpeaksGermanAfter() { UseLanguage(kGerman, kCatalogues); }
};

}  // namespace

TEST(Language, TheDesktopsLanguageIsTheFirstThatHasATranslationElseEnglish) {
    struct Case {
        const char* label;
        std::map<std::string, std::string> environment;
        const char* expected;
    };
    // The cases show the order: LANGUAGE's colon list is tried first, taking its first available
    // entry; then LC_ALL, LC_MESSAGES and LANG. A name is matched first with its territory (pt_BR)
    // and then without it (de_LU to de), with the encoding and "@" modifier dropped. "C", an unset
    // environment or no match gives English.
    const Case cases[] = {
        {"nothing set", {}, "en"},
        {"the C locale", {{"LANG", "C"}}, "en"},
        {"a German desktop", {{"LANG", "de_DE.UTF-8"}}, "de"},
        {"Swiss German", {{"LANG", "de_CH.UTF-8@euro"}}, "de"},
        {"a language without a translation", {{"LANG", "fr_FR.UTF-8"}}, "en"},
        {"LC_ALL before LANG", {{"LC_ALL", "de_AT"}, {"LANG", "fr_FR"}}, "de"},
        {"LC_MESSAGES before LANG", {{"LC_MESSAGES", "en_GB"}, {"LANG", "de_DE"}}, "en"},
        {"LANGUAGE before the locale, even in C", {{"LANGUAGE", "de"}, {"LANG", "C"}}, "de"},
        {"LANGUAGE's first with a translation", {{"LANGUAGE", "fr:it:de:en"}, {"LANG", "en_US"}}, "de"},
        {"LANGUAGE without any falls to the locale", {{"LANGUAGE", "fr"}, {"LANG", "de_DE"}}, "de"},
        {"a territory's own translation first", {{"LANG", "pt_BR.UTF-8"}}, "pt_BR"},
        {"a territory without its own takes the language's", {{"LANG", "de_LU"}}, "de"},
    };
    // The list is handed in rather than read from disk, so pt_BR can be offered here although the
    // build's folder holds only de and en.
    const std::vector<std::string> available = {"de", "en", "pt_BR"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Stands in for getenv: an unset name gives nullptr, and the returned pointer stays valid
        // while the case's map lives.
        const auto environment = [&](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(DesktopLanguage(environment, available), c.expected);
    }
    // Without English's catalogue there are only the German texts.
    EXPECT_EQ(DesktopLanguage([](const char*) -> const char* { return "fr_FR"; }, {"de"}), "de");
}

TEST(Language, TheCataloguesOfABuildAreFoundBesideIt) {
    // An empty or missing folder still gives German, because the game's own texts need no
    // catalogue.
    EXPECT_EQ(LanguagesIn(kCatalogues), (std::vector<std::string>{"de", "en"}));
    EXPECT_EQ(LanguagesIn(""), std::vector<std::string>{"de"});
    EXPECT_EQ(LanguagesIn("/no/such/folder"), std::vector<std::string>{"de"});
}

TEST(Language, GermanIsTheGamesOwnBytesAndEnglishItsTranslationInUtf8) {
    SpeaksGermanAfter restore;
    // German switches the active code page to 1252, so Tr turns the UTF-8 key into single bytes:
    // "ä" becomes 0xE4.
    ASSERT_EQ(UseLanguage(kGerman, kCatalogues), "de");
    EXPECT_EQ(GetACP(), 1252u);
    const char* volume = Tr("Lautst\u00e4rke");
    EXPECT_STREQ(volume, "Lautst\xe4rke") << "Windows-1252, as the windows always got it";
    EXPECT_STREQ(TrUtf8("Lautst\u00e4rke"), "Lautst\u00e4rke") << "the terminal's stays UTF-8";
    EXPECT_EQ(TrAnsi("Neues Spiel"), "Neues Spiel");

    // English, like any translation, makes UTF-8 the active code page, so Tr's results come back
    // unconverted.
    ASSERT_EQ(UseLanguage(kEnglish, kCatalogues), "en");
    EXPECT_EQ(GetACP(), CP_UTF8);
    EXPECT_STREQ(Tr("Neues Spiel"), "New Game");
    EXPECT_STREQ(Tr("Lautst\u00e4rke"), "Volume");
    EXPECT_STREQ(Tr("&Beenden"), "&Quit");
    EXPECT_EQ(TrAnsi("R\u00fccktaste"), "Backspace") << "a key's name as the platform gives it";
    EXPECT_STREQ(Tr("Kein solcher Text \u00fcberall"), "Kein solcher Text \u00fcberall")
        << "a text without translation stays German, in UTF-8";
    EXPECT_STREQ(Tr(""), "") << "not the catalogue's header";
    // A pointer Tr handed out under German must keep its bytes after the switch, so what Tr
    // returns has to outlive a change of language.
    EXPECT_STREQ(volume, "Lautst\xe4rke") << "what was handed out stays";

}

TEST(Language, AutomaticIsTheDesktopsChoiceWhateverWasChosenBefore) {
    SpeaksGermanAfter restore;
    // The tests run with LANGUAGE=de; where the desktop says English, German
    // is the other choice.
    const std::string desktop = UseLanguage("", kCatalogues);
    // Whichever of German and English the desktop does not pick, so that choosing it really
    // changes the language.
    const std::string other = desktop == kEnglish ? kGerman : kEnglish;
    ASSERT_EQ(UseLanguage(other, kCatalogues), other);
    EXPECT_EQ(UseLanguage("", kCatalogues), desktop) << "not the language chosen before";
    // A language without a catalogue is the desktop's choice instead.
    ASSERT_EQ(UseLanguage(other, kCatalogues), other);
    // "fr" has no catalogue in this build, so the desktop's language is used, and the code page
    // follows it.
    EXPECT_EQ(UseLanguage("fr", kCatalogues), desktop);
    EXPECT_EQ(GetACP(), desktop == kGerman ? 1252u : CP_UTF8);
}

TEST(Language, ALanguageIsNamedInItself) {
    EXPECT_EQ(LanguageName("de"), "Deutsch");
    EXPECT_EQ(LanguageName("en"), "English");
    EXPECT_EQ(LanguageName("fr"), "Fran\u00e7ais");
    EXPECT_EQ(LanguageName("pt_BR"), "Portugu\u00eas (Brasil)");
    // A code with no known name comes back unchanged rather than empty.
    EXPECT_EQ(LanguageName("xq"), "xq") << "a language the game has no name for";
}

TEST(Language, FillPutsTheValuesWhereTheTranslationHasThem) {
    struct Case {
        const char* pattern;
        std::vector<std::string> values;
        const char* expected;
    };
    const Case cases[] = {
        {"Unbekannte Option \"%s\".", {"--x"}, "Unbekannte Option \"--x\"."},
        {"%s (%s)", {"a", "b"}, "a (b)"},
        {"100 %% von %s", {"x"}, "100 % von x"},
        {"%s und %s", {"nur eins"}, "nur eins und "},
        {"ohne", {"zu viel"}, "ohne"},
        {"am Ende %", {}, "am Ende %"},
    };
    // Each %s takes the next value in order and %% gives one %. A missing value leaves nothing
    // ("%s und %s" with one value gives "nur eins und "), extra values are dropped, and a lone %
    // at the end stays.
    for (const Case& c : cases) EXPECT_EQ(Fill(c.pattern, c.values), c.expected) << c.pattern;
    // The variadic overload takes std::string and C strings mixed.
    EXPECT_EQ(Fill("%s/%s", std::string("a"), "b"), "a/b");
}
