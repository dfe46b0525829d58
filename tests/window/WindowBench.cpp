// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowBench.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace {
// Runs the real main window against a scripted board, with a polling watcher that answers the
// modal dialogs it opens. Start brings up the board before the window, and Press triggers a
// control and then waits for its command to end. The waits spin short event loops, so the window
// and its timers go on working while the test is held.
constexpr int kLookEveryMs = 10;
}

CModalWatcher::CModalWatcher()
{
    connect(&m_timer, &QTimer::timeout, this, &CModalWatcher::Look);
    m_timer.start(kLookEveryMs);
}

void CModalWatcher::Look()
{
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible())
        return;
    // With an action queued, a message box goes to that action like any other dialog.
    if (auto* box = qobject_cast<QMessageBox*>(dialog); box && dialogs.empty()) {
        messages.push_back(box->text());
        box->done(QMessageBox::Ok);
        return;
    }
    if (dialogs.empty()) {
        ADD_FAILURE() << "unscripted dialog: " << dialog->windowTitle().toStdString();
        dialog->reject();
        return;
    }
    auto action = dialogs.front();
    dialogs.pop_front();
    action(*dialog);
}

CWindowBench::CWindowBench(uint8_t hardwareType)
{
    std::filesystem::create_symlink(board.SlavePath(), dir.File("COM1"));
    WriteFileBytes(dir.File("Tarvic.cfg"), B({1, 0, 0, 0, hardwareType}));
    window = std::make_unique<CMainWindow>();
    clock.SetPeerBusy([this] { return board.Busy(); });
    window->Dlg().SetClocks(clock, SystemWallClock());
}

CWindowBench::~CWindowBench()
{
    window.reset();                          // closes the port before the board goes
}

void CWindowBench::Start()
{
    board.Start();
    window->Start();
    window->show();
}

void CWindowBench::Press(int id)
{
    // An id that belongs to no push button must be that of a menu action.
    if (auto* button = Find<QPushButton>(id))
        button->click();
    else
        Find<QAction>(id)->trigger();
    EXPECT_TRUE(WaitForCommand(*window)) << id << " still runs";
}

Bytes LoginSequence()
{
    const CBoardSettings defaults;
    return Bytes(defaults.loginSequence.begin(), defaults.loginSequence.end());
}

bool WaitForCommand(const CMainWindow& window, int limitMs)
{
    return WaitUntil([&] { return !window.CommandRunning(); }, limitMs);
}

bool WaitUntil(const std::function<bool()>& done, int limitMs)
{
    constexpr int kLookEveryMs = 5;
    QElapsedTimer spent;
    spent.start();
    while (!done()) {
        // The condition is tested before the time, so one that already holds succeeds even with a
        // limit of 0.
        if (spent.elapsed() >= limitMs)
            return false;
        // Events of the window, and the command thread's, as they come.
        QEventLoop loop;
        QTimer::singleShot(kLookEveryMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}
