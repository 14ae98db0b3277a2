// The texts the game puts on screen, noted where they get there: the menus,
// dialogs, message boxes and window title the window back-end draws, the
// read-outs and the extruded words of the title and the credits. The tests of
// the translations read them back to find a text no translation reached.
//
// Off unless turned on, and then a note costs one look at a flag. Turned on
// by NoteShownTexts, or from the start by TARVIK_SHOWN_TEXTS=<file> in the
// environment, which also writes each new text to that file as it comes, one
// a line (a line break in a text as "\n", a backslash as "\\").
#pragma once

#include <string>
#include <vector>

// A text shown now, in the active code page, as the windows get it; empty
// texts are no texts.
void NoteShownText(const char* text);
void NoteShownText(const std::string& text);

// Starts noting, with nothing noted yet, or stops (what was noted stays
// readable).
void NoteShownTexts(bool on);
bool NotingShownTexts();

// Starts noting, and writes each new text to the file at `path` (made anew)
// as it comes, as TARVIK_SHOWN_TEXTS does. False, noting nothing more, when
// the file cannot be written.
bool WriteShownTextsTo(const std::string& path);

// Every text noted, each once, in UTF-8, in the order they first showed.
std::vector<std::string> ShownTexts();
