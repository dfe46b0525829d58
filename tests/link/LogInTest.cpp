// SPDX-License-Identifier: GPL-3.0-or-later
// Logging in and out, the acknowledge check and resynchronising.

#include "support/Bench.h"
#include "link/commands/LinkHandlers.h"

#include <gtest/gtest.h>

namespace {
const Bytes kRegs6 = B({0x07, 0x00, 0x00, 0x00, 0x00, '*'});
}

// One log-in as the board sees it: 'U' and its answer, then (unless the
// monitor said it is at command level) the sequence and its answer.
struct LogInAttempt {
    Bytes answerToU;                         // empty: silent
    bool sendsSequence;
    Bytes answerToSequence;
    // A '*' to the sequence after a silent 'U' may be the late answer to 'U':
    // a filler asks the monitor whether it is logged in.
    bool probed = false;
    Bytes answerToProbe = {};
};

struct LogInCase {
    const char* name;
    std::vector<LogInAttempt> attempts;
    bool loggedIn;
    std::vector<std::string> boxes;
};

TEST(LogIn, AnswersOfTheMonitor)
{
    const LogInCase cases[] = {
        {"acknowledged twice", {{B("*"), true, B("*")}}, true, {}},
        {"already at command level", {{B("?"), false, {}}}, true, {}},
        // Nothing to 'U' may be a 'U' the board missed: one more log-in.
        {"silent board: two log-ins", {{{}, true, {}}, {{}, true, {}}}, false, {"No reply from  ZX-Quendoro."}},
        {"'U' swallowed once: the second log-in is made", {{{}, true, {}}, {B("*"), true, B("*")}}, true, {}},
        {"'U' swallowed, the sequence answered '!': the second log-in is made",
         {{{}, true, B("!")}, {B("*"), true, B("*")}}, true, {}},
        {"the '*' to 'U' lost: the sequence logs in", {{{}, true, B("*"), true, B("?")}}, true, {}},
        {"the '*' to 'U' late, the sequence acknowledged behind it", {{{}, true, B("**"), true, B("?")}}, true, {}},
        // The monitor had given the log-in up by the time the sequence came:
        // its late '*' to 'U' is no log-in.
        {"the '*' to 'U' late, the sequence too late", {{{}, true, B("*"), true, B("!")}, {B("*"), true, B("!")}},
         false, {"Out of Sync: $21  [!]  was received."}},
        {"the '*' to 'U' late, the sequence refused behind it",
         {{{}, true, B("*!"), true, B("!")}, {B("*"), true, B("!")}}, false, {"Out of Sync: $21  [!]  was received."}},
        {"wrong answer to the sequence: no second log-in", {{B("*"), true, B("X")}}, false,
         {"Out of Sync: $58  [X]  was received."}},
        {"unknown answer to the sequence", {{B("*"), true, B("?")}}, false,
         {"Out of Sync: $3f  [?]  was received.\r\n(Unrecognized Command)"}},
        // A byte a terminal would act on is shown as a space, never raw.
        {"NUL to the sequence", {{B("*"), true, B({0x00})}}, false, {"Out of Sync: $0  [ ]  was received."}},
        {"ESC to the sequence", {{B("*"), true, B({0x1B})}}, false, {"Out of Sync: $1b  [ ]  was received."}},
        {"0xE5 to the sequence", {{B("*"), true, B({0xE5})}}, false, {"Out of Sync: $e5  [ ]  was received."}},
    };
    for (const LogInCase& c : cases) {
        SCOPED_TRACE(c.name);
        CBench bench;
        for (const LogInAttempt& a : c.attempts) {
            bench.board.Expect(B("U"), a.answerToU);
            if (a.sendsSequence)
                bench.board.ExpectSecret(bench.LoginSequence(), a.answerToSequence);
            if (a.probed)
                bench.board.Expect(B({0}), a.answerToProbe);
        }
        if (c.loggedIn)
            bench.board.Expect(B("S"), kRegs6);
        bench.Start();
        EXPECT_EQ(LogInOut(bench.session), c.loggedIn ? Outcome::Done : Outcome::Failed);
        EXPECT_EQ(bench.session.Link().loggedIn, c.loggedIn);
        EXPECT_EQ(bench.session.Controls().logInButton, c.loggedIn ? "Log OUT" : "Log IN");
        EXPECT_EQ(bench.ui.Headlines(), c.boxes);
        EXPECT_EQ(bench.board.Unmet(), "");
        if (c.loggedIn) {
            EXPECT_EQ(bench.session.Link().regs.ramBank, 7);   // the panel shows the board's state
        }
    }
}

