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
        return Format("\nThe line on COM%d hung up: connect the board, then choose Options > \"Reconnect\".",
                      dlg.m_comPort);
    if (!dlg.m_link.port.IsOpen())
        return Format("\nCOM%d is not open: choose the board's port in Options > \"Serial Port\".",
                      dlg.m_comPort);
    return Format("\nCheck that the board is on and connected to COM%d (%s), and that Options > "
                  "Hardware names this board.",
                  dlg.m_comPort, dlg.m_link.port.DevicePath().c_str());
}

bool CCompanionDlg::CheckAck(bool show)
{
    const CAckReply reply = WaitAck(m_link.port);
    if (reply.Acknowledged())
        return true;
    if (show)
        Message(reply.replied ? reply.Reason() : reply.Reason() + NoReplyHint(*this));
    return false;
}

Outcome CCompanionDlg::LogInOut()
{
    m_link.port.Drain();
    if (m_link.loggedIn) {
        if (MonitorLeft(m_link.port)) {
            m_link.loggedIn = false;              // and log in again below
            m_controls.logInButton = "Log IN";
        } else {
            const uint8_t logout = Monitor::kLogOutBase + m_link.logoutMode;
            m_link.port.Send(&logout, 1);
            m_link.logoutMode = 0;
            const bool acknowledged = CheckAck(true);
            m_link.loggedIn = false;
            m_controls.logInButton = "Log IN";
            UpdateData(false);
            return acknowledged ? Outcome::Done : Outcome::Failed;
        }
    }

    m_link.port.Send(&Monitor::kLogIn, 1);
    if (!CheckAck(false)) {
        // A reply counts only if it came in this exchange.
        const bool replied = m_link.port.m_rxCount > 0;
        if (replied && m_link.port.m_rxBuffer[0] == Monitor::kResyncFirst)
            Resync();
        if (m_link.port.m_rxCount > 0 && m_link.port.m_rxBuffer[0] == Monitor::kUnknown) {
            m_link.loggedIn = true;               // already at command level
            m_controls.logInButton = "Log OUT";
            UpdateData(false);
            RequestRegisters();
            return Outcome::Done;
        }
    }

    m_link.port.SendSecret(m_settings.loginSequence.data(), Monitor::kLoginSequenceLength);
    if (!CheckAck(true))
        return Outcome::Failed;
    m_link.loggedIn = true;
    m_controls.logInButton = "Log OUT";
    UpdateData(false);
    // The log-in is made whatever the register request brings; a request that
    // goes unanswered has told the user so, and the panel keeps its values.
    if (m_link.skipRegisterRequest)
        m_link.skipRegisterRequest = false;
    else
        RequestRegisters();
    return Outcome::Done;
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
