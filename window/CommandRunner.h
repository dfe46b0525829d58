// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the window's commands: one at a time, each handler on a thread of its
// own, so that no repaint, screenshot or busy desktop ever holds up the line
// in the middle of an exchange; the window busy while one runs, its Cancel,
// and the boxes it shows, batched until the user must look.

#include "base/FrontEnd.h"
#include "base/Outcome.h"

#include <QPointer>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CGuiCalls;
class QMainWindow;
class QTimer;
class QWidget;

// What the window does around each command, on its own thread, in this order.
class CCommandSide {
public:
    // Before the handler's thread starts, the command counted as running: the
    // status bar says so, and the line becomes the command's (`reconnect`: a
    // port that is not open is opened first).
    virtual void CommandStarting(const std::string& name, bool reconnect) = 0;
    // The handler has returned: its progress and Cancel go.
    virtual void CommandStopping() = 0;
    // Its boxes are shown: how it ended, while it still counts as running.
    virtual void CommandOver(const std::string& name, const std::optional<Outcome>& outcome) = 0;
    // It no longer counts as running: the line is the window's again.
    virtual void LineFree() = 0;
    // Cancel was asked for the first time in this command.
    virtual void CancelAsked() = 0;
    // A box comes up: nothing behind it that suggests the command goes on.
    virtual void BeforeBox() = 0;

protected:
    ~CCommandSide() = default;
};

class CCommandRunner {
public:
    // A command's handler; its outcome when it reports one.
    using Handler = std::function<std::optional<Outcome>()>;

    CCommandRunner(QMainWindow& window, CGuiCalls& gui, CCommandSide& side);
    ~CCommandRunner();

    // Starts the handler of a menu entry or button on the command's thread.
    // No other command is taken meanwhile, and after a moment the window's
    // commands are disabled while it still repaints.
    void Start(const std::string& name, const Handler& handler, bool reconnect);
    // Runs the handler of a control's change (a field typed in, a box
    // ticked) here and now, then shows its boxes; nothing while a command
    // runs, or once the window goes.
    void RunChange(const std::function<void()>& handler);
    // From the press of a menu entry or button until its command has ended
    // and its boxes have been shown.
    bool Running() const { return m_running; }
    // The window goes: no command is taken from now on, and one that runs is
    // stopped as by Stop().
    void ShutDown();
    // The window goes while a command runs: it is cancelled, its questions
    // go unanswered, and its thread is joined before the state object goes.
    void Stop();

    // The commands disabled now, not after a moment (a long command began).
    void EnterBusy();

    // Cancel and Escape only ask: the command looks at the request at its
    // next safe point, between exchanges.
    void RequestCancel();
    // The close box while a command runs: it is cancelled, and the window
    // closes once it has ended.
    void CloseWhenEnded();
    bool CancelRequested() const { return m_cancelRequested; }
    // A stop given to an earlier part of the command is spent ("Browse
    // Snapshots": the next action runs whole).
    void ForgetCancel() { m_cancelRequested = false; }
    // The command's thread: a block just went through whole, and "stop?"
    // after it is answered as of that moment.
    void BlockThrough();
    bool CancelRequestedInBlock() const;

    // A box from any thread. While a command runs it waits for the command's
    // end, or for its next question or dialog, and the boxes come up as one:
    // a failure told by the exchange and again by the command is one box.
    // The command's thread does not wait for them.
    void ShowMessage(const std::string& text, const std::string& caption, MsgIcon icon);
    // The boxes waiting, as one box, before a question or dialog comes up.
    void FlushMessages();

private:
    struct PendingBox {
        std::string text, caption;
        MsgIcon icon;
    };
    // On the command's thread: the handler, then its end handed back.
    void RunHandler(const std::string& name, const Handler& handler);
    // Back on the window's thread once the handler has returned.
    void EndCommand(const std::string& name, const std::optional<Outcome>& outcome, const std::string& error);
    void LeaveBusy();
    void ShowBox(const std::string& text, const std::string& caption, MsgIcon icon);

    QMainWindow& m_window;
    CGuiCalls& m_gui;
    CCommandSide& m_side;
    bool m_shutDown = false;
    std::thread m_thread;
    bool m_running = false;
    bool m_busy = false;                     // the window's commands disabled
    QTimer* m_busyTimer = nullptr;           // the busy state after a moment
    QPointer<QWidget> m_focusBeforeBusy;
    std::atomic<bool> m_cancelRequested{false};   // set here, read by the command's thread
    // The command's thread's own: whether a block went through, and whether
    // a stop had been asked by then.
    bool m_blockThrough = false;
    bool m_cancelledByBlockEnd = false;
    bool m_closeRequested = false;           // the close box pressed while it ran
    std::vector<PendingBox> m_pendingBoxes;  // boxes of the running command not yet shown
};