TEST(LogIn, ResyncFirstThenAlreadyLoggedIn)
{
    CBench bench;
    bench.board.Expect(B("U"), B("#")).Expect(B({0}), B("?")).Expect(B("S"), kRegs6);
    bench.Start();
    EXPECT_EQ(LogInOut(bench.session), Outcome::Done);
    EXPECT_TRUE(bench.session.Link().loggedIn);
    EXPECT_EQ(bench.board.Unmet(), "");
}

TEST(LogIn, StaleByteFromAnEarlierExchangeIsNoAnswer)
{
    CBench bench;
    for (int attempt = 0; attempt < 2; ++attempt)
        bench.board.Expect(B("U")).ExpectSecret(bench.LoginSequence());
    bench.Start();
    bench.session.Link().port.m_rxBuffer[0] = '?';    // left over; nothing new arrives
    EXPECT_FALSE(EnsureLoggedIn(bench.session));
    EXPECT_EQ(bench.ui.Headlines(),
              (std::vector<std::string>{"No reply from  ZX-Quendoro.", "Unable to communicate."}));
    EXPECT_EQ(bench.board.Unmet(), "");
}

TEST(LogIn, LogOutCarriesTheInterruptModeOnce)
{
    CBench bench;
    bench.board.Expect(B({0x1D}), B("*")).Expect(B("U"), B("*")).ExpectSecret(bench.LoginSequence(), B("*"))
        .Expect(B("S"), kRegs6).Expect(B({0x1B}), B("*"));
    bench.Start();
    bench.LogInQuietly();
    bench.session.Link().logoutMode = 2;
    EXPECT_EQ(LogInOut(bench.session), Outcome::Done);                    // out with 0x1D
    EXPECT_EQ(bench.session.Link().logoutMode, 0);
    EXPECT_FALSE(bench.session.Link().loggedIn);
    EXPECT_EQ(bench.session.Controls().logInButton, "Log IN");
    EXPECT_EQ(LogInOut(bench.session), Outcome::Done);                    // in
    EXPECT_EQ(LogInOut(bench.session), Outcome::Done);                    // out with 0x1B
    EXPECT_EQ(bench.board.Unmet(), "");
    EXPECT_TRUE(bench.ui.Messages().empty());
}

TEST(LogIn, SilentLogOutStillLogsOut)
{
    CBench bench;
    bench.board.Expect(B({0x1B}));
    bench.Start();
    bench.LogInQuietly();
    EXPECT_EQ(LogInOut(bench.session), Outcome::Failed);
    EXPECT_FALSE(bench.session.Link().loggedIn);
    EXPECT_EQ(bench.ui.Headlines(), std::vector<std::string>{"No reply from  ZX-Quendoro."});
}

// "No reply" says on a line of its own what to check, from what the port knows.
TEST(LogIn, NoReplyNamesWhatToCheck)
{
    CBench bench;
    for (int attempt = 0; attempt < 2; ++attempt)
        bench.board.Expect(B("U")).ExpectSecret(bench.LoginSequence());
    bench.Start();
    EXPECT_EQ(LogInOut(bench.session), Outcome::Failed);
    ASSERT_EQ(bench.ui.Messages().size(), 1u);
    EXPECT_EQ(bench.ui.Messages()[0], "No reply from  ZX-Quendoro.\nCheck that the board is on and connected to COM1 (" +
                                          bench.session.Link().port.DevicePath() +
                                          "), and that Options > Hardware names this board.");

    bench.ui.Clear();
    bench.session.Link().port.Close();                // as when no device was there at start
    EXPECT_EQ(LogInOut(bench.session), Outcome::Failed);
    ASSERT_EQ(bench.ui.Messages().size(), 1u);
    EXPECT_EQ(bench.ui.Messages()[0], "No reply from  ZX-Quendoro.\nCOM1 is not open: choose the board's "
                                      "port in Options > \"Serial Port\".");
}

