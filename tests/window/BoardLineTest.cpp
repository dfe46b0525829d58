// SPDX-License-Identifier: GPL-3.0-or-later
// A board that goes away and comes back, against the simulated board: the
// window notices the line hang up while it waits for the user, the next
// command after the board is back opens the line again and works, and a
// command the board leaves in the middle says why it failed.

#include "SimWindow.h"

#include "link/PortNames.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

bool LoggedInButton(const CSimWindow& bench)
{
    return bench.Find<QPushButton>("1004")->text().remove('&') == "Log OUT";
}

bool HungUpShown(const CSimWindow& bench)
{
    return bench.LineState().startsWith("hung up");
}

}  // namespace

// Logged in and idle, the board goes away: the status bar and the log-in
// button say so at once, without a command to find it out.
TEST(BoardLine, AHangUpWhileIdleShowsAtOnce)
{
    CSimWindow bench(std::vector<std::string>{});
    ASSERT_TRUE(bench.ready);
    bench.Press("1004");                      // Log IN
    ASSERT_EQ(bench.window->LastOutcome(), Outcome::Done) << Boxes(bench.modals.messages);
    ASSERT_TRUE(LoggedInButton(bench));

    bench.StopSim();
    EXPECT_TRUE(WaitUntil([&] { return HungUpShown(bench); })) << bench.LineState().toStdString();
    EXPECT_FALSE(LoggedInButton(bench));
    EXPECT_FALSE(bench.window->Dlg().Link().loggedIn);
    EXPECT_TRUE(bench.modals.messages.empty()) << Boxes(bench.modals.messages);
}

// The board is back on the same COM number: the first command opens the
// line again, logs in and does its work, and meanwhile the status bar no
// longer speaks of a hang-up.
TEST(BoardLine, TheFirstCommandAfterTheBoardIsBackWorks)
{
    struct Case {
        const char* name;
        bool loggedIn;                        // before the board went away
        bool waitForTheWindow;                // the window saw the hang-up before the board came back
        bool killed;                          // the simulator killed outright, not stopped
    } cases[] = {
        {"logged in, hang-up seen", true, true, false},
        {"logged in, killed outright, hang-up seen", true, true, true},
        {"logged in, board back at once", true, false, false},
        {"logged out, board back at once", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSimWindow bench;
        ASSERT_TRUE(bench.ready);
        if (c.loggedIn) {
            bench.Press("1004");
            ASSERT_EQ(bench.window->LastOutcome(), Outcome::Done) << Boxes(bench.modals.messages);
        }
        bench.StopSim(c.killed);
        if (c.waitForTheWindow) {
            ASSERT_TRUE(WaitUntil([&] { return HungUpShown(bench); }));
        }
        ASSERT_TRUE(bench.StartSim());

        bench.SetFields("16384", "49152");   // some 4 s on the line: long enough to look at it
        CSimWindow::Seen during;
        QTimer::singleShot(1500, [&] { during = bench.Look(); });
        bench.Press("1003");
        EXPECT_EQ(bench.window->LastOutcome(), Outcome::Done) << Boxes(bench.modals.messages);
        EXPECT_TRUE(bench.modals.messages.empty()) << Boxes(bench.modals.messages);
        EXPECT_FALSE(during.lineState.contains("hung up")) << during.lineState.toStdString();
        EXPECT_TRUE(during.lineState.startsWith("logged")) << during.lineState.toStdString();
        EXPECT_TRUE(LoggedInButton(bench));
        EXPECT_TRUE(bench.LineState().startsWith("logged in")) << bench.LineState().toStdString();
    }
}

// The line hangs up in the middle of a received block: the box says so under
// the receive's own words, the view keeps its picture (the buffer did not
// change), and the next command, with the board back, reconnects and works.
TEST(BoardLine, ABoardGoneMidBlockIsToldAndTheViewStays)
{
    CSimWindow bench({"--fault", "hangup:1"});
    ASSERT_TRUE(bench.ready);
    std::vector<uint8_t> red(320 * 256 * 3, 0);
    for (size_t i = 2; i < red.size(); i += 3)
        red[i] = 200;
    bench.window->ShowView(red.data());       // as an imported picture would
    const QImage before = bench.window->ViewImage();

    bench.SetFields("16384", "6912");
    bench.Press("1003");
    EXPECT_EQ(bench.window->LastOutcome(), Outcome::Failed);
    EXPECT_EQ(bench.modals.messages,
              std::vector<QString>{"Communication Error.\nThe line on COM1 hung up: connect the board, then choose "
                                   "Options > \"Reconnect\"."});
    EXPECT_EQ(bench.window->ViewImage(), before);
    EXPECT_TRUE(HungUpShown(bench)) << bench.LineState().toStdString();

    bench.Press("1003");                      // the board is back: a fresh line behind COM1
    EXPECT_EQ(bench.window->LastOutcome(), Outcome::Done) << Boxes(bench.modals.messages);
    EXPECT_NE(bench.window->ViewImage(), before);
    EXPECT_TRUE(bench.LineState().startsWith("logged in")) << bench.LineState().toStdString();
}
