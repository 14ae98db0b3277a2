// The few texts the port itself shows or writes: a message box's button,
// its lines on the terminal. They follow the game's language: the game hands
// in how it translates (German keys, as its own texts); until it does, they
// stay German.
#pragma once

using TextTranslator = const char* (*)(const char* german);

// `forWindows` gives texts in the active code page, `forTerminal` UTF-8.
void SetPortTranslators(TextTranslator forWindows, TextTranslator forTerminal);

// A text for the windows, in the active code page.
const char* PortText(const char* german);

// A line for the terminal, UTF-8.
const char* PortTerminalText(const char* german);
