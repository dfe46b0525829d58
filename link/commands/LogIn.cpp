// SPDX-License-Identifier: GPL-3.0-or-later
// Logging the monitor in and out, the one-byte acknowledge and resynchronising
// after a broken exchange.

#include "app/CompanionDlg.h"
#include "app/TextUtil.h"
#include "link/MonitorProtocol.h"
#include "link/exchanges/Ack.h"

namespace {

// A monitor that answers the fillers but never with '?' is given this many;
// then the caller reports its own failure.
constexpr int kResyncLimit = 10;
// A line that brings no byte at all for this long holds no board that will
// answer: the resynchronisation stops, and its caller with it.
constexpr int kResyncSilenceMs = 2000;

}  // namespace

// A lone 0xAA waiting in the port means the monitor has left by itself.
static bool MonitorLeft(const CSerialPort& port)
{
    return port.m_rxCount == 1 && port.m_rxBuffer[0] == Monitor::kLeftMonitor;
}

// The second line of "No reply": what the user can check, given the port's state.
static std::string NoReplyHint(const CCompanionDlg& dlg)
{
    if (dlg.m_link.port.LineLost())
        return "\n" + LineHungUpText(dlg.m_comPort);
    if (!dlg.m_link.port.IsOpen())
        return Format("\nCOM%d is not open: choose the board's port in Options > \"Serial Port\".",
                      dlg.m_comPort);
    return Format("\nCheck that the board is on and connected to COM%d (%s), and that Options > "
                  "Hardware names this board.",
                  dlg.m_comPort, dlg.m_link.port.DevicePath().c_str());
}

static void ShowAckProblem(CCompanionDlg& dlg, const CAckReply& reply)
{
    dlg.Message(reply.replied ? reply.Reason() : reply.Reason() + NoReplyHint(dlg));
}

static void MarkLoggedIn(CCompanionDlg& dlg, bool in)
{
    dlg.m_link.loggedIn = in;
    dlg.m_link.stateKnown = true;
    dlg.m_controls.logInButton = in ? "Log OUT" : "Log IN";
    dlg.UpdateData(false);
}

bool CCompanionDlg::CheckAck(bool show)
{
    const CAckReply reply = WaitAck(m_link.port);
    if (reply.Acknowledged())
        return true;
    if (show)
        ShowAckProblem(*this, reply);
    return false;
}

namespace {

enum class LogInTry { LoggedIn, AlreadyIn, Refused };

// One log-in: 'U', then the sequence. `unanswered` tells that 'U' brought no
// byte at all; `reply` is the answer to the sequence. Shows nothing.
LogInTry TryLogIn(CCompanionDlg& dlg, bool& unanswered, CAckReply& reply)
{
    CSerialPort& port = dlg.m_link.port;
    port.Send(&Monitor::kLogIn, 1);
    unanswered = false;
    if (!dlg.CheckAck(false)) {
        // A reply counts only if it came in this exchange.
        const bool replied = port.m_rxCount > 0;
        unanswered = !replied;
        if (replied && port.m_rxBuffer[0] == Monitor::kResyncFirst)
            dlg.Resync();
        if (port.m_rxCount > 0 && port.m_rxBuffer[0] == Monitor::kUnknown)
            return LogInTry::AlreadyIn;
    }
    port.SendSecret(dlg.m_settings.loginSequence.data(), Monitor::kLoginSequenceLength);
    reply = WaitAck(port);
    return reply.Acknowledged() ? LogInTry::LoggedIn : LogInTry::Refused;
}

}  // namespace

