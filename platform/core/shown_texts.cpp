/*
 * Records each distinct text shown, converted to UTF-8, in the order it was first seen, and can
 * also append each new text as an escaped line to a file. Noting starts undecided. The first query
 * checks TARVIK_SHOWN_TEXTS once, which may name a file to write. NoteShownTexts and
 * WriteShownTextsTo can switch noting explicitly. The lists and the file are guarded by one mutex;
 * the on/off state is an atomic read without it.
 */
#include "platform/shown_texts.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "platform/core/lasting.h"
#include "platform/core/win_text.h"

namespace {

// The mutex guards all three other members. order and seen always hold the same texts, one for
// order and one for fast duplicate checks.
struct Notes {
    std::mutex lock;
    std::vector<std::string> order;
    std::unordered_set<std::string> seen;
    std::FILE* file = nullptr;  // where new texts are written too, kept open to the end
};

Notes& TheNotes() {
    static Lasting<Notes> notes;
    return *notes;
}

// -1 until the environment was looked at, then 0 (off) or 1 (on).
std::atomic<int> noting{-1};

// Reopening truncates the file and clears both lists, so the file and the list start over
// together. If the file cannot be opened, noting is switched off and false is returned.
bool WriteTo(const std::string& path) {
    Notes& notes = TheNotes();
    std::lock_guard<std::mutex> hold(notes.lock);
    if (notes.file) std::fclose(notes.file);
    notes.file = std::fopen(path.c_str(), "w");
    notes.order.clear();
    notes.seen.clear();
    noting.store(notes.file ? 1 : 0);
    return notes.file != nullptr;
}

// The compare-exchange turns -1 into 0 only if nothing switched noting on. A successful WriteTo
// from the variable therefore stays at 1.
int LookAtEnvironment() {
    static std::once_flag once;
    std::call_once(once, [] {
        const char* path = std::getenv("TARVIK_SHOWN_TEXTS");
        if (path && *path && !WriteTo(path))
            std::fprintf(stderr, "TARVIK_SHOWN_TEXTS: %s cannot be written\n", path);
        int unknown = -1;
        noting.compare_exchange_strong(unknown, 0);
    });
    return noting.load(std::memory_order_relaxed);
}

bool On() {
    const int state = noting.load(std::memory_order_relaxed);
    // Only the undecided state -1 pays for the environment check. After that, each query is a
    // single relaxed load.
    return (state < 0 ? LookAtEnvironment() : state) > 0;
}

// Backslashes are escaped first, so an escaped line break can be told apart from a literal
// backslash. For example, a\b followed by a newline is written as a\\b\n.
void WriteLine(std::FILE* file, const std::string& text) {
    std::string line;
    for (const char c : text) {
        if (c == '\\')
            line += "\\\\";
        else if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else
            line += c;
    }
    line += '\n';
    std::fputs(line.c_str(), file);
    // Each line is flushed at once, so the file holds every text noted so far even if the program
    // stops without closing it.
    std::fflush(file);
}

}  // namespace

void NoteShownText(const char* text) {
    if (!On() || !text || !*text) return;
    // Empty and null texts were refused above. The text is keyed as UTF-8, so the list and file
    // hold it in one encoding whatever the active code page.
    std::string utf8 = Utf8FromAnsi(text);
    Notes& notes = TheNotes();
    std::lock_guard<std::mutex> hold(notes.lock);
    // A text already seen is dropped here. It is neither written nor listed again.
    if (!notes.seen.insert(utf8).second) return;
    if (notes.file) WriteLine(notes.file, utf8);
    notes.order.push_back(std::move(utf8));
}

void NoteShownText(const std::string& text) {
    // On is checked first to skip the c_str call when noting is off. A string with an embedded NUL
    // is noted only up to that NUL.
    if (On()) NoteShownText(text.c_str());
}

void NoteShownTexts(bool on) {
    // Looking at the environment first applies the variable before this call, so this call's
    // setting has the last word.
    LookAtEnvironment();
    Notes& notes = TheNotes();
    std::lock_guard<std::mutex> hold(notes.lock);
    // Switching on clears the lists but leaves any open file to keep receiving new texts.
    // Switching off keeps what was noted.
    if (on) {
        notes.order.clear();
        notes.seen.clear();
    }
    noting.store(on ? 1 : 0);
}

bool NotingShownTexts() { return On(); }

bool WriteShownTextsTo(const std::string& path) {
    LookAtEnvironment();
    return WriteTo(path);
}

std::vector<std::string> ShownTexts() {
    Notes& notes = TheNotes();
    std::lock_guard<std::mutex> hold(notes.lock);
    return notes.order;
}
