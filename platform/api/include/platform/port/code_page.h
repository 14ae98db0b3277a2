// The code page of the interface's texts, which the port lets the game
// choose, as a Windows program's manifest can choose UTF-8: Windows-1252
// (the game's own, and its files'), or UTF-8 for a translation in any
// script. Every text crossing the interface after the choice is in it,
// those the game gets back (window and control texts, key names) too.
#pragma once

#include <string>
#include <string_view>

#include "platform/win.h"

constexpr UINT CP_UTF8 = 65001;

// 1252 or CP_UTF8; FALSE, and no change, for any other.
BOOL SetActiveCodePage(UINT codePage);

// UTF-8 text into the active code page ('?' for what Windows-1252 cannot
// hold, where that is the page).
std::string AnsiFromUtf8(std::string_view text);

// Windows-1252 text as UTF-8, whatever the active code page (for files that
// keep UTF-8). Every byte maps to a character; the five bytes the code page
// leaves unassigned become the C1 control characters of the same number, so
// any byte string survives the round trip.
std::string Utf8FromWindows1252(std::string_view text);

// Windows-1252 text (the game's files, the window system's key labels) in
// the active code page.
std::string TextFromWindows1252(std::string_view text);

// Text in the active code page as Windows-1252, for the game's files ('?'
// for what that code page cannot hold): the way back of TextFromWindows1252.
std::string Windows1252FromText(std::string_view text);
