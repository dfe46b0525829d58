// SPDX-License-Identifier: GPL-3.0-or-later
// Usage errors: the whole chain is checked before start-up, so a bad argument
// anywhere means exit 2, a message naming it, and nothing sent, created or saved.

#include "CliFixture.h"
#include "cli/CommandList.h"

using ::testing::HasSubstr;

namespace {
// One row pairs a command line, split as the shell would split it, with a piece of the message it
// must cause. The piece is matched as a substring, so a row needs only the words that name the bad
// argument and its rule.
struct CUsageCase {
    std::vector<std::string> args;
    const char* says;                        // on stderr
};

// Several rows sit just past a limit or would slip through a careless check. Cut to a byte, 256
// becomes 0 and 0x102 becomes 2, and 4294967297 cut to 32 bits becomes 1: each would then pass its
// range test. $40 is bit 6, outside mask $3F, and $04 is bit 2, which mask $F3 leaves out.
const CUsageCase kUsageCases[] = {
    {{}, "no command given"},
    {{"bogus"}, "unknown command \"bogus\""},
    {{"login", "+", "bogus"}, "unknown command \"bogus\""},
    {{"login", "+"}, "command 2 of the chain is empty"},
    {{"login", "+", "+", "logout"}, "command 2 of the chain is empty"},
    {{"registers", "now"}, "unexpected argument \"now\""},
    {{"--port", "33", "login"}, "--port must be 1..32"},
    {{"--hardware", "4", "login"}, "--hardware must be 0..3"},
    // Checked whole, not after narrowing to a byte or an int.
    {{"--hardware", "256", "login"}, "--hardware must be 0..3"},
    {{"--hardware", "0x102", "login"}, "--hardware must be 0..3"},
    {{"--port", "4294967297", "login"}, "--port must be 1..32"},
    {{"--colour", "login"}, "unknown option --colour"},
    {{"--trace"}, "--trace needs a value"},
    {{"hardware", "4"}, "T must be 0..3, not 4"},
    {{"serial-port", "0"}, "N must be 1..32, not 0"},
    {{"rx", "16384"}, "LENGTH is missing"},
    {{"rx", "16384", "0"}, "LENGTH must be 1..65580, not 0"},
    {{"tx", "16384", "65581"}, "LENGTH must be 1..65580, not 65581"},
    {{"tx", "0", "10", "524300"}, "OFFSET + LENGTH must not pass the end"},
    {{"rx", "0x", "10"}, "ADDRESS: \"0x\" is not a number"},
    {{"rx", "-1", "10"}, "ADDRESS: \"-1\" is not a number"},
    {{"jump", "70000"}, "ADDRESS must be 0..65535, not 70000"},
    {{"jump", "$1OOO"}, "is not a number"},
    {{"update", "7FFE", "1"}, "REG must be 7FFD, 1FFD, 24DF, 34DF or 54DF"},
    {{"update", "7FFD", "$40"}, "within mask $3F"},
    {{"update", "34DF", "$04"}, "within mask $F3"},
    {{"update", "7FFD", "1", "2"}, "DDRMSB belongs to 54DF only"},
    {{"update", "54DF", "1", "64"}, "DDRMSB must be 0..63"},
    {{"thresholds", "10"}, "HIGH is missing"},
    {{"thresholds", "10", "256"}, "HIGH must be 0..255"},
    {{"save-bitmap"}, "FILE is missing"},
    {{"load-image"}, "FILE is missing"},
    {{"snap48"}, "FILE is missing"},
    {{"upload-snap", "a.snap", "b.snap"}, "unexpected argument \"b.snap\""},
    {{"edit-snap", "--7ffd", "1"}, "FILE is missing"},
    {{"edit-snap", "a.snap", "--7ffd"}, "--7ffd needs a value"},
    {{"edit-snap", "a.snap", "--7ffd", "$40"}, "--7ffd must be 0..63"},
    {{"edit-snap", "a.snap", "--flags", "3"}, "interrupt mode"},
    {{"edit-snap", "a.snap", "--1ffd", "1", "--1ffd", "2"}, "--1ffd is given twice"},
    {{"edit-snap", "a.snap", "--pc", "1"}, "unknown option --pc"},
    {{"save-block", "f.bin", "10"}, "ADDRESS and LENGTH go together"},
    {{"load-block", "f.bin", "524000", "307"}, "ADDRESS + LENGTH must not pass the end"},
    {{"dummy-receive", "5"}, "unexpected argument \"5\""},
};
} // namespace

