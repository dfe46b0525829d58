// SPDX-License-Identifier: GPL-3.0-or-later
// The window's side of running its commands (window/CommandRunner.h runs
// them): the status bar says which runs and how it ended, the line is the
// command's while it runs, and a long command's progress and Cancel stand in
// the status bar.
#include "window/MainWindow.h"

#include "window/Widgets.h"

#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>
#include <initializer_list>

namespace {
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
    m_runner.Start(name, handler, reconnect);
}

void CMainWindow::Run(const std::function<void()>& handler)
{
    m_runner.RunChange([this, &handler] {
        handler();
        m_transfer.HideProgress();
    });
}

// ---------------------------------------------------------------- CCommandSide

void CMainWindow::CommandStarting(const std::string& name, bool reconnect)
{
    m_statusWritten = false;
    m_note.clear();
    m_result.clear();
    m_escape->setEnabled(true);
    ShowCommandState(RunningText(name));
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
}

void CMainWindow::CommandStopping()
{
    EndLongCommand();
    m_escape->setEnabled(false);
    m_transfer.HideProgress();               // a transfer that ended short leaves no bar behind
}

void CMainWindow::CommandOver(const std::string& name, const std::optional<Outcome>& outcome)
{
    ShowOutcome(name, outcome);
    // Qt toggles a checkable entry by itself; the check marks are the state object's.
    ApplyHardwareChecks(m_dlg->Controls().checkedHardware);
    UpdateLineState();
}

void CMainWindow::LineFree()
{
    WatchLine();
}

void CMainWindow::CancelAsked()
{
    m_cancel->setEnabled(false);
    ShowLongText();
}

// No stale progress and no Cancel that does nothing behind the box.
void CMainWindow::BeforeBox()
{
    HideLongDisplay();
    m_transfer.HideProgress();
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

// ---------------------------------------------------------------- long commands

void CMainWindow::BeginLongCommand(const std::string& title)
{
    if (m_gui.HandedOver([this, title] { BeginLongCommand(title); }))
        return;
    m_runner.EnterBusy();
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
    m_cancel->setEnabled(!m_runner.CancelRequested());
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
