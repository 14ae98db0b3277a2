// The pseudo-translation (po/pseudo.py, compiled by the build into
// locale-pseudo/ beside locale/): every line of every text accented, a third
// longer and in brackets. A text the game shows in it without brackets never
// went through the translations; one without its "]" was cut off.
//
// Its code is en_XA, the pseudo-locale of accented English that Android and
// Chrome use: "XA" is a territory code no country will get, so no desktop's
// language is ever taken for it.
#pragma once

#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gfx/credits.h"
#include "language/language.h"
#include "resources/resources.h"

inline constexpr const char* kPseudoLanguage = "en_XA";

inline std::string PseudoCatalogues() { return std::string(TARVIK_BINARY_DIR) + "/locale-pseudo"; }

// The game speaks the pseudo-translation while this lives, its resources
// registered in it; German after, with the environment's LANGUAGE as it was
// (UseLanguage sets it).
class SpeaksPseudo {
public:
    SpeaksPseudo() {
        if (const char* language = std::getenv("LANGUAGE")) language_ = language;
        speaks_ = UseLanguage(kPseudoLanguage, PseudoCatalogues()) == kPseudoLanguage;
        RegisterGameResources();
    }
    ~SpeaksPseudo() {
        UseLanguage(kGerman, std::string(TARVIK_BINARY_DIR) + "/locale");
        if (language_)
            setenv("LANGUAGE", language_->c_str(), 1);
        else
            unsetenv("LANGUAGE");
        RegisterGameResources();
    }
    SpeaksPseudo(const SpeaksPseudo&) = delete;
    SpeaksPseudo& operator=(const SpeaksPseudo&) = delete;

    // False when the build made no pseudo-translation (or gettext cannot read it).
    bool Speaks() const { return speaks_; }

private:
    bool speaks_ = false;
    std::optional<std::string> language_;
};

// The letters of `text` (UTF-8) that stand outside brackets, the `allowed`
// words taken out first; empty when every letter is inside a pair of brackets.
inline std::string LettersOutsideBrackets(std::string text, const std::vector<std::string>& allowed = {}) {
    for (const std::string& word : allowed) {
        if (word.empty()) continue;
        for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at))
            text.replace(at, word.size(), " ");
    }
    std::string outside;
    int depth = 0;
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        unsigned code = lead;
        if (length > 1 && at + length <= text.size()) {
            code = lead & (0x7F >> length);
            for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
        }
        if (code == '[') ++depth;
        if (code == ']' && depth > 0) --depth;
        // Letters: ASCII's, and those of every script from Latin-1's on, but
        // not the punctuation, symbols and signs between them.
        const bool letter = (code < 0x80 && std::isalpha(static_cast<int>(code))) ||
                            (code >= 0xC0 && code != 0xD7 && code != 0xF7 && !(code >= 0x2000 && code <= 0x2BFF) &&
                             !(code >= 0x3000 && code <= 0x303F));
        if (letter && depth == 0) outside += text.substr(at, length);
        at += length;
    }
    return outside;
}

// What may show without brackets in the pseudo-translation, each for its
// reason; anything else without brackets is German no translation reached.
class Unbracketed {
public:
    // `own`: texts of the player's own (a name, a file's place), anywhere in a text.
    explicit Unbracketed(std::vector<std::string> own = {}) : words_(std::move(own)) {
        // The game's name: the window's title, its message boxes' caption and
        // the head of its lines on the terminal, the same in every language
        // (the catalogue has it only inside sentences).
        words_.push_back("Tarvik 3D");
        // The title's extruded words: the game's name again.
        texts_ = {"Tarvik", "3D"};
        // The names the credits greet, which stay as they are in every
        // language (gfx/credits.cpp marks them).
        for (int page = 0; const CreditPage* p = FindCreditPage(page); ++page)
            if (p->secondLine && p->secondLineIsName) texts_.push_back(p->secondLine);
        // A language's name, which stands in its own language in every one.
        for (const std::string& code : LanguagesIn(PseudoCatalogues())) texts_.push_back(LanguageName(code));
    }

    // The letters of `text` (UTF-8) left unbracketed; empty when it may show.
    std::string Of(const std::string& text) const {
        for (const std::string& allowed : texts_)
            if (text == allowed) return "";
        return LettersOutsideBrackets(text, words_);
    }

private:
    std::vector<std::string> words_;  // anywhere in a text
    std::vector<std::string> texts_;  // as whole texts
};
