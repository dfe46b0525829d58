// SPDX-License-Identifier: GPL-3.0-or-later
// Long commands in the window against the simulated board at the line speed
// of a real one: the window stays alive with its commands disabled, shows the
// progress over the whole command, and Cancel (or Escape) ends it at a safe
// point with the board still answering and no file written.

#include "WindowBench.h"

#include "support/ProcessRunner.h"
#include "window/Widgets.h"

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

namespace {

// The message boxes a command showed, for a failure to tell why it ended.
std::string Boxes(const std::vector<QString>& messages)
{
    std::string all = "message boxes:";
    for (const QString& text : messages)
        all += "\n  " + text.toStdString();
    return all;
}

constexpr int kSimReadyMs = 5000;

// tarvic-sim --pace on COM1 of a temporary start directory, type 1 (115,200
// baud), and the window started there.
class CSimWindow {
public:
    CSimWindow()
    {
        ready = sim.Start({TARVIC_SIM_PATH, "--dir", dir.Path(), "--hardware", "1", "--pace"}, dir.Path()) &&
                sim.ReadLine(kSimReadyMs).value_or("").rfind("ready COM", 0) == 0;
        WriteFileBytes(dir.File("Tarvic.cfg"), B({1, 0, 0, 0, 1}));
        window = std::make_unique<CMainWindow>();
        window->Start();
        window->show();
    }
    ~CSimWindow()
    {
        window->close();
        window.reset();
        sim.Stop(2000);
    }

    template <class T> T* Find(const QString& name) const { return window->findChild<T*>(name); }
    QString CommandState() const { return Find<QLabel>("commandState")->text(); }
    void SetFields(const char* address, const char* length)
    {
        Find<QLineEdit>("1019")->setText(address);
        Find<QLineEdit>("1020")->setText(length);
        Find<QLineEdit>("1033")->setText("0");
    }
    // What the window looked like at one moment of the command.
    struct Seen {
        bool commandsEnabled = true;
        bool menusEnabled = true;
        bool cancelShown = false;
        QString progressText;
        int progressValue = -1;
    };
    Seen Look() const
    {
        Seen s;
        s.commandsEnabled = window->centralWidget()->isEnabled();
        s.menusEnabled = window->menuBar()->isEnabled();
        s.cancelShown = Find<QPushButton>("cancel")->isVisible();
        s.progressText = Find<QLabel>("longText")->text();
        s.progressValue = Find<QProgressBar>("longProgress")->value();
        return s;
    }
    // The board still answers: a screen's worth received.
    void ExpectBoardAnswers()
    {
        SetFields("16384", "6912");
        Find<QPushButton>("1003")->click();
        EXPECT_EQ(window->LastOutcome(), Outcome::Done) << CommandState().toStdString();
    }

    CTempDir dir;
    CChildProcess sim;
    bool ready = false;
    std::unique_ptr<CMainWindow> window;
    CModalWatcher modals;                    // fails the test on any dialog nobody expected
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
    bench.Find<QAction>("32781")->trigger();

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
    bench.Find<QPushButton>("1003")->click();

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
    bench.Find<QPushButton>("1000")->click();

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
    bench.Find<QPushButton>("1003")->click();
    EXPECT_EQ(bench.window->LastOutcome(), Outcome::Cancelled) << Boxes(bench.modals.messages);
    EXPECT_FALSE(bench.window->isVisible());
    EXPECT_FALSE(bench.window->Dlg().m_link.port.IsOpen());   // the shut-down ran, once, after the command
}
