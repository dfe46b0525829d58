// SPDX-License-Identifier: GPL-3.0-or-later
// Logging the monitor in and out, and resynchronising after a broken
// exchange: what the user is told, and what the program notes of the monitor.

#include "link/Session.h"
#include "base/TextUtil.h"
#include "link/Line.h"
#include "link/MonitorProtocol.h"
#include "link/exchanges/Ack.h"
#include "link/exchanges/LogInExchange.h"
#include "link/exchanges/ResyncExchange.h"
#include "link/exchanges/WaitingBytes.h"
#include "link/commands/LinkHandlers.h"

// The second line of "No reply": what the user can check, given the port's state.
static std::string NoReplyHint(const CSession& session)
{
    if (session.Link().port.LineLost())
        return "\n" + LineHungUpText(session.Config().comPort);
    if (!session.Link().port.IsOpen())
        return Format("\nCOM%d is not open: choose the board's port in Options > \"Serial Port\".",
                      session.Config().comPort);
    return Format("\nCheck that the board is on and connected to COM%d (%s), and that Options > "
                  "Hardware names this board.",
                  session.Config().comPort, session.Link().port.DevicePath().c_str());
}

void ShowAckProblem(CSession& session, const CAckResult& reply)
{
    session.Message(reply.replied() ? AckProblemText(reply) : AckProblemText(reply) + NoReplyHint(session));
}

void MarkLoggedIn(CSession& session, bool in)
{
    session.Link().loggedIn = in;
    if (in)
        session.Link().mayBeMidCommand = false;
    session.Link().stateKnown = true;
    session.Controls().logInButton = in ? "Log OUT" : "Log IN";
    session.UpdateData(false);
}

namespace {

// The monitor has left by itself: the program knows it is logged out, and
// the button says so the next time the controls are shown.
void NoteMonitorLeft(CSession& session)
{
    session.Link().loggedIn = false;
    session.Link().stateKnown = true;
    session.Controls().logInButton = "Log IN";
}

enum class LogInKind { LoggedIn, AlreadyIn, Refused };

struct CLogInTry {
    LogInKind kind = LogInKind::Refused;
    bool unanswered = false;                 // 'U' brought no byte at all
    CAckResult reply;                        // the answer to the sequence
};

// One log-in: 'U', then the sequence. Shows nothing.
CLogInTry TryLogIn(CSession& session)
{
    CLogInTry t;
    const CLogInResult::Kind answer = SendLogIn(session.Link().port).kind;
    t.unanswered = answer == CLogInResult::Kind::Silent;
    // A monitor at its command level needs no sequence; one that asked to be
    // brought into step first may stand there once it is.
    if (answer == CLogInResult::Kind::AlreadyIn ||
        (answer == CLogInResult::Kind::ResyncFirst && Resync(session) == ResyncResult::InStep)) {
        t.kind = LogInKind::AlreadyIn;
        return t;
    }
    t.reply = SendLogInSequence(session.Link().port, session.Config().settings.loginSequence);
    // After a 'U' that brought nothing in its time, a '*' may be its late
    // answer rather than the sequence's: the monitor is asked which it is.
    if (t.unanswered && t.reply.ok() &&
        ProbeLogIn(session.Link().port).kind == CLogInProbeResult::Kind::LoggedOut)
        t.reply = AckResultOf(Monitor::kNotLoggedIn);
    t.kind = t.reply.ok() ? LogInKind::LoggedIn : LogInKind::Refused;
    return t;
}

}  // namespace

Outcome LogInOut(CSession& session)
{
    const bool monitorLeft = MonitorHasLeft(session.Link().port);
    if (session.Link().loggedIn) {
        if (!monitorLeft)
            return LogOut(session);
        NoteMonitorLeft(session);                     // and log in again below
    }

    CLogInTry t = TryLogIn(session);
    // A 'U' that brought nothing at all may never have reached the monitor
    // (the sequence after it then fell on a monitor that was not listening):
    // one more log-in, unless the line itself is gone.
    const CSerialPort& port = session.Link().port;
    if (t.kind == LogInKind::Refused && t.unanswered && port.IsOpen() && !port.LineLost()) {
        TakeWaitingBytes(session.Link().port);
        t = TryLogIn(session);
    }
    if (t.kind == LogInKind::Refused) {
        ShowAckProblem(session, t.reply);
        return Outcome::Failed;
    }
    MarkLoggedIn(session, true);
    // The log-in is made whatever the register request brings; a request that
    // goes unanswered has told the user so, and the panel keeps its values.
    // A monitor that was at its command level already has its registers read
    // in any case.
    if (t.kind == LogInKind::LoggedIn && session.Link().skipRegisterRequest)
        session.Link().skipRegisterRequest = false;
    else
        RequestRegisters(session);
    return Outcome::Done;
}

