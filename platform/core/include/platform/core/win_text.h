// Texts cross the Win32-style interface in its active code page: Windows-1252
// bytes, as the game always spoke, or UTF-8 once a translation needs more
// than that code page holds. SDL and ImGui speak UTF-8. These convert
// between them inside the platform.
#pragma once

#include <string>
#include <string_view>

#include "platform/port/code_page.h"

// Characters the code page lacks, and malformed UTF-8 sequences, become '?'.
std::string Windows1252FromUtf8(std::string_view text);

// Whether a Unicode code point has a Windows-1252 byte (the unassigned C1
// controls count as having one, as above).
bool HasWindows1252Byte(unsigned codePoint);

// Line breaks as Windows message boxes take them: "\r\n" or a lone "\r" become "\n".
std::string UnixLineBreaks(std::string_view text);

// Menu and control labels: a single '&' marks the mnemonic and is dropped;
// "&&" stands for one '&'.
std::string WithoutMnemonic(std::string_view label);

// Text in the active code page as UTF-8 (AnsiFromUtf8, in code_page.h, is
// the way back); in UTF-8 it passes as it is.
std::string Utf8FromAnsi(std::string_view text);
