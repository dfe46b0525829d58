// SPDX-License-Identifier: GPL-3.0-or-later
// Long commands in the window against the simulated board at the line speed
// of a real one: the window stays alive with its commands disabled, shows the
// progress over the whole command, and Cancel (or Escape) ends it at a safe
// point with the board still answering and no file written.

#include "SimWindow.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

TEST(LongCommand, CancelIn128KCaptureBetweenBanks)
{
    CSimWindow bench;
    ASSERT_TRUE(bench.ready);
    CSimWindow::Seen during;
    QTimer::singleShot(2500, [&] {           // the whole capture takes about 11 s on the line
        during = bench.Look();
        bench.Find<QPushButton>("cancel")->click();
    });
    bench.Press("32781");

    EXPECT_EQ(bench.window->LastOutcome(), Outcome::Cancelled) << Boxes(bench.modals.messages);
    EXPECT_EQ(bench.CommandState(), "128K SnapShot: cancelled");
    EXPECT_FALSE(during.commandsEnabled);
    EXPECT_FALSE(during.menusEnabled);
    EXPECT_TRUE(during.cancelShown);
    EXPECT_TRUE(during.progressText.startsWith("128K SnapShot: bank ")) << during.progressText.toStdString();
    EXPECT_TRUE(during.progressText.contains(" of 8 · ")) << during.progressText.toStdString();
    EXPECT_GT(during.progressValue, 0);
    EXPECT_LT(during.progressValue, 1000);
    EXPECT_TRUE(std::filesystem::is_empty(bench.dir.File("zx-data")));
    EXPECT_TRUE(bench.modals.messages.empty());
    // Afterwards: the commands back, the progress gone, the board in step.
    EXPECT_TRUE(bench.window->centralWidget()->isEnabled());
    EXPECT_FALSE(bench.Find<QPushButton>("cancel")->isVisible());
    bench.ExpectBoardAnswers();
}

TEST(LongCommand, EscapeDuringALargeReceiveEndsItWhenTheBlockIsThrough)
{
    CSimWindow bench;
    ASSERT_TRUE(bench.ready);
    bench.SetFields("16384", "49152");
    CSimWindow::Seen during;
    QTimer::singleShot(1500, [&] {           // the block takes 4.3 s on the line
        during = bench.Look();
        QTest::keyClick(bench.window.get(), Qt::Key_Escape);
    });
    bench.Press("1003");

    EXPECT_EQ(bench.window->LastOutcome(), Outcome::Cancelled) << Boxes(bench.modals.messages);
    EXPECT_EQ(bench.CommandState(), "RX block: cancelled");
    EXPECT_FALSE(during.commandsEnabled);
    EXPECT_TRUE(during.cancelShown);
    EXPECT_TRUE(during.progressText.startsWith("RX block")) << during.progressText.toStdString();
    EXPECT_GT(during.progressValue, 0);
    EXPECT_TRUE(bench.Find<QLabel>("1035")->text().contains("Cancelled: the block was already on the line"));
    EXPECT_TRUE(bench.window->isVisible());  // Escape cancels; it never closes the window
    EXPECT_TRUE(std::filesystem::is_empty(bench.dir.File("zx-data")));
    EXPECT_TRUE(bench.modals.messages.empty());
    bench.ExpectBoardAnswers();
}

// The pseudo-terminal takes some 20 KB of the block at once; the bar shows
// what the line has carried, and the command waits for the board's reply
// however long the rest takes.
TEST(LongCommand, ProgressOfALargeSendFollowsTheLine)
{
    CSimWindow bench;
    ASSERT_TRUE(bench.ready);
    bench.SetFields("16384", "49152");
    CSimWindow::Seen during;
    QTimer::singleShot(1000, [&] { during = bench.Look(); });   // 11,520 bytes a second: under a third
    bench.Press("1000");

    EXPECT_EQ(bench.window->LastOutcome(), Outcome::Done) << bench.CommandState().toStdString();
    EXPECT_TRUE(during.progressText.startsWith("TX block")) << during.progressText.toStdString();
    EXPECT_GT(during.progressValue, 0);
    EXPECT_LT(during.progressValue, 333);
    EXPECT_TRUE(bench.modals.messages.empty());
    bench.ExpectBoardAnswers();
}

// The close box during a long command cancels it; the window closes, with the
// shut-down's log-out, once the command has reached its safe point.
TEST(LongCommand, CloseBoxDuringACommandWaitsForItsSafePoint)
{
    CSimWindow bench;
    ASSERT_TRUE(bench.ready);
    bench.SetFields("16384", "49152");
    QTimer::singleShot(1500, [&] { bench.window->close(); });
    bench.Press("1003");
    EXPECT_EQ(bench.window->LastOutcome(), Outcome::Cancelled) << Boxes(bench.modals.messages);
    EXPECT_FALSE(bench.window->isVisible());
    EXPECT_FALSE(bench.window->Dlg().m_link.port.IsOpen());   // the shut-down ran, once, after the command
}
