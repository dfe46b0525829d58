// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small text helpers used by the handlers.

#include <cstdint>
#include <string>

// printf-style formatting into a std::string.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// ASCII letters in lower case (file name extensions compared as the user
// may have typed them).
std::string ToLower(std::string text);

// A count with its thousands marked the way the messages write them: 49,171.
std::string GroupedNumber(uint64_t value);

// The usual text-to-integer conversion: leading blanks, an optional sign, the
// digits up to the first other character; no digits give 0. Values beyond
// 32 bits are clamped instead of wrapping unpredictably.
int32_t AtoI(const std::string& text);

// A byte as a message may show it: printable ASCII as itself, anything else
// (NUL, ESC, bytes above 0x7E) as a space, so that no reply byte reaches a
// terminal raw.
char ShownChar(uint8_t byte);

// The board's texts end lines with "\r\n" (some with "\n\r\n"); a terminal
// wants "\n".
std::string ToUnixLines(const std::string& text);

// A text as a terminal may be given it: its line ends as ToUnixLines makes
// them; printable ASCII, tab and whole UTF-8 characters as they are; every
// other byte (ESC, BEL, a lone CR, DEL, C1 controls, bytes of no UTF-8
// character) as \xNN. Names from a card and texts from a file go through it,
// so that none of their bytes can act on the terminal.
std::string TerminalText(const std::string& text);

// A name or path inside a terminal view's line ("Slot # 3  \"NAME\"", a
// device path): as TerminalText, but a line feed, carriage return and tab
// are written "\n", "\r" and "\t", and a quote and a backslash "\"" and
// "\\", so that no name can end its line, forge the next, or close its quotes.
std::string TerminalName(const std::string& text);
