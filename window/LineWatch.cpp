// SPDX-License-Identifier: GPL-3.0-or-later
// The line while no command uses it: a board unplugged or a simulator
// stopped hangs up the line, and the window says so at once instead of
// showing it open and logged in until the next command fails on it.
#include "window/MainWindow.h"

#include <QSocketNotifier>
#include <QTimer>

namespace {
// While bytes wait unread for the next command, the descriptor stays
// readable and cannot be watched: it is looked at this often instead.
constexpr int kLookEveryMs = 500;
}  // namespace

// Only on this thread, and only while no command runs: the command's thread
// has the port to itself.
void CMainWindow::WatchLine()
{
    StopWatchingLine();
    const CSerialPort& port = m_dlg->Link().port;
    if (m_runner.Running() || m_shutDown || !port.IsOpen())
        return;
    m_lineWatch = new QSocketNotifier(port.Handle(), QSocketNotifier::Read, this);
    connect(m_lineWatch, &QSocketNotifier::activated, this, &CMainWindow::LookAtLine);
}

void CMainWindow::StopWatchingLine()
{
    delete m_lineWatch;
    m_lineWatch = nullptr;
    if (m_lineLook)
        m_lineLook->stop();
}

// A hang-up, or bytes for the next command (a monitor that left says so
// with one), which stay where they are: nothing is read here.
void CMainWindow::LookAtLine()
{
    CSerialPort& port = m_dlg->Link().port;
    if (m_runner.Running())
        return;
    const bool watched = m_lineWatch && port.IsOpen() && port.Handle() == m_lineWatch->socket();
    if (watched && !port.NoticeHangUp()) {
        m_lineWatch->setEnabled(false);
        if (!m_lineLook) {
            m_lineLook = new QTimer(this);
            connect(m_lineLook, &QTimer::timeout, this, &CMainWindow::LookAtLine);
        }
        m_lineLook->start(kLookEveryMs);
        return;
    }
    // Lost; or closed, or opened afresh, by something else: the watch goes
    // with the descriptor it was made for.
    StopWatchingLine();
    m_dlg->ForgetLogInOfLostLine();
    UpdateLineState();
    WatchLine();
}