Outcome CCompanionDlg::LogInOut()
{
    m_link.port.Drain();
    if (m_link.loggedIn) {
        if (!MonitorLeft(m_link.port))
            return LogOut();
        m_link.loggedIn = false;                  // and log in again below
        m_link.stateKnown = true;
        m_controls.logInButton = "Log IN";
    }

    bool unanswered = false;
    CAckReply reply;
    LogInTry result = TryLogIn(*this, unanswered, reply);
    // A 'U' that brought nothing at all may never have reached the monitor
    // (the sequence after it then fell on a monitor that was not listening):
    // one more log-in, unless the line itself is gone.
    if (result == LogInTry::Refused && unanswered && m_link.port.IsOpen() && !m_link.port.LineLost()) {
        m_link.port.Drain();
        result = TryLogIn(*this, unanswered, reply);
    }
    if (result == LogInTry::Refused) {
        ShowAckProblem(*this, reply);
        return Outcome::Failed;
    }
    MarkLoggedIn(*this, true);
    if (result == LogInTry::AlreadyIn) {          // already at command level
        RequestRegisters();
        return Outcome::Done;
    }
    // The log-in is made whatever the register request brings; a request that
    // goes unanswered has told the user so, and the panel keeps its values.
    if (m_link.skipRegisterRequest)
        m_link.skipRegisterRequest = false;
    else
        RequestRegisters();
    return Outcome::Done;
}

Outcome CCompanionDlg::LogOut(bool unknownState)
{
    CSerialPort& port = m_link.port;
    port.Drain();
    if (m_link.loggedIn && MonitorLeft(port)) {
        MarkLoggedIn(*this, false);               // the monitor has gone already
        return Outcome::Done;
    }
    const uint8_t logout = Monitor::kLogOutBase + m_link.logoutMode;
    port.Send(&logout, 1);
    m_link.logoutMode = 0;
    const CAckReply reply = WaitAck(port);
    MarkLoggedIn(*this, false);
    if (reply.Acknowledged())
        return Outcome::Done;
    if (unknownState && !reply.replied && port.IsOpen() && !port.LineLost()) {
        // A monitor that is not logged in lets the log-out byte pass unanswered
        // and answers a filler with '!'; a board that is not there, nothing.
        port.Send(&Monitor::kFiller, 1);
        const CAckReply probe = WaitAck(port);
        if (probe.replied && probe.byte == Monitor::kNotLoggedIn) {
            Message("The monitor was not logged in.", MsgIcon::Information);
            return Outcome::Done;
        }
    }
    ShowAckProblem(*this, reply);
    return Outcome::Failed;
}

ResyncResult CCompanionDlg::Resync()
{
    // A '!' logs in from here, and a '#' to that log-in resynchronises again:
    // one level of that is the monitor recovering, more is a board talking nonsense.
    if (m_link.resyncDepth > 1)
        return ResyncResult::Unsettled;
    struct Depth {
        int& d;
        explicit Depth(int& depth) : d(depth) { ++d; }
        ~Depth() { --d; }
    } depth(m_link.resyncDepth);
    int64_t lastHeardMs = m_clock->NowMs();
    for (int filler = 0; filler < kResyncLimit; ++filler) {
        m_link.port.Send(&Monitor::kFiller, 1);
        if (m_link.port.WaitFor(1, Monitor::kReplyMs, true) == 0) {
            if (m_clock->NowMs() - lastHeardMs >= kResyncSilenceMs)
                return ResyncResult::Silent;
            continue;
        }
        lastHeardMs = m_clock->NowMs();
        const uint8_t reply = m_link.port.m_rxBuffer[0];
        if (reply == Monitor::kUnknown)
            return ResyncResult::InStep;
        if (reply == Monitor::kNotLoggedIn) {
            m_link.loggedIn = false;
            LogInOut();
        }
    }
    return ResyncResult::Unsettled;
}

bool CCompanionDlg::EnsureLoggedIn()
{
    if (m_link.loggedIn) {
        m_link.port.Drain();                      // other waiting bytes are dropped
        if (MonitorLeft(m_link.port)) {
            m_link.loggedIn = false;
            m_link.stateKnown = true;
            m_controls.logInButton = "Log IN";
        } else {
            m_link.skipRegisterRequest = false;
            return true;
        }
    }
    LogInOut();
    if (m_link.loggedIn) {
        m_link.skipRegisterRequest = false;
        return true;
    }
    Message("Unable to communicate.");
    return false;
}
