// SPDX-License-Identifier: GPL-3.0-or-later
// Texts on their way to a terminal.

#include "base/TextUtil.h"

#include <gtest/gtest.h>

// Names from a card and texts from a file reach the CLI's terminal only as
// text: no byte of theirs may act on it.
TEST(TerminalText, ControlBytesAreShownNeverSent)
{
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"plain text", "Jet Set 1.0 ~", "Jet Set 1.0 ~"},
        {"the board's line ends", "one\r\ntwo\n\r\nthree\n", "one\ntwo\n\nthree\n"},
        {"tab stays", "a\tb", "a\tb"},
        {"escape sequence", "\x1b[2Jx", "\\x1B[2Jx"},
        {"title change with BEL", "\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},
        {"lone CR", "abc\rdef", "abc\\x0Ddef"},
        {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7F"},
        {"UTF-8 characters stay", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"a C1 control as UTF-8", "\xc2\x9b" "31m", "\\xC2\\x9B31m"},
        {"a raw C1 CSI byte", "\x9b" "31m", "\\x9B31m"},
        {"Latin-1 bytes", "Pe\xf1" "a", "Pe\\xF1a"},
        {"a cut UTF-8 character", "x\xe2\x82", "x\\xE2\\x82"},
        {"an overlong slash", "\xc0\xaf", "\\xC0\\xAF"},
        {"a surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TerminalText(c.in), c.out);
    }
}

// A name inside a view's line: whatever its bytes, it stays on its line and
// inside its quotes.
TEST(TerminalName, NoNameEndsItsLineOrItsQuotes)
{
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"plain name", "Jet Set", "Jet Set"},
        {"a forged next line", "A\nSlot # 9  \"x\"", "A\\nSlot # 9  \\\"x\\\""},
        {"CR, CR LF and tab", "a\rb\r\nc\td", "a\\rb\\r\\nc\\td"},
        {"a backslash is not read as an escape", "C:\\n", "C:\\\\n"},
        {"other controls as TerminalText writes them", std::string("\x1b[2J\0", 5), "\\x1B[2J\\x00"},
        {"UTF-8 characters stay", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"stray bytes", "Pe\xf1" "a", "Pe\\xF1a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TerminalName(c.in), c.out);
    }
}
