// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real window against tarvic-sim on COM1 of a temporary start directory,
// type 1 (115,200 baud): the board can be stopped and started again on the
// same COM number, as a board unplugged and plugged back in.

#include "WindowBench.h"

#include "support/ProcessRunner.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The message boxes a command showed, for a failure to tell why it ended.
inline std::string Boxes(const std::vector<QString>& messages)
{
    std::string all = "message boxes:";
    for (const QString& text : messages)
        all += "\n  " + text.toStdString();
    return all;
}

class CSimWindow {
public:
    static constexpr int kSimReadyMs = 10000;

    // `simOptions`: more options for tarvic-sim ("--pace", faults).
    explicit CSimWindow(std::vector<std::string> simOptions = {"--pace"}) : m_options(std::move(simOptions))
    {
        ready = StartSim();
        WriteFileBytes(dir.File("Tarvic.cfg"), B({1, 0, 0, 0, 1}));
        window = std::make_unique<CMainWindow>();
        window->Start();
        window->show();
    }
    ~CSimWindow()
    {
        WaitForCommand(*window);
        window->close();
        window.reset();
        sim->Stop(2000);
    }

    // A board on COM1 again (a new pseudo-terminal behind the same link).
    bool StartSim()
    {
        sim = std::make_unique<CChildProcess>();
        std::vector<std::string> argv = {TARVIC_SIM_PATH, "--dir", dir.Path(), "--hardware", "1"};
        argv.insert(argv.end(), m_options.begin(), m_options.end());
        return sim->Start(argv, dir.Path()) && sim->ReadLine(kSimReadyMs).value_or("").rfind("ready COM", 0) == 0;
    }
    // The board goes away: its end of the line hangs up. Stopped, it takes
    // its COM1 link with it; killed, it leaves the link to a terminal that
    // is gone.
    void StopSim(bool kill = false)
    {
        if (kill)
            sim->Kill();
        else
            sim->Stop(2000);
    }

    template <class T> T* Find(const QString& name) const { return window->findChild<T*>(name); }
    QString CommandState() const { return Find<QLabel>("commandState")->text(); }
    QString LineState() const { return Find<QLabel>("lineState")->text(); }
    QString Status() const { return Find<QLabel>("1035")->text(); }
    void SetFields(const char* address, const char* length)
    {
        Find<QLineEdit>("1019")->setText(address);
        Find<QLineEdit>("1020")->setText(length);
        Find<QLineEdit>("1033")->setText("0");
    }
    // Presses a button or chooses a menu entry by its id, and lets the
    // command run to its end.
    void Press(const char* id)
    {
        if (auto* button = Find<QPushButton>(id))
            button->click();
        else
            Find<QAction>(id)->trigger();
        EXPECT_TRUE(WaitForCommand(*window)) << id << " still runs";
    }
    // What the window looked like at one moment of the command.
    struct Seen {
        bool commandsEnabled = true;
        bool menusEnabled = true;
        bool cancelShown = false;
        QString progressText;
        int progressValue = -1;
        QString lineState;
    };
    Seen Look() const
    {
        Seen s;
        s.commandsEnabled = window->centralWidget()->isEnabled();
        s.menusEnabled = window->menuBar()->isEnabled();
        s.cancelShown = Find<QPushButton>("cancel")->isVisible();
        s.progressText = Find<QLabel>("longText")->text();
        s.progressValue = Find<QProgressBar>("longProgress")->value();
        s.lineState = LineState();
        return s;
    }
    // The board still answers: a screen's worth received.
    void ExpectBoardAnswers()
    {
        SetFields("16384", "6912");
        Press("1003");
        EXPECT_EQ(window->LastOutcome(), Outcome::Done) << CommandState().toStdString();
    }

    CTempDir dir;
    std::unique_ptr<CChildProcess> sim;
    bool ready = false;
    std::unique_ptr<CMainWindow> window;
    CModalWatcher modals;                    // fails the test on any dialog nobody expected

private:
    std::vector<std::string> m_options;
};