Outcome LogOut(CSession& session, bool unknownState)
{
    const bool monitorLeft = MonitorHasLeft(session.Link().port);
    if (session.Link().loggedIn && monitorLeft) {
        MarkLoggedIn(session, false);               // the monitor has gone already
        return Outcome::Done;
    }
    // The log-out byte goes only to a monitor at its command level.
    const CLinkState& link = session.Link();
    if (link.mayBeMidCommand && !link.port.LineLost() && Resync(session) == ResyncResult::Unsettled) {
        session.Message("The monitor did not come back to its command level: the log-out was not sent.");
        return Outcome::Failed;
    }
    const CLogOutResult out = SendLogOut(session.Link().port, session.Link().logoutMode, unknownState);
    session.Link().logoutMode = 0;
    MarkLoggedIn(session, false);
    switch (out.kind) {
    case CLogOutResult::Kind::Ok:
        return Outcome::Done;
    case CLogOutResult::Kind::WasNotLoggedIn:
        session.Message("The monitor was not logged in.", MsgIcon::Information);
        return Outcome::Done;
    case CLogOutResult::Kind::Failed:
        break;
    }
    ShowAckProblem(session, out.reply);
    return Outcome::Failed;
}

ResyncResult Resync(CSession& session)
{
    // A '!' logs in from here, and a '#' to that log-in resynchronises again:
    // one level of that is the monitor recovering, more is a board talking nonsense.
    if (session.Link().resyncDepth > 1)
        return ResyncResult::Unsettled;
    struct Depth {
        int& d;
        explicit Depth(int& depth) : d(depth) { ++d; }
        ~Depth() { --d; }
    } depth(session.Link().resyncDepth);
    // The log-in after a '!' spends no fillers; the fillers after it go on
    // with what is left.
    CResyncBudget budget = StartResync(session.Clock());
    for (;;) {
        const CFillerResult::Kind answer = SendFillers(session.Link().port, session.Clock(), budget).kind;
        // Silence long enough is a monitor that has dropped whatever it was
        // inside; a monitor that answers but never '?' may still be in it.
        session.Link().mayBeMidCommand = answer == CFillerResult::Kind::Unsettled;
        switch (answer) {
        case CFillerResult::Kind::Ok: return ResyncResult::InStep;
        case CFillerResult::Kind::Unsettled: return ResyncResult::Unsettled;
        case CFillerResult::Kind::Silent: return ResyncResult::Silent;
        case CFillerResult::Kind::NotLoggedIn:
            session.Link().loggedIn = false;
            LogInOut(session);
            break;
        }
    }
}

bool EnsureLoggedIn(CSession& session)
{
    if (session.Link().loggedIn) {
        if (!MonitorHasLeft(session.Link().port)) {   // other waiting bytes are dropped
            session.Link().skipRegisterRequest = false;
            return true;
        }
        NoteMonitorLeft(session);
    }
    LogInOut(session);
    if (session.Link().loggedIn) {
        session.Link().skipRegisterRequest = false;
        return true;
    }
    session.Message("Unable to communicate.");
    return false;
}

CLine BoardLine(CSession& session)
{
    return CLine(session.Link(), session.Clock(), [&session] { return Resync(session) != ResyncResult::Silent; });
}

std::string WithGoneCause(const CSession& session, const std::string& message, const CLine& line)
{
    if (line.HungUp())
        return message + "\n" + LineHungUpText(session.Config().comPort);
    return line.Silent() ? message + "\n" + BoardSilentText(session.Config().comPort) : message;
}
