// SPDX-License-Identifier: GPL-3.0-or-later
// Running the window's commands: one at a time, each handler on a thread of
// its own, so that no repaint, screenshot or busy desktop ever holds up the
// line in the middle of an exchange; the window busy while one runs; a long
// command's progress and Cancel in the status bar.
#include "window/MainWindow.h"

#include "window/Widgets.h"

#include <QApplication>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <initializer_list>

namespace {
// A command that runs for more than a moment disables the window's commands,
// so that nothing else uses the line meanwhile; one that is over at once
// does not make the window flicker.
constexpr int kBusyAfterMs = 50;

// "Log IN…" while it runs; an entry that ends in an ellipsis of its own
// ("About Tarvic...") keeps that one.
std::string RunningText(const std::string& name)
{
    const bool hasOne = name.size() >= 3 && (name.compare(name.size() - 3, 3, "...") == 0 ||
                                             name.compare(name.size() - 3, 3, "\u2026") == 0);
    return hasOne ? name : name + "\u2026";
}
}  // namespace

void CMainWindow::RunFromWindow(const std::string& name, const Handler& handler, bool reconnect)
{
    if (m_shutDown || m_running)
        return;                              // late events after shut-down, or a second command
    m_running = true;
    m_cancelRequested = false;
    m_blockThrough = m_cancelledByBlockEnd = false;
    m_statusWritten = false;
    m_note.clear();
    m_result.clear();
    m_focusBeforeBusy = QApplication::focusWidget();
    m_escape->setEnabled(true);
    ShowCommandState(RunningText(name));
    if (!m_busyTimer) {
        m_busyTimer = new QTimer(this);
        m_busyTimer->setSingleShot(true);
        connect(m_busyTimer, &QTimer::timeout, this, &CMainWindow::EnterBusy);
    }
    m_busyTimer->start(kBusyAfterMs);

    // The line is the command's from here on; a port that went away is
    // opened again before the handler runs, so that the status bar speaks
    // of the line the command uses.
    StopWatchingLine();
    if (reconnect) {
        try {
            m_dlg->ReconnectIfClosed();
        } catch (const std::exception& e) {
            ShowMessage(name + " stopped by an unexpected error: " + e.what(), "Tarvic", MsgIcon::Error);
        }
    }
    UpdateLineState();
    m_commandThread = std::thread([this, name, handler] { RunHandler(name, handler); });
}

// Nothing a command throws may leave its thread: the program would end
// without its shut-down. The user is told, and the command counts as failed.
void CMainWindow::RunHandler(const std::string& name, const Handler& handler)
{
    std::optional<Outcome> outcome;
    std::string error;
    try {
        outcome = handler();
    } catch (const std::exception& e) {
        error = e.what();
        outcome = Outcome::Failed;
    } catch (...) {
        error = "an error of unknown kind";
        outcome = Outcome::Failed;
    }
    // Queued behind everything the handler has shown.
    m_gui.HandedOver([this, name, outcome, error] { EndCommand(name, outcome, error); });
}

void CMainWindow::EndCommand(const std::string& name, const std::optional<Outcome>& outcome,
                             const std::string& error)
{
    if (m_commandThread.joinable())
        m_commandThread.join();              // it has handed this over as its last act
    if (!error.empty())
        m_pendingBoxes.push_back({name + " stopped by an unexpected error: " + error, "Tarvic", MsgIcon::Error});
    m_busyTimer->stop();
    EndLongCommand();
    LeaveBusy();
    m_escape->setEnabled(false);
    m_transfer.HideProgress();               // a transfer that ended short leaves no bar behind
    FlushMessages();
    ShowOutcome(name, outcome);
    // Qt toggles a checkable entry by itself; the check marks are the state object's.
    ApplyHardwareChecks(m_dlg->Controls().checkedHardware);
    UpdateLineState();
    m_running = false;
    WatchLine();
    if (m_closeRequested)
        close();
}

