// SPDX-License-Identifier: GPL-3.0-or-later
// Running the window's commands: one at a time, to its end in this thread;
// the window busy while one waits on the line; a long command's progress
// and Cancel in the status bar.
#include "window/MainWindow.h"

#include "window/Widgets.h"

#include <QApplication>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>
#include <initializer_list>

namespace {
// A command that waits on the line for more than a moment disables the
// window's commands, so that nothing else uses the line meanwhile, and lets the
// window repaint; one that is over at once does not make the window flicker.
constexpr int kBusyAfterMs = 50;
constexpr int kServeEveryMs = 20;

// "Log IN…" while it runs; an entry that ends in an ellipsis of its own
// ("About Tarvic...") keeps that one.
std::string RunningText(const std::string& name)
{
    const bool hasOne = name.size() >= 3 && (name.compare(name.size() - 3, 3, "...") == 0 ||
                                             name.compare(name.size() - 3, 3, "\u2026") == 0);
    return hasOne ? name : name + "\u2026";
}
}  // namespace

void CMainWindow::RunCommand(const std::string& name, const Handler& handler, bool reconnect)
{
    if (m_shutDown || m_running)
        return;                              // late events after shut-down, or a second command
    m_running = true;
    m_cancelRequested = false;
    m_statusWritten = false;
    m_note.clear();
    m_result.clear();
    m_runStartMs = m_servedMs = m_dlg->m_clock->NowMs();
    m_escape->setEnabled(true);
    ShowCommandState(RunningText(name));

    // Nothing a command throws may leave the event loop: the program would end
    // without its shut-down. The user is told, and the command counts as failed.
    std::optional<Outcome> outcome;
    try {
        if (reconnect)
            m_dlg->ReconnectIfClosed();
        outcome = handler();
    } catch (const std::exception& e) {
        ShowMessage(name + " stopped by an unexpected error: " + e.what(), "Tarvic", MsgIcon::Error);
        outcome = Outcome::Failed;
    }

    EndLongCommand();
    LeaveBusy();
    m_escape->setEnabled(false);
    m_transfer.HideProgress();               // a transfer that ended short leaves no bar behind
    m_running = false;
    FlushMessages();
    ShowOutcome(name, outcome);
    UpdateLineState();
    if (m_closeRequested)
        close();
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
    m_focusBeforeBusy = QApplication::focusWidget();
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

void CMainWindow::ServeEvents(bool force)
{
    if (!m_busy)
        return;
    const int64_t now = m_dlg->m_clock->NowMs();
    if (!force && now - m_servedMs < kServeEveryMs)
        return;
    m_servedMs = now;
    QApplication::processEvents(QEventLoop::AllEvents);
}

void CMainWindow::KeepAlive()
{
    if (!m_running)
        return;
    if (!m_busy && m_dlg->m_clock->NowMs() - m_runStartMs < kBusyAfterMs)
        return;
    EnterBusy();
    ServeEvents(false);
}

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
    if (m_running)
        ServeEvents(true);                   // a click on Cancel just made counts
    return m_cancelRequested;
}

// ---------------------------------------------------------------- long commands

void CMainWindow::BeginLongCommand(const std::string& title)
{
    EnterBusy();
    m_longTitle = title;
    m_longProgress = CProgress();
    ShowLongText();
    m_longBar->setValue(0);
    ShowLongDisplay();
    ServeEvents(true);
}

void CMainWindow::ShowLongProgress(const CProgress& progress)
{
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
    ServeEvents(false);
}

void CMainWindow::EndLongCommand()
{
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
