// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/TextUtil.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <vector>

// Text helpers that keep no state: building strings, reading numbers, and making text fit to show.
// TerminalName first spells out line breaks, quotes and backslashes, then passes the result
// through TerminalText, which copies printable ASCII and the characters Utf8Length accepts and
// writes other bytes as hex through Format. Bytes are tested as unsigned and against fixed ranges,
// so UTF-8 text passes through the case and line-end helpers unharmed.
std::string Format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    // This pass only measures. It uses up the copy, because a va_list cannot be walked twice;
    // `args` is left for the pass that writes. A negative result, an encoding error, gives an
    // empty string.
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        std::vsnprintf(out.data(), n + 1, fmt, args);
    va_end(args);
    return out;
}

int32_t AtoI(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Held at 2147483648, one above INT32_MAX, so that a long run of digits cannot overflow
        // and "-2147483648" still comes out exact. Without a minus sign the check after the loop
        // lowers it to INT32_MAX.
        if (value > INT32_MAX + 1LL)
            value = INT32_MAX + 1LL;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    return static_cast<int32_t>(value);
}

char ShownChar(uint8_t byte)
{
    return byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : ' ';
}

namespace {

// The length of the UTF-8 character at `at` (2..4), or 0 when the bytes there
// are none, an overlong form, a surrogate or a C1 control (U+0080..U+009F).
size_t Utf8Length(const std::string& text, size_t at)
{
    // Reads 0 past the end, which is no continuation byte, so a character cut short by the end of
    // the text is refused without a length check.
    const auto byte = [&](size_t i) { return i < text.size() ? static_cast<uint8_t>(text[i]) : 0; };
    const auto follows = [&](size_t i) { return (byte(i) & 0xC0) == 0x80; };
    const uint8_t lead = byte(at);
    // C2 85 is a C1 control and gives 0; C3 A9 gives 2. Leads C0 and C1 could only begin overlong
    // forms.
    if (lead >= 0xC2 && lead <= 0xDF)
        return follows(at + 1) && !(lead == 0xC2 && byte(at + 1) < 0xA0) ? 2 : 0;
    // The second byte decides the special cases: E0 80 would be overlong, ED A0 begins a
    // surrogate.
    if (lead >= 0xE0 && lead <= 0xEF) {
        const uint8_t second = byte(at + 1);
        if (!follows(at + 1) || !follows(at + 2) || (lead == 0xE0 && second < 0xA0) ||
            (lead == 0xED && second >= 0xA0))
            return 0;
        return 3;
    }
    // F0 80 would be overlong, and F4 90 lies beyond U+10FFFF, the last code point.
    if (lead >= 0xF0 && lead <= 0xF4) {
        const uint8_t second = byte(at + 1);
        if (!follows(at + 1) || !follows(at + 2) || !follows(at + 3) || (lead == 0xF0 && second < 0x90) ||
            (lead == 0xF4 && second >= 0x90))
            return 0;
        return 4;
    }
    return 0;
}

}  // namespace

std::string TerminalText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c == '\r' && ((i + 1 < text.size() && text[i + 1] == '\n') || (i > 0 && text[i - 1] == '\n'))) {
            ++i;                             // "\r\n" and "\n\r" end a line as "\n" does
            continue;
        }
        if (c == '\n' || c == '\t' || (c >= 0x20 && c <= 0x7E)) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (const size_t n = Utf8Length(text, i)) {
            out.append(text, i, n);
            i += n;
            continue;
        }
        // Only one byte is consumed, so reading resumes at the very next one and a valid character
        // after a stray byte is kept. ESC becomes "\x1B", a lone '\r' "\x0D".
        out += Format("\\x%02X", c);
        ++i;
    }
    return out;
}

std::string TerminalName(const std::string& text)
{
    // Escaping comes before TerminalText, which would drop the '\r' of "\r\n" and let '\n' and
    // '\t' through. Doubling the backslash keeps one in the name distinct from an escape added
    // here.
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\n': escaped += "\\n"; break;
        case '\r': escaped += "\\r"; break;
        case '\t': escaped += "\\t"; break;
        case '"': escaped += "\\\""; break;
        case '\\': escaped += "\\\\"; break;
        default: escaped += c;
        }
    }
    // No line break is left: TerminalText writes every other control byte as \xNN.
    return TerminalText(escaped);
}

std::string ToUnixLines(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n')
                continue;                    // "\r\n" -> "\n"
            if (i > 0 && text[i - 1] == '\n')
                continue;                    // "\n\r" -> "\n"
            // A '\r' with no '\n' on either side is a line end of its own, so "a\rb" becomes two
            // lines.
            out += '\n';
            continue;
        }
        out += text[i];
    }
    return out;
}

std::string ToLower(std::string text)
{
    // ASCII letters only, whatever the locale.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

std::string GroupedNumber(uint64_t value)
{
    std::string digits = std::to_string(value);
    // Working from the right keeps the positions still to come valid: 1234567 becomes "1234,567"
    // at 4, then "1,234,567" at 1. Stopping at 0 keeps 123 free of a leading comma.
    for (int at = int(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(size_t(at), ",");
    return digits;
}