void CMainWindow::StopCommandThread()
{
    if (!m_commandThread.joinable())
        return;
    m_cancelRequested = true;
    m_gui.Abandon();
    m_commandThread.join();
}

void CMainWindow::ShowOutcome(const std::string& name, const std::optional<Outcome>& outcome)
{
    if (!outcome) {
        m_lastOutcome.reset();
        ShowCommandState(m_note.empty() ? name : name + ": " + m_note);
        return;
    }
    CommandEnded(name, *outcome);
    // An old failure in the status box does not outlive a later success.
    if (m_statusWritten) {
        m_statusShowsFailure = *outcome != Outcome::Done;
    } else if (*outcome == Outcome::Done && m_statusShowsFailure) {
        m_dlg->ShowStatusText("");
        m_statusShowsFailure = false;
    }
}

void CMainWindow::Run(const std::function<void()>& handler)
{
    if (m_shutDown || m_running)
        return;
    handler();
    m_transfer.HideProgress();
    FlushMessages();
}

void CMainWindow::EnterBusy()
{
    if (m_busy || !m_running)
        return;
    m_busy = true;
    centralWidget()->setEnabled(false);
    menuBar()->setEnabled(false);
}

void CMainWindow::LeaveBusy()
{
    if (!m_busy)
        return;
    m_busy = false;
    centralWidget()->setEnabled(true);
    menuBar()->setEnabled(true);
    if (m_focusBeforeBusy)
        m_focusBeforeBusy->setFocus();
}

// Cancel and Escape only ask: the command looks at the request at its next
// safe point, between exchanges.
void CMainWindow::RequestCancel()
{
    if (!m_running || m_cancelRequested)
        return;
    m_cancelRequested = true;
    m_cancel->setEnabled(false);
    ShowLongText();
}

bool CMainWindow::CancelRequested()
{
    return m_cancelRequested;
}

// Escape pressed a moment after the block's last byte came is no stop of
// that block: the flag as it stood then decides.
void CMainWindow::BlockThrough()
{
    m_blockThrough = true;
    m_cancelledByBlockEnd = m_cancelRequested;
}

bool CMainWindow::CancelRequestedInBlock()
{
    return m_blockThrough ? m_cancelledByBlockEnd : m_cancelRequested.load();
}

// ---------------------------------------------------------------- long commands

void CMainWindow::BeginLongCommand(const std::string& title)
{
    if (m_gui.HandedOver([this, title] { BeginLongCommand(title); }))
        return;
    EnterBusy();
    m_longTitle = title;
    m_longProgress = CProgress();
    ShowLongText();
    m_longBar->setValue(0);
    ShowLongDisplay();
}

void CMainWindow::ShowLongProgress(const CProgress& progress)
{
    if (!m_gui.OnGuiThread()) {
        if (m_latestLong.Set(progress))
            m_gui.HandedOver([this] { ShowLongProgress(m_latestLong.Take()); });
        return;
    }
    if (!m_longTitle.empty() && m_longBar->isHidden())
        ShowLongDisplay();
    m_longProgress = progress;
    if (progress.total > 0) {
        m_longBar->setRange(0, 1000);
        m_longBar->setValue(static_cast<int>(std::min(progress.done, progress.total) * 1000 / progress.total));
    } else {
        m_longBar->setRange(0, 0);           // moving, without a known end
    }
    ShowLongText();
}

void CMainWindow::EndLongCommand()
{
    if (m_gui.HandedOver([this] { EndLongCommand(); }))
        return;
    HideLongDisplay();
    m_longTitle.clear();
}

void CMainWindow::ShowLongDisplay()
{
    m_cancel->setEnabled(!m_cancelRequested);
    m_commandState->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{m_longText, m_longBar, m_cancel})
        w->show();
}

void CMainWindow::HideLongDisplay()
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_longText, m_longBar, m_cancel})
        w->hide();
    m_commandState->show();
}
