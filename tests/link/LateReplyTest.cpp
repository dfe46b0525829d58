// SPDX-License-Identifier: GPL-3.0-or-later
// A board that answers after the wait for its answer has run out: the
// exchange ends done (at once, or after one more try), or failed with its
// true reason, and the line is in step afterwards: the monitor at its
// command level, no log-out byte taken as part of a command.

#include "base/Clock.h"
#include "app/CompanionDlg.h"
#include "card/commands/CardHandlers.h"
#include "firmware/commands/FirmwareSteps.h"
#include "firmware/exchanges/BankExchange.h"
#include "firmware/exchanges/Loader.h"
#include "link/MonitorProtocol.h"
#include "link/exchanges/LateReply.h"
#include "link/commands/LinkHandlers.h"
#include "support/Bench.h"
#include "support/LateRelay.h"
#include "support/ProcessRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <optional>

namespace fs = std::filesystem;

namespace {

enum class Exchange { LogIn, Block, BankFetch, CardSector, LoaderBlock };

struct CLateCase {
    const char* name;
    Exchange exchange;
    int lateMs;                              // past the exchange's own wait
};

// The board (tarvic-sim, its card formatted) behind a relay that holds one
// answer, and the program logged in through the relay.
class CLateBoard {
public:
    CLateBoard(uint8_t trigger, int nth, int holdMs)
    {
        const std::vector<std::string> argv = {TARVIC_SIM,    "--dir",     boardDir.Path(), "--hardware", "1",
                                               "--card",      boardDir.File("card.img"),    "--card-mb",  "300",
                                               "--format-card", "0", "--trace", boardDir.File("trace.txt")};
        const std::optional<std::string> line =
            sim.Start(argv, boardDir.Path()) ? sim.ReadLine(10000) : std::nullopt;
        if (!line || line->rfind("ready", 0) != 0)
            return;
        relay.emplace(boardDir.File("COM1"), trigger, nth, holdMs);
        if (!relay->Ready())
            return;
        fs::create_symlink(relay->SlavePath(), bench.dir.File("COM1"));
        // Lateness is real time: the waits run on the real clock.
        bench.session.SetClocks(SystemClock(), SystemWallClock());
        bench.Start();
        ready = EnsureLoggedIn(bench.session);
        if (ready)
            bench.ui.Clear();
    }
    ~CLateBoard()
    {
        // What the board saw, for a run that went wrong.
        if (::testing::Test::HasFailure()) {
            const Bytes trace = ReadFileBytes(boardDir.File("trace.txt"));
            std::cerr << "--- messages " << ::testing::PrintToString(bench.ui.Messages()) << "\n--- board trace\n"
                      << std::string(trace.begin(), trace.end()) << "\n";
        }
    }

    CTempDir boardDir;
    CChildProcess sim;
    std::optional<CLateRelay> relay;
    CBench bench{1, false};
    bool ready = false;
};

// The exchange's trigger letter, the how-manieth time it is sent alone, and
// how long the exchange itself waits for the answer held.
struct CTrigger {
    uint8_t letter;
    int nth;
    int waitMs;
};

CTrigger TriggerOf(Exchange exchange)
{
    switch (exchange) {
    case Exchange::LogIn: return {Monitor::kLogIn, 2, Monitor::kReplyMs};   // the first logs in the board
    case Exchange::Block: return {Monitor::kSendRam, 1, Monitor::kReplyMs};
    case Exchange::BankFetch: return {kRomChipFirst, 1, Monitor::kReplyMs};   // the request after 'I'
    case Exchange::CardSector: return {Monitor::kCardRead, 1, Monitor::kCardReplyMs};
    case Exchange::LoaderBlock: return {Loader::kHello, 2, Monitor::kReplyMs};   // the first 'U' logs in
    }
    return {0, 0, 0};
}

// Runs the exchange once, as its command does (with its own tries).
bool RunExchange(CLateBoard& board, Exchange exchange)
{
    CCompanionDlg& session = board.bench.session;
    switch (exchange) {
    case Exchange::LogIn:
        if (session.Link().loggedIn && LogOut(session) != Outcome::Done) {
            ADD_FAILURE() << "the monitor was not logged out";
            return false;
        }
        return LogInOut(session) == Outcome::Done && session.Link().loggedIn;
    case Exchange::Block: {
        board.bench.SetTransfer(0x8000, 2048, 0);
        std::string status;
        return SendBlock(session, status, false, Monitor::kSendRam) == BlockRun::Done;
    }
    case Exchange::BankFetch: {
        std::vector<uint8_t> bank(16384);
        return FetchBank(session, Monitor::kRomBankDump, kRomChipFirst, 0, bank.data()).ok();
    }
    case Exchange::CardSector: {
        uint8_t sector[512];
        return ReadCardSector(session, 1, sector).ok();
    }
    case Exchange::LoaderBlock:
        board.bench.SetTransfer(0x4000, 16384, 0);
        if (LeaveMonitorForLoader(session) != Outcome::Done) {
            ADD_FAILURE() << "the monitor was not left";
            return false;
        }
        return FpgaSendBlock(session) == Outcome::Done;
    }
    return false;
}

class LateReply : public ::testing::TestWithParam<CLateCase> {};

}  // namespace

