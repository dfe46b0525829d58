// SPDX-License-Identifier: GPL-3.0-or-later
// tarvic-cli against the simulated board: commands chained with '+' share one
// start-up, one log-in and one transfer buffer; the exit status follows the
// first failure.

#include "CliFixture.h"

#include <algorithm>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {
const Bytes kDefaultConfig = B({0x01, 0x00, 0x00, 0x00, 0x00});   // COM1, hardware type 0
}

TEST(CliChain, UpdateThenRegistersShowsTheWrittenValue)
{
    CStartDir dir;
    CSimBoard board(dir, {"--hardware", "1"});
    ASSERT_TRUE(board.Ready());

    const CProcessResult r = RunCli(dir, {"--hardware", "1", "login", "+", "update", "7FFD", "$15",
                                          "+", "registers"});

    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    EXPECT_THAT(r.out, HasSubstr("$7FFD = $15\n"));
    EXPECT_THAT(r.out, HasSubstr("Ram_Bank 5\n"));
    EXPECT_THAT(r.out, HasSubstr("MSB Rom_Bank $ 1\n"));      // ROM A14 is bit 0 of the ROM bank
    EXPECT_THAT(r.out, HasSubstr("0xC000 - 0xFFFF r/w  Ram_Bank 5\n"));
    EXPECT_THAT(board.ReceivedStream(), HasSubstr(" 55 <login> 53 "));
    EXPECT_THAT(board.ReceivedStream(), HasSubstr(" 47 15 "));
    // --hardware holds for this run only; the saved file keeps the configured type.
    EXPECT_EQ(ReadBytes(dir.File("Tarvic.cfg")), kDefaultConfig);
}

TEST(CliChain, SerialPortMovesTheRunToAnotherBoardAndIsSaved)
{
    CStartDir dir;
    CSimBoard board(dir, {"--port", "2"});
    ASSERT_TRUE(board.Ready());

    const CProcessResult r = RunCli(dir, {"ports", "+", "serial-port", "2", "+", "login"});

    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    EXPECT_THAT(r.out, HasSubstr("COM2  -> " + dir.File("COM2") + "\n"));
    EXPECT_THAT(r.out, HasSubstr("Port Opened Successfully.\n"));
    EXPECT_THAT(board.ReceivedStream(), HasSubstr(" 55 <login> 53 "));
    // The dialog ended with OK: the choice outlives the run, unlike --port.
    EXPECT_EQ(ReadBytes(dir.File("Tarvic.cfg")), B({0x02, 0x00, 0x00, 0x00, 0x00}));
}

TEST(CliChain, TxThenRxGivesBackTheSameBytes)
{
    CStartDir dir;
    CSimBoard board(dir);
    ASSERT_TRUE(board.Ready());
    const Bytes pattern = Pattern(6912);
    WriteBytes(dir.File("pattern.bin"), pattern);

    const CProcessResult r =
        RunCli(dir, {"--verbose", "load-block", "pattern.bin", "0", "+", "tx", "32768", "6912", "0",
                     "+", "rx", "0x8000", "6912", "100000", "+", "save-block", "back.bin", "100000",
                     "6912"});

    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    EXPECT_EQ(ReadBytes(dir.File("back.bin")), pattern);
    EXPECT_EQ(r.out, "6912 Bytes read at Address $0.\n");
    EXPECT_THAT(r.err, HasSubstr("Sending 6912 Bytes... [OK]"));
    EXPECT_THAT(r.err, HasSubstr("Receiving 6912 Bytes... [OK]"));
    // 'R' with bank 0, address $8000 and length $1B00, low bytes first; then 'T' with the same header.
    EXPECT_THAT(board.ReceivedStream(), HasSubstr(" 52 00 00 80 00 1B "));
    EXPECT_THAT(board.ReceivedStream(), HasSubstr(" 54 00 00 80 00 1B "));
}

TEST(CliChain, JumpSendsTheAddressAndLeavesTheMonitor)
{
    CStartDir dir;
    CSimBoard board(dir);
    ASSERT_TRUE(board.Ready());

    const CProcessResult r = RunCli(dir, {"jump", "$8000"});

    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    EXPECT_EQ(r.out, "JP Command sent.\n");
    const std::vector<std::string> received = board.Received();
    ASSERT_FALSE(received.empty());
    // The board runs the program now: the shut-down sends no log-out after the jump.
    EXPECT_EQ(received.back(), "4A 00 80");
}

TEST(CliChain, LogOutAtShutDownAndNotTwice)
{
    CStartDir dir;
    CSimBoard board(dir);
    ASSERT_TRUE(board.Ready());

    const CProcessResult in = RunCli(dir, {"login", "+", "login"});
    ASSERT_EQ(in.exitCode, 0) << Shown(in);
    EXPECT_THAT(board.ReceivedStream(), HasSubstr(" <login> 53 1B "));

    const CProcessResult out = RunCli(dir, {"login", "+", "logout", "+", "logout"});
    ASSERT_EQ(out.exitCode, 0) << Shown(out);
    const std::vector<std::string> received = board.Received();
    EXPECT_EQ(std::count(received.begin(), received.end(), "1B"), 2) << board.ReceivedStream();
}

