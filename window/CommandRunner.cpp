// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/CommandRunner.h"

#include "window/GuiCalls.h"
#include "window/Widgets.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

namespace {
// A command that runs for more than a moment disables the window's commands,
// so that nothing else uses the line meanwhile; one that is over at once
// does not make the window flicker.
constexpr int kBusyAfterMs = 50;
}  // namespace

CCommandRunner::CCommandRunner(QMainWindow& window, CGuiCalls& gui, CCommandSide& side)
    : m_window(window), m_gui(gui), m_side(side)
{
}

CCommandRunner::~CCommandRunner()
{
    Stop();
}

void CCommandRunner::Start(const std::string& name, const Handler& handler, bool reconnect)
{
    if (m_shutDown || m_running)
        return;                              // late events after shut-down, or a second command
    m_running = true;
    m_cancelRequested = false;
    m_blockThrough = m_cancelledByBlockEnd = false;
    m_focusBeforeBusy = QApplication::focusWidget();
    if (!m_busyTimer) {
        m_busyTimer = new QTimer(&m_window);
        m_busyTimer->setSingleShot(true);
        QObject::connect(m_busyTimer, &QTimer::timeout, &m_window, [this] { EnterBusy(); });
    }
    m_busyTimer->start(kBusyAfterMs);
    m_side.CommandStarting(name, reconnect);
    m_thread = std::thread([this, name, handler] { RunHandler(name, handler); });
}

// Nothing a command throws may leave its thread: the program would end
// without its shut-down. The user is told, and the command counts as failed.
void CCommandRunner::RunHandler(const std::string& name, const Handler& handler)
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

void CCommandRunner::EndCommand(const std::string& name, const std::optional<Outcome>& outcome,
                                const std::string& error)
{
    if (m_thread.joinable())
        m_thread.join();                     // it has handed this over as its last act
    if (!error.empty())
        m_pendingBoxes.push_back({name + " stopped by an unexpected error: " + error, "Tarvic", MsgIcon::Error});
    m_busyTimer->stop();
    m_side.CommandStopping();
    LeaveBusy();
    FlushMessages();
    m_side.CommandOver(name, outcome);
    m_running = false;
    m_side.LineFree();
    if (m_closeRequested)
        m_window.close();
}

void CCommandRunner::ShutDown()
{
    m_shutDown = true;
    Stop();
}

void CCommandRunner::Stop()
{
    if (!m_thread.joinable())
        return;
    m_cancelRequested = true;
    m_gui.Abandon();
    m_thread.join();
}

void CCommandRunner::RunChange(const std::function<void()>& handler)
{
    if (m_shutDown || m_running)
        return;
    handler();
    FlushMessages();
}

void CCommandRunner::EnterBusy()
{
    if (m_busy || !m_running)
        return;
    m_busy = true;
    m_window.centralWidget()->setEnabled(false);
    m_window.menuBar()->setEnabled(false);
}

void CCommandRunner::LeaveBusy()
{
    if (!m_busy)
        return;
    m_busy = false;
    m_window.centralWidget()->setEnabled(true);
    m_window.menuBar()->setEnabled(true);
    if (m_focusBeforeBusy)
        m_focusBeforeBusy->setFocus();
}

void CCommandRunner::RequestCancel()
{
    if (!m_running || m_cancelRequested)
        return;
    m_cancelRequested = true;
    m_side.CancelAsked();
}

void CCommandRunner::CloseWhenEnded()
{
    m_closeRequested = true;
    RequestCancel();
}

// Escape pressed a moment after the block's last byte came is no stop of
// that block: the flag as it stood then decides.
void CCommandRunner::BlockThrough()
{
    m_blockThrough = true;
    m_cancelledByBlockEnd = m_cancelRequested;
}

bool CCommandRunner::CancelRequestedInBlock() const
{
    return m_blockThrough ? m_cancelledByBlockEnd : m_cancelRequested.load();
}

// ---------------------------------------------------------------- boxes

void CCommandRunner::ShowMessage(const std::string& text, const std::string& caption, MsgIcon icon)
{
    if (m_gui.HandedOver([this, text, caption, icon] { m_pendingBoxes.push_back({text, caption, icon}); }))
        return;
    m_pendingBoxes.push_back({text, caption, icon});
    // A dialog that is up (a range checked on OK) tells the user at once.
    if (!m_running || QApplication::activeModalWidget())
        FlushMessages();
}

void CCommandRunner::FlushMessages()
{
    if (m_pendingBoxes.empty())
        return;
    const std::vector<PendingBox> boxes = std::move(m_pendingBoxes);
    m_pendingBoxes.clear();
    std::string text;
    MsgIcon icon = MsgIcon::Information;
    for (const PendingBox& box : boxes) {
        text += (text.empty() ? "" : "\r\n\r\n") + box.text;
        if (box.icon == MsgIcon::Error || (box.icon == MsgIcon::Warning && icon == MsgIcon::Information))
            icon = box.icon;
    }
    ShowBox(text, boxes.front().caption, icon);
}

void CCommandRunner::ShowBox(const std::string& text, const std::string& caption, MsgIcon icon)
{
    m_side.BeforeBox();
    QMessageBox box(ModalParent(&m_window));
    SetUpBox(box, caption, text,
             icon == MsgIcon::Information ? QMessageBox::Information
             : icon == MsgIcon::Error     ? QMessageBox::Critical
                                          : QMessageBox::Warning);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}
