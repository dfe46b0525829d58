// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real window in a temporary start directory, its COM1 leading to a
// scripted board, and a watcher that answers the boxes and dialogs it opens.

#include "window/MainWindow.h"
#include "support/Bench.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QDialog;

// Whatever modal box or dialog comes up is handed to the next scripted action;
// a message box nobody scripted is noted and closed with OK.
class CModalWatcher : public QObject {
public:
    CModalWatcher();
    std::vector<QString> messages;           // the text of every message box, in order
    std::deque<std::function<void(QDialog&)>> dialogs;

private:
    void Look();
    QTimer m_timer;
};

class CWindowBench {
public:
    explicit CWindowBench(uint8_t hardwareType = 0);
    ~CWindowBench();

    void Start();                            // the board, then the window's start-up
    template <class T> T* Find(int id) const { return window->findChild<T*>(QString::number(id)); }
    // Presses the button or chooses the menu entry `id`, and lets its
    // command run to its end.
    void Press(int id);

    CTempDir dir;
    CScriptedBoard board;
    CTestClock clock;                        // waits and pauses take no real time
    std::unique_ptr<CMainWindow> window;
    CModalWatcher modals;
};

Bytes LoginSequence();

// The window runs a command on a thread of its own: this lets the window go
// on (paint, answer the command's questions) until the command has ended,
// box and all. False when it still runs after `limitMs`, a limit only a hung
// command reaches.
bool WaitForCommand(const CMainWindow& window, int limitMs = 120000);
// Lets the window go on until `done` holds; false when it still does not
// after `limitMs`.
bool WaitUntil(const std::function<bool()>& done, int limitMs = 30000);