TEST(LogIn, LoneAAMeansTheMonitorLeft)
{
    CBench bench;
    bench.board.Say(B({0xAA})).Expect(B("U"), B("*")).ExpectSecret(bench.LoginSequence(), B("*"))
        .Expect(B("S"), kRegs6);
    bench.Start();
    bench.LogInQuietly();
    SleepMs(100);                            // the 0xAA is waiting in the port
    EXPECT_TRUE(EnsureLoggedIn(bench.session));
    EXPECT_TRUE(bench.session.Link().loggedIn);
    EXPECT_EQ(bench.board.Unmet(), "");
}

TEST(LogIn, OtherWaitingBytesAreDroppedAndTheCommandRuns)
{
    CBench bench;
    bench.board.Say(B({0xAA, 0x55}));
    bench.Start();
    bench.LogInQuietly();
    SleepMs(100);
    EXPECT_TRUE(EnsureLoggedIn(bench.session));
    EXPECT_TRUE(bench.session.Link().loggedIn);
    EXPECT_EQ(bench.board.Unmet(), "");      // no log-in was attempted
}

TEST(LogIn, ResyncLogsInAgainAfterNotLoggedIn)
{
    CBench bench;
    bench.board.Expect(B({0}), B("!")).Expect(B("U"), B("*")).ExpectSecret(bench.LoginSequence(), B("*"))
        .Expect(B("S"), kRegs6).Expect(B({0}), B("?"));
    bench.Start();
    bench.LogInQuietly();
    EXPECT_EQ(Resync(bench.session), ResyncResult::InStep);
    EXPECT_TRUE(bench.session.Link().loggedIn);
    EXPECT_EQ(bench.board.Unmet(), "");
}

// Two unanswered fillers (two seconds without a byte) end it; a board that
// answers, if never with '?', gets all ten. Neither shows a message.
TEST(LogIn, ResyncGivesUpOnASilentBoardSoonerThanOnAChattyOne)
{
    CBench silent;
    silent.board.Expect(B({0})).Expect(B({0}));
    silent.Start();
    EXPECT_EQ(Resync(silent.session), ResyncResult::Silent);
    EXPECT_TRUE(silent.ui.Messages().empty());
    EXPECT_EQ(silent.board.Unmet(), "");

    CBench chatty;
    for (int i = 0; i < 10; ++i)
        chatty.board.Expect(B({0}), B("x"));
    chatty.Start();
    EXPECT_EQ(Resync(chatty.session), ResyncResult::Unsettled);
    EXPECT_TRUE(chatty.ui.Messages().empty());
    EXPECT_EQ(chatty.board.Unmet(), "");
}

// A run that does not know the monitor's state (a new one, after a crash
// left the board logged in) sends the log-out byte all the same; a filler then
// tells a monitor that was not logged in from no board at all.
TEST(LogIn, LogOutOfAnUnknownState)
{
    struct Case {
        const char* name;
        Bytes answerToLogOut;
        bool probes;
        Bytes answerToFiller;
        Outcome outcome;
        std::vector<std::string> boxes;
    } cases[] = {
        {"left logged in by an earlier run", B("*"), false, {}, Outcome::Done, {}},
        {"not logged in", {}, true, B("!"), Outcome::Done, {"The monitor was not logged in."}},
        {"no board", {}, true, {}, Outcome::Failed, {"No reply from  ZX-Quendoro."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBench bench;
        bench.board.Expect(B({0x1B}), c.answerToLogOut);
        if (c.probes)
            bench.board.Expect(B({0}), c.answerToFiller);
        bench.Start();
        ASSERT_FALSE(bench.session.Link().stateKnown);
        EXPECT_EQ(LogOut(bench.session, true), c.outcome);
        EXPECT_FALSE(bench.session.Link().loggedIn);
        EXPECT_TRUE(bench.session.Link().stateKnown);
        EXPECT_EQ(bench.ui.Headlines(), c.boxes);
        EXPECT_EQ(bench.board.Unmet(), "");
    }
}