TEST_P(LateReply, EndsDoneOrWithItsTrueReasonAndLeavesTheLineInStep)
{
    const CLateCase c = GetParam();
    const CTrigger trigger = TriggerOf(c.exchange);
    CLateBoard board(trigger.letter, trigger.nth, trigger.waitMs + c.lateMs);
    ASSERT_TRUE(board.ready);

    const bool done = RunExchange(board, c.exchange);
    EXPECT_TRUE(board.relay->Held());
    for (const std::string& message : board.bench.ui.Messages())
        EXPECT_EQ(message.find("Command Not Recognized"), std::string::npos) << message;
    if (!done) {
        // An exchange that is not tried again ends on its true reason: the
        // loader's handshake (the loader has given up by the time a late
        // '*' comes), a bank request's acknowledge past every wait. The next
        // try goes through.
        if (c.exchange == Exchange::LoaderBlock)
            EXPECT_EQ(board.bench.ui.Messages(), std::vector<std::string>{"No Reply from Fpga"});
        else
            // A log-in held past every wait is held over its second try as
            // well: the monitor, given up on both, says it is not logged in.
            ASSERT_TRUE((c.exchange == Exchange::BankFetch || c.exchange == Exchange::LogIn) &&
                        c.lateMs > kLateReplyMs)
                << ::testing::PrintToString(board.bench.ui.Messages());
        board.bench.ui.Clear();
        EXPECT_TRUE(RunExchange(board, c.exchange)) << ::testing::PrintToString(board.bench.ui.Messages());
    }

    // In step: the monitor answers a command of its own at once, and the
    // log-out goes to it, not into a command half received.
    CCompanionDlg& session = board.bench.session;
    if (c.exchange != Exchange::LoaderBlock) {
        uint8_t sector[512];
        EXPECT_TRUE(ReadCardSector(session, 1, sector).ok());
        EXPECT_EQ(LogOut(session), Outcome::Done);
    }
    EXPECT_FALSE(board.relay->LogOutIntoHeader());
}

INSTANTIATE_TEST_SUITE_P(
    BoardAnswersLate, LateReply,
    ::testing::Values(CLateCase{"login_50ms", Exchange::LogIn, 50}, CLateCase{"login_700ms", Exchange::LogIn, 700},
                      CLateCase{"login_2s", Exchange::LogIn, 2000}, CLateCase{"block_50ms", Exchange::Block, 50}, CLateCase{"block_700ms", Exchange::Block, 700},
                      CLateCase{"block_2s", Exchange::Block, 2000},
                      CLateCase{"bank_50ms", Exchange::BankFetch, 50},
                      CLateCase{"bank_700ms", Exchange::BankFetch, 700},
                      CLateCase{"bank_2s", Exchange::BankFetch, 2000},
                      CLateCase{"card_50ms", Exchange::CardSector, 50},
                      CLateCase{"card_2s", Exchange::CardSector, 2000},
                      CLateCase{"loader_50ms", Exchange::LoaderBlock, 50},
                      CLateCase{"loader_700ms", Exchange::LoaderBlock, 700},
                      CLateCase{"loader_2s", Exchange::LoaderBlock, 2000}),
    [](const ::testing::TestParamInfo<CLateCase>& info) { return std::string(info.param.name); });

// A late answer to 'U' is never read as the answer to the log-in sequence:
// with a sequence the board refuses, the log-in fails, however the board's
// '*' to 'U' was delayed.
TEST(LateReply, ALateAnswerToTheLogInIsNotTheSequencesAcknowledge)
{
    CLateBoard board(Monitor::kLogIn, 2, Monitor::kReplyMs + 300);
    ASSERT_TRUE(board.ready);
    CCompanionDlg& session = board.bench.session;
    ASSERT_EQ(LogOut(session), Outcome::Done);
    session.Config().settings.loginSequence = {'N', 'O', 'P', 'E'};

    EXPECT_EQ(LogInOut(session), Outcome::Failed);
    EXPECT_TRUE(board.relay->Held());
    EXPECT_FALSE(session.Link().loggedIn);
}
