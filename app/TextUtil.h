#pragma once
// Small text helpers used by the handlers.

#include <cstdint>
#include <string>

// printf-style formatting into a std::string.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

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