TEST(CliUsage, BadArgumentsStopEverythingBeforeStartUp)
{
    CStartDir dir;
    // One board serves the whole table, so the look at its received bytes after the loop covers
    // each row run before it.
    CSimBoard board(dir);
    ASSERT_TRUE(board.Ready());

    for (const CUsageCase& c : kUsageCases) {
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        // A good command first: it must not run either.
        std::vector<std::string> args = c.args;
        // {"rx", "16384"} runs as login + rx 16384. Rows opening with an option keep it in front
        // of the commands, the empty row must stay empty to earn "no command given", and the login
        // rows count on their positions: another login in front would turn "command 2" into
        // command 3.
        if (!args.empty() && args[0].rfind("--", 0) != 0 && args[0] != "login")
            args.insert(args.begin(), {"login", "+"});
        const CProcessResult r = RunCli(dir, args);
        EXPECT_EQ(r.exitCode, 2) << Shown(r);
        EXPECT_THAT(r.err, HasSubstr(c.says));
        // The complaint belongs on stderr alone; output here would mean that the good command in
        // front had run.
        EXPECT_EQ(r.out, "");
    }
    // No start-up ran: no working directories, no configuration, no byte on the line.
    EXPECT_FALSE(fs::exists(dir.File("Tarvic.cfg")));
    EXPECT_FALSE(fs::exists(dir.File("zx-data")));
    // A board that received nothing gives a single space, because the stream is text with a space
    // around each byte.
    EXPECT_EQ(board.ReceivedStream(), " ");
}

TEST(CliUsage, HelpListsEveryCommandAndExitsZero)
{
    CStartDir dir;
    const CProcessResult r = RunCli(dir, {"--help"});
    EXPECT_EQ(r.exitCode, 0) << Shown(r);
    // The spaces on both sides make the match a whole name: "  fat " is not found in "  fat-set ",
    // so a command missing from the help cannot hide behind a longer one.
    for (const CCommandEntry& entry : CliCommands().All())
        EXPECT_THAT(r.out, HasSubstr(std::string("  ") + entry.name + " "));
    EXPECT_FALSE(fs::exists(dir.File("Tarvic.cfg")));
}

// The number forms the commands accept, checked without running anything.
TEST(CliUsage, NumbersDecimalOrHexWithUnitsWhereAllowed)
{
    struct Row {
        const char* text;
        bool units;
        int64_t value;                       // -1: refused
    };
    // 16K is 16 x 1024 and 2m is 2 x 1048576. A unit goes with decimal digits only, so $1M and
    // 0x10K are refused even where units are allowed. 99999999999999 would fit an int64_t and is
    // refused all the same, so the parser keeps a lower ceiling than its type.
    const Row rows[] = {
        {"0", false, 0},         {"49152", false, 49152},   {"0xC000", false, 49152},
        {"0Xc000", false, 49152}, {"$C000", false, 49152},  {"$c000", false, 49152},
        {"16K", true, 16384},    {"2m", true, 2097152},     {"16K", false, -1},
        {"$1M", true, -1},       {"0x10K", true, -1},       {"", false, -1},
        {"$", false, -1},        {"0x", false, -1},         {"12a", false, -1},
        {"+5", false, -1},       {" 5", false, -1},         {"99999999999999", false, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // No row expects a negative number, which leaves -1 free to mark a refusal.
        if (row.value < 0)
            EXPECT_THROW(ParseNumber(row.text, "N", row.units), CUsageError);
        else
            EXPECT_EQ(ParseNumber(row.text, "N", row.units), row.value);
    }
}
