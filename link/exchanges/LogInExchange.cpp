// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/exchanges/LogInExchange.h"

#include "link/MonitorProtocol.h"
#include "link/SerialPort.h"
#include "link/exchanges/LateReply.h"

LogInAnswer SendLogIn(CSerialPort& port)
{
    port.Send(&Monitor::kLogIn, 1);
    const CAckReply reply = WaitAck(port);
    if (!reply.replied)
        return LogInAnswer::Silent;
    switch (reply.byte) {
    case Monitor::kAck: return LogInAnswer::Acknowledged;
    case Monitor::kUnknown: return LogInAnswer::AlreadyIn;
    case Monitor::kResyncFirst: return LogInAnswer::ResyncFirst;
    default: return LogInAnswer::Other;
    }
}

CAckReply SendLogInSequence(CSerialPort& port, const std::array<uint8_t, 4>& sequence)
{
    static_assert(sizeof sequence == Monitor::kLoginSequenceLength, "the sequence is four bytes");
    port.SendSecret(sequence.data(), Monitor::kLoginSequenceLength);
    return WaitAck(port);
}

CLogOutReply SendLogOut(CSerialPort& port, uint8_t mode, bool probeWhenSilent)
{
    CLogOutReply out;
    const uint8_t logout = Monitor::kLogOutBase + mode;
    port.Send(&logout, 1);
    out.reply = WaitAck(port);
    if (out.reply.Acknowledged()) {
        out.result = LogOutResult::LoggedOut;
        return out;
    }
    if (probeWhenSilent && !out.reply.replied && port.IsOpen() && !port.LineLost()) {
        port.Send(&Monitor::kFiller, 1);
        const CAckReply probe = WaitAck(port);
        if (probe.replied && probe.byte == Monitor::kNotLoggedIn)
            out.result = LogOutResult::WasNotLoggedIn;
    }
    return out;
}

MonitorLevel ProbeLogIn(CSerialPort& port)
{
    port.Drain();
    port.Send(&Monitor::kFiller, 1);
    if (AwaitFinalReply(port, Monitor::kReplyMs) == 0)
        return MonitorLevel::Unknown;
    while (port.WaitFor(1, kQuietAfterUnknownMs, false) > 0) {
    }
    switch (port.m_rxBuffer[port.m_rxCount - 1]) {
    case Monitor::kUnknown: return MonitorLevel::LoggedIn;
    case Monitor::kNotLoggedIn: return MonitorLevel::LoggedOut;
    default: return MonitorLevel::Unknown;
    }
}
