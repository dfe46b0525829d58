// SPDX-License-Identifier: GPL-3.0-or-later
// Logging the monitor in and out, and resynchronising after a broken
// exchange: what the user is told, and what the program notes of the monitor.

#include "link/Session.h"
#include "app/TextUtil.h"
#include "link/MonitorProtocol.h"
#include "link/exchanges/Ack.h"
#include "link/exchanges/LogInExchange.h"
#include "link/exchanges/ResyncExchange.h"
#include "link/exchanges/WaitingBytes.h"
#include "link/commands/LinkCommands.h"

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

void ShowAckProblem(CSession& dlg, const CAckReply& reply)
{
    dlg.Message(reply.replied ? reply.Reason() : reply.Reason() + NoReplyHint(dlg));
}

void MarkLoggedIn(CSession& dlg, bool in)
{
    dlg.m_link.loggedIn = in;
    if (in)
        dlg.m_link.mayBeMidCommand = false;
    dlg.m_link.stateKnown = true;
    dlg.m_controls.logInButton = in ? "Log OUT" : "Log IN";
    dlg.UpdateData(false);
}

namespace {

// The monitor has left by itself: the program knows it is logged out, and
// the button says so the next time the controls are shown.
void NoteMonitorLeft(CSession& dlg)
{
    dlg.m_link.loggedIn = false;
    dlg.m_link.stateKnown = true;
    dlg.m_controls.logInButton = "Log IN";
}

enum class LogInKind { LoggedIn, AlreadyIn, Refused };

struct CLogInTry {
    LogInKind kind = LogInKind::Refused;
    bool unanswered = false;                 // 'U' brought no byte at all
    CAckReply reply;                         // the answer to the sequence
};

// One log-in: 'U', then the sequence. Shows nothing.
CLogInTry TryLogIn(CSession& dlg)
{
    CLogInTry t;
    const LogInAnswer answer = SendLogIn(dlg.m_link.port);
    t.unanswered = answer == LogInAnswer::Silent;
    // A monitor at its command level needs no sequence; one that asked to be
    // brought into step first may stand there once it is.
    if (answer == LogInAnswer::AlreadyIn ||
        (answer == LogInAnswer::ResyncFirst && Resync(dlg) == ResyncResult::InStep)) {
        t.kind = LogInKind::AlreadyIn;
        return t;
    }
    t.reply = SendLogInSequence(dlg.m_link.port, dlg.m_settings.loginSequence);
    // After a 'U' that brought nothing in its time, a '*' may be its late
    // answer rather than the sequence's: the monitor is asked which it is.
    if (t.unanswered && t.reply.Acknowledged() && ProbeLogIn(dlg.m_link.port) == MonitorLevel::LoggedOut)
        t.reply.byte = Monitor::kNotLoggedIn;
    t.kind = t.reply.Acknowledged() ? LogInKind::LoggedIn : LogInKind::Refused;
    return t;
}

}  // namespace

Outcome LogInOut(CSession& dlg)
{
    const bool monitorLeft = MonitorHasLeft(dlg.m_link.port);
    if (dlg.m_link.loggedIn) {
        if (!monitorLeft)
            return LogOut(dlg);
        NoteMonitorLeft(dlg);                     // and log in again below
    }

    CLogInTry t = TryLogIn(dlg);
    // A 'U' that brought nothing at all may never have reached the monitor
    // (the sequence after it then fell on a monitor that was not listening):
    // one more log-in, unless the line itself is gone.
    if (t.kind == LogInKind::Refused && t.unanswered && dlg.m_link.port.IsOpen() && !dlg.m_link.port.LineLost()) {
        TakeWaitingBytes(dlg.m_link.port);
        t = TryLogIn(dlg);
    }
    if (t.kind == LogInKind::Refused) {
        ShowAckProblem(dlg, t.reply);
        return Outcome::Failed;
    }
    MarkLoggedIn(dlg, true);
    // The log-in is made whatever the register request brings; a request that
    // goes unanswered has told the user so, and the panel keeps its values.
    // A monitor that was at its command level already has its registers read
    // in any case.
    if (t.kind == LogInKind::LoggedIn && dlg.m_link.skipRegisterRequest)
        dlg.m_link.skipRegisterRequest = false;
    else
        RequestRegisters(dlg);
    return Outcome::Done;
}

Outcome LogOut(CSession& dlg, bool unknownState)
{
    const bool monitorLeft = MonitorHasLeft(dlg.m_link.port);
    if (dlg.m_link.loggedIn && monitorLeft) {
        MarkLoggedIn(dlg, false);               // the monitor has gone already
        return Outcome::Done;
    }
    // The log-out byte goes only to a monitor at its command level.
    if (dlg.m_link.mayBeMidCommand && !dlg.m_link.port.LineLost() && Resync(dlg) == ResyncResult::Unsettled) {
        dlg.Message("The monitor did not come back to its command level: the log-out was not sent.");
        return Outcome::Failed;
    }
    const CLogOutReply out = SendLogOut(dlg.m_link.port, dlg.m_link.logoutMode, unknownState);
    dlg.m_link.logoutMode = 0;
    MarkLoggedIn(dlg, false);
    switch (out.result) {
    case LogOutResult::LoggedOut:
        return Outcome::Done;
    case LogOutResult::WasNotLoggedIn:
        dlg.Message("The monitor was not logged in.", MsgIcon::Information);
        return Outcome::Done;
    case LogOutResult::Failed:
        break;
    }
    ShowAckProblem(dlg, out.reply);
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
    // The log-in after a '!' spends no fillers; the fillers after it go on
    // with what is left.
    CResyncBudget budget = StartResync(*dlg.m_clock);
    for (;;) {
        const FillerAnswer answer = SendFillers(dlg.m_link.port, *dlg.m_clock, budget);
        // Silence long enough is a monitor that has dropped whatever it was
        // inside; a monitor that answers but never '?' may still be in it.
        dlg.m_link.mayBeMidCommand = answer == FillerAnswer::Unsettled;
        switch (answer) {
        case FillerAnswer::InStep: return ResyncResult::InStep;
        case FillerAnswer::Unsettled: return ResyncResult::Unsettled;
        case FillerAnswer::Silent: return ResyncResult::Silent;
        case FillerAnswer::NotLoggedIn:
            dlg.m_link.loggedIn = false;
            LogInOut(dlg);
            break;
        }
    }
}

bool EnsureLoggedIn(CSession& dlg)
{
    if (dlg.m_link.loggedIn) {
        if (!MonitorHasLeft(dlg.m_link.port)) {   // other waiting bytes are dropped
            dlg.m_link.skipRegisterRequest = false;
            return true;
        }
        NoteMonitorLeft(dlg);
    }
    LogInOut(dlg);
    if (dlg.m_link.loggedIn) {
        dlg.m_link.skipRegisterRequest = false;
        return true;
    }
    dlg.Message("Unable to communicate.");
    return false;
}