TEST(CliChain, TraceShowsTheBytesButNeverTheLoginSequence)
{
    CStartDir dir;
    // A sequence of its own, read by both ends from the start directory.
    std::ofstream(dir.File("Tarvic.ini")) << "LoginSequence = 12 34 56 78\n";
    CSimBoard board(dir);
    ASSERT_TRUE(board.Ready());

    const CProcessResult r = RunCli(dir, {"--trace", "cli.trace", "login"});

    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    const std::string trace = ReadText(dir.File("cli.trace"));
    EXPECT_THAT(trace, HasSubstr("> 55\n"));
    EXPECT_THAT(trace, HasSubstr("> <login>\n"));
    EXPECT_THAT(trace, HasSubstr("< 2A\n"));
    EXPECT_THAT(trace, HasSubstr("> 1B\n"));
    EXPECT_THAT(trace, Not(HasSubstr("12 34 56 78")));
}

TEST(CliChain, ControlDisabledForTheHardwareIsNotWritten)
{
    CStartDir dir;
    CSimBoard board(dir, {"--hardware", "0"});
    ASSERT_TRUE(board.Ready());

    // "Shdw WR" is disabled on type 0: no user can tick it there.
    const CProcessResult r = RunCli(dir, {"--hardware", "0", "update", "24DF", "$40"});

    EXPECT_EQ(r.exitCode, 1) << Shown(r);
    EXPECT_THAT(r.err, HasSubstr("\"Shdw WR\" is disabled"));
    EXPECT_THAT(board.ReceivedStream(), Not(HasSubstr(" 43 ")));
}

// Without a board every command that needs one fails, and the chain stops there.
struct CNoBoardCase {
    const char* name;
    std::vector<std::string> args;
    const char* shown;                       // on stdout
};

TEST(CliChain, WithoutABoardTheFirstFailureEndsTheRun)
{
    // COM29 leads nowhere in an empty start directory.
    const CNoBoardCase cases[] = {
        {"log-in unanswered", {"--port", "29", "registers", "+", "jump", "0"},
         "No reply from  ZX-Quendoro.\nCOM29 is not open: choose the board's port in Options > "
         "\"Serial Port\".\nUnable to communicate.\n"},
        {"port chosen that cannot open", {"--port", "29", "serial-port", "28", "+", "jump", "0"},
         "Unable to Open Serial Port."},
        {"receive without a log-in", {"--port", "29", "rx", "16384", "6912", "+", "jump", "0"},
         "Unable to communicate.\n"},
    };
    for (const CNoBoardCase& c : cases) {
        SCOPED_TRACE(c.name);
        CStartDir dir;
        const CProcessResult r = RunCli(dir, c.args);
        EXPECT_EQ(r.exitCode, 1) << Shown(r);
        EXPECT_THAT(r.out, HasSubstr(c.shown));
        EXPECT_THAT(r.out, Not(HasSubstr("JP Command sent.")));
    }
}

TEST(CliChain, InterruptFinishesTheExchangeSkipsTheRestAndStillLogsOut)
{
    CStartDir dir;
    CSimBoard board(dir, {"--hardware", "1", "--pace"});
    ASSERT_TRUE(board.Ready());

    CChildProcess cli;
    ASSERT_TRUE(cli.Start({TARVIC_CLI_PATH, "--hardware", "1", "rx", "16384", "49152", "+", "rx", "16384",
                           "49152"},
                          dir.Path()));
    // Interrupted once the first receive is on the line (its header reached the board).
    const std::string header = " 54 00 00 40 00 C0 ";
    for (int waited = 0; board.ReceivedStream().find(header) == std::string::npos && waited < kCliTimeoutMs;
         waited += 10)
        usleep(10 * 1000);
    EXPECT_EQ(cli.Stop(kCliTimeoutMs), 1);

    const std::string stream = board.ReceivedStream();
    const size_t first = stream.find(header);
    ASSERT_NE(first, std::string::npos) << stream;
    EXPECT_EQ(stream.find(header, first + 1), std::string::npos) << "the second receive ran";
    EXPECT_EQ(stream.substr(stream.size() - 4), " 1B ") << stream;   // logged out at the end
    EXPECT_TRUE(fs::exists(dir.File("Tarvic.cfg")));
}

// Ctrl-C during a paced 48K capture: the block on the line is received whole
// (it cannot be stopped halfway), then the command ends cancelled without
// asking for its file; the later command is skipped and the monitor logged out.
TEST(CliChain, CtrlCDuringA48KCaptureEndsCancelledWithoutAFile)
{
    CStartDir dir;
    CSimBoard board(dir, {"--hardware", "1", "--pace"});
    ASSERT_TRUE(board.Ready());

    CChildProcess cli;
    ASSERT_TRUE(cli.Start({TARVIC_CLI_PATH, "--hardware", "1", "snap48", "zx-data/game.snap", "+", "rx",
                           "16384", "6912"},
                          dir.Path()));
    usleep(1500 * 1000);                     // the 49,156-byte reply takes 4.3 s on the line
    EXPECT_EQ(cli.Stop(kCliTimeoutMs, SIGINT), 1);

    EXPECT_FALSE(fs::exists(dir.File("zx-data/game.snap")));
    EXPECT_TRUE(fs::is_empty(dir.File("zx-data"))) << "nothing half-written either";
    const std::string stream = board.ReceivedStream();
    const size_t capture = stream.find(" 54 00 00 40 00 C0 ");
    ASSERT_NE(capture, std::string::npos) << stream;
    EXPECT_EQ(stream.find(" 54 ", capture + 1), std::string::npos) << "a later receive ran: " << stream;
    const std::string last = stream.substr(stream.size() - 4);
    EXPECT_TRUE(last == " 1B " || last == " 1C " || last == " 1D ") << "not logged out: " << stream;
}

