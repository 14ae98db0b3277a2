/*
 * Holds two optional translation callbacks, one for window texts and one for terminal texts.
 * PortText and PortTerminalText read them without a lock and return the German key when none is
 * set.
 */
#include "platform/port/port_texts.h"

#include <atomic>

namespace {
std::atomic<TextTranslator> windowsTranslator{nullptr};
std::atomic<TextTranslator> terminalTranslator{nullptr};
}  // namespace

// Passing nullptr for either callback switches that side back to the German keys.
void SetPortTranslators(TextTranslator forWindows, TextTranslator forTerminal) {
    windowsTranslator.store(forWindows);
    terminalTranslator.store(forTerminal);
}

// Without a translator the keys are what the port always showed.
const char* PortText(const char* german) {
    if (const TextTranslator translate = windowsTranslator.load()) return translate(german);
    return german;
}

const char* PortTerminalText(const char* german) {
    if (const TextTranslator translate = terminalTranslator.load()) return translate(german);
    return german;
}
