// SPDX-License-Identifier: GPL-3.0-or-later
// Long commands in the window against the simulated board at the line speed
// of a real one: the window stays alive with its commands disabled, shows the
// progress over the whole command, and Cancel (or Escape) ends it at a safe
// point with the board still answering and no file written.

#include "SimWindow.h"

#include "support/ProcessRunner.h"
#include "window/Widgets.h"
#include "screen/ViewState.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// Counts the paint events one widget receives.
class CPaintCounter : public QObject {
public:
    explicit CPaintCounter(QWidget* watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

}  // namespace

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
    QString stopping;
    QTimer::singleShot(1500, [&] {           // the block takes 4.3 s on the line
        during = bench.Look();
        QTest::keyClick(bench.window.get(), Qt::Key_Escape);
        stopping = bench.Find<CElidedLabel>("longText")->ShownText();   // as the bar shows it, not cut
    });
    bench.Press("1003");

    EXPECT_EQ(bench.window->LastOutcome(), Outcome::Cancelled) << Boxes(bench.modals.messages);
    EXPECT_EQ(bench.CommandState(), "RX block: cancelled");
    EXPECT_FALSE(during.commandsEnabled);
    EXPECT_TRUE(during.cancelShown);
    EXPECT_TRUE(during.progressText.startsWith("RX block")) << during.progressText.toStdString();
    EXPECT_GT(during.progressValue, 0);
    EXPECT_TRUE(stopping.endsWith(" · stopping at the next safe point")) << stopping.toStdString();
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
    EXPECT_FALSE(bench.window->Dlg().Link().port.IsOpen());   // the shut-down ran, once, after the command
}

// The window's thread stalls again and again (a slow repaint, a screenshot
// being taken) while a command logs in and sends a large block: the line
// never waits for it, so the board, which drops an exchange after 300 ms of
// silence in the middle of it, takes the log-in and the whole block.
TEST(LongCommand, AWindowThatStallsNeverHoldsUpTheLine)
{
    constexpr int kStallMs = 400;
    CSimWindow bench;
    ASSERT_TRUE(bench.ready);
    bench.SetFields("16384", "49152");       // 4.3 s on the line
    int stalls = 0;
    QTimer stall;
    QObject::connect(&stall, &QTimer::timeout, [&] {
        if (!bench.window->CommandRunning())
            return;
        ++stalls;
        std::this_thread::sleep_for(std::chrono::milliseconds(kStallMs));
    });
    stall.start(1);                           // whenever the window's thread has a moment
    bench.Press("1000");                      // TX block
    stall.stop();
    EXPECT_EQ(bench.window->LastOutcome(), Outcome::Done) << Boxes(bench.modals.messages);
    EXPECT_GE(stalls, 2);
    EXPECT_TRUE(bench.modals.messages.empty()) << Boxes(bench.modals.messages);
    bench.ExpectBoardAnswers();
}

// While a command has the program's state, the window goes on painting, and
// a control changed all the same (its widget is disabled) is not run on that
// state.
TEST(LongCommand, TheWindowPaintsAndLeavesTheStateToTheCommand)
{
    CSimWindow bench;
    ASSERT_TRUE(bench.ready);
    bench.SetFields("16384", "49152");
    QWidget* view = bench.Find<QWidget>("view");
    CPaintCounter paints(view);
    QTimer ask;
    QObject::connect(&ask, &QTimer::timeout, view, [view] { view->update(); });
    ask.start(20);
    int paintsBefore = 0, paintsDuring = 0;
    QTimer::singleShot(200, [&] { paintsBefore = paints.count; });
    QTimer::singleShot(2500, [&] {
        paintsDuring = paints.count - paintsBefore;
        bench.Find<QSlider>("1093")->setValue(200);   // the lower threshold
    });
    bench.Press("1003");
    ask.stop();
    EXPECT_EQ(bench.window->LastOutcome(), Outcome::Done) << Boxes(bench.modals.messages);
    EXPECT_GE(paintsDuring, 2);
    EXPECT_EQ(ViewState(bench.window->Dlg()).lowThreshold, 130);
}

// The window torn down under a running command, not by its close box: the
// command is asked to stop, and its thread is joined before the program's
// state goes. The board is left in step for the next program.
TEST(LongCommand, AWindowTornDownUnderACommandJoinsItFirst)
{
    CSimWindow bench;
    ASSERT_TRUE(bench.ready);
    bench.SetFields("16384", "49152");
    bench.Find<QPushButton>("1003")->click();
    ASSERT_TRUE(WaitUntil([&] { return bench.Find<QPushButton>("cancel")->isVisible(); }));
    bench.window.reset();

    bench.window = std::make_unique<CMainWindow>();
    bench.window->Start();
    bench.window->show();
    bench.ExpectBoardAnswers();
    EXPECT_TRUE(bench.modals.messages.empty()) << Boxes(bench.modals.messages);
}
