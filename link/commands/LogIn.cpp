// SPDX-License-Identifier: GPL-3.0-or-later
// Logging the monitor in and out, the one-byte acknowledge and resynchronising
// after a broken exchange.

#include "link/Session.h"
#include "app/TextUtil.h"
#include "link/MonitorProtocol.h"
#include "link/exchanges/Ack.h"
#include "link/commands/LinkCommands.h"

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
static std::string NoReplyHint(const CSession& dlg)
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

static void ShowAckProblem(CSession& dlg, const CAckReply& reply)
{
    dlg.Message(reply.replied ? reply.Reason() : reply.Reason() + NoReplyHint(dlg));
}

static void MarkLoggedIn(CSession& dlg, bool in)
{
    dlg.m_link.loggedIn = in;
    dlg.m_link.stateKnown = true;
    dlg.m_controls.logInButton = in ? "Log OUT" : "Log IN";
    dlg.UpdateData(false);
}

bool CheckAck(CSession& dlg, bool show)
{
    const CAckReply reply = WaitAck(dlg.m_link.port);
    if (reply.Acknowledged())
        return true;
    if (show)
        ShowAckProblem(dlg, reply);
    return false;
}

namespace {

enum class LogInTry { LoggedIn, AlreadyIn, Refused };

// One log-in: 'U', then the sequence. `unanswered` tells that 'U' brought no
// byte at all; `reply` is the answer to the sequence. Shows nothing.
LogInTry TryLogIn(CSession& dlg, bool& unanswered, CAckReply& reply)
{
    CSerialPort& port = dlg.m_link.port;
    port.Send(&Monitor::kLogIn, 1);
    unanswered = false;
    if (!CheckAck(dlg, false)) {
        // A reply counts only if it came in this exchange.
        const bool replied = port.m_rxCount > 0;
        unanswered = !replied;
        if (replied && port.m_rxBuffer[0] == Monitor::kResyncFirst)
            Resync(dlg);
        if (port.m_rxCount > 0 && port.m_rxBuffer[0] == Monitor::kUnknown)
            return LogInTry::AlreadyIn;
    }
    port.SendSecret(dlg.m_settings.loginSequence.data(), Monitor::kLoginSequenceLength);
    reply = WaitAck(port);
    return reply.Acknowledged() ? LogInTry::LoggedIn : LogInTry::Refused;
}

}  // namespace

Outcome LogInOut(CSession& dlg)
{
    dlg.m_link.port.Drain();
    if (dlg.m_link.loggedIn) {
        if (!MonitorLeft(dlg.m_link.port))
            return LogOut(dlg);
        dlg.m_link.loggedIn = false;                  // and log in again below
        dlg.m_link.stateKnown = true;
        dlg.m_controls.logInButton = "Log IN";
    }

    bool unanswered = false;
    CAckReply reply;
    LogInTry result = TryLogIn(dlg, unanswered, reply);
    // A 'U' that brought nothing at all may never have reached the monitor
    // (the sequence after it then fell on a monitor that was not listening):
    // one more log-in, unless the line itself is gone.
    if (result == LogInTry::Refused && unanswered && dlg.m_link.port.IsOpen() && !dlg.m_link.port.LineLost()) {
        dlg.m_link.port.Drain();
        result = TryLogIn(dlg, unanswered, reply);
    }
    if (result == LogInTry::Refused) {
        ShowAckProblem(dlg, reply);
        return Outcome::Failed;
    }
    MarkLoggedIn(dlg, true);
    if (result == LogInTry::AlreadyIn) {          // already at command level
        RequestRegisters(dlg);
        return Outcome::Done;
    }
    // The log-in is made whatever the register request brings; a request that
    // goes unanswered has told the user so, and the panel keeps its values.
    if (dlg.m_link.skipRegisterRequest)
        dlg.m_link.skipRegisterRequest = false;
    else
        RequestRegisters(dlg);
    return Outcome::Done;
}

Outcome LogOut(CSession& dlg, bool unknownState)
{
    CSerialPort& port = dlg.m_link.port;
    port.Drain();
    if (dlg.m_link.loggedIn && MonitorLeft(port)) {
        MarkLoggedIn(dlg, false);               // the monitor has gone already
        return Outcome::Done;
    }
    const uint8_t logout = Monitor::kLogOutBase + dlg.m_link.logoutMode;
    port.Send(&logout, 1);
    dlg.m_link.logoutMode = 0;
    const CAckReply reply = WaitAck(port);
    MarkLoggedIn(dlg, false);
    if (reply.Acknowledged())
        return Outcome::Done;
    if (unknownState && !reply.replied && port.IsOpen() && !port.LineLost()) {
        // A monitor that is not logged in lets the log-out byte pass unanswered
        // and answers a filler with '!'; a board that is not there, nothing.
        port.Send(&Monitor::kFiller, 1);
        const CAckReply probe = WaitAck(port);
        if (probe.replied && probe.byte == Monitor::kNotLoggedIn) {
            dlg.Message("The monitor was not logged in.", MsgIcon::Information);
            return Outcome::Done;
        }
    }
    ShowAckProblem(dlg, reply);
    return Outcome::Failed;
}

ResyncResult Resync(CSession& dlg)
{
    // A '!' logs in from here, and a '#' to that log-in resynchronises again:
    // one level of that is the monitor recovering, more is a board talking nonsense.
    if (dlg.m_link.resyncDepth > 1)
        return ResyncResult::Unsettled;
    struct Depth {
        int& d;
        explicit Depth(int& depth) : d(depth) { ++d; }
        ~Depth() { --d; }
    } depth(dlg.m_link.resyncDepth);
    int64_t lastHeardMs = dlg.m_clock->NowMs();
    for (int filler = 0; filler < kResyncLimit; ++filler) {
        dlg.m_link.port.Send(&Monitor::kFiller, 1);
        if (dlg.m_link.port.WaitFor(1, Monitor::kReplyMs, true) == 0) {
            if (dlg.m_clock->NowMs() - lastHeardMs >= kResyncSilenceMs)
                return ResyncResult::Silent;
            continue;
        }
        lastHeardMs = dlg.m_clock->NowMs();
        const uint8_t reply = dlg.m_link.port.m_rxBuffer[0];
        if (reply == Monitor::kUnknown)
            return ResyncResult::InStep;
        if (reply == Monitor::kNotLoggedIn) {
            dlg.m_link.loggedIn = false;
            LogInOut(dlg);
        }
    }
    return ResyncResult::Unsettled;
}

bool EnsureLoggedIn(CSession& dlg)
{
    if (dlg.m_link.loggedIn) {
        dlg.m_link.port.Drain();                      // other waiting bytes are dropped
        if (MonitorLeft(dlg.m_link.port)) {
            dlg.m_link.loggedIn = false;
            dlg.m_link.stateKnown = true;
            dlg.m_controls.logInButton = "Log IN";
        } else {
            dlg.m_link.skipRegisterRequest = false;
            return true;
        }
    }
    LogInOut(dlg);
    if (dlg.m_link.loggedIn) {
        dlg.m_link.skipRegisterRequest = false;
        return true;
    }
    dlg.Message("Unable to communicate.");
    return false;
}
