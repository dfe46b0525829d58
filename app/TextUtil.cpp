/*
 * Text helpers without shared state: one builds formatted strings, one parses integers, and two
 * turn bytes received from the board into displayable text.
 */
#include "app/TextUtil.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <vector>

std::string Format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    // The measuring pass uses up its argument list, so it gets a copy and `args` stays fresh for
    // the second pass.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out(n > 0 ? n : 0, '\0');
    // The extra byte is the terminator, which lands on the string's own; an empty or failed format
    // returns "".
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
        // Held at 2147483648 on every digit, so long input can't overflow, yet "-2147483648" still
        // converts exactly; without a minus sign it ends as 2147483647.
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
            // A lone '\r' also ends a line: "a\rb" gives "a\nb".
            out += '\n';
            continue;
        }
        out += text[i];
    }
    return out;
}
