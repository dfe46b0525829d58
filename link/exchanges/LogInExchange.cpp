// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/exchanges/LogInExchange.h"

#include "link/MonitorProtocol.h"
#include "link/SerialPort.h"
#include "link/exchanges/LateReply.h"

namespace {

// Exchanges the log-in and log-out bytes with the monitor and sorts its answers, keeping silence
// apart from an unexpected byte. The senders take their answer through WaitAck, while the probe
// gathers bytes until the line falls quiet and judges the last one. Nothing is retried here, so a
// caller decides what follows from the kind or reply it gets.
CLogInResult::Kind LogInKindOf(const CAckResult& reply)
{
    using Kind = CLogInResult::Kind;
    if (!reply.replied())
        return Kind::Silent;
    switch (reply.byte) {
    case Monitor::kAck: return Kind::Ok;
    case Monitor::kUnknown: return Kind::AlreadyIn;
    case Monitor::kResyncFirst: return Kind::ResyncFirst;
    default: return Kind::Other;
    }
}

CLogInProbeResult::Kind LevelOf(uint8_t lastByte)
{
    using Kind = CLogInProbeResult::Kind;
    switch (lastByte) {
    case Monitor::kUnknown: return Kind::LoggedIn;
    case Monitor::kNotLoggedIn: return Kind::LoggedOut;
    default: return Kind::Unknown;
    }
}

}  // namespace

CLogInResult SendLogIn(CSerialPort& port)
{
    port.Send(&Monitor::kLogIn, 1);
    CLogInResult result;
    result.kind = LogInKindOf(WaitAck(port));
    return result;
}

CAckResult SendLogInSequence(CSerialPort& port, const std::array<uint8_t, 4>& sequence)
{
    static_assert(sizeof sequence == Monitor::kLoginSequenceLength, "the sequence is four bytes");
    port.SendSecret(sequence.data(), Monitor::kLoginSequenceLength);
    return WaitAck(port);
}

CLogOutResult SendLogOut(CSerialPort& port, uint8_t mode, bool probeWhenSilent)
{
    CLogOutResult out;
    const uint8_t logout = Monitor::kLogOutBase + mode;
    port.Send(&logout, 1);
    out.reply = WaitAck(port);
    if (out.reply.ok()) {
        out.kind = CLogOutResult::Kind::Ok;
        return out;
    }
    // Only silence is probed: an answer other than the acknowledge stays Failed. The filler's
    // answer is kept out of out.reply, which goes on describing the log-out byte.
    if (probeWhenSilent && !out.reply.replied() && port.IsOpen() && !port.LineLost()) {
        port.Send(&Monitor::kFiller, 1);
        const CAckResult probe = WaitAck(port);
        if (probe.replied() && probe.byte == Monitor::kNotLoggedIn)
            out.kind = CLogOutResult::Kind::WasNotLoggedIn;
    }
    return out;
}

CLogInProbeResult ProbeLogIn(CSerialPort& port)
{
    CLogInProbeResult result;
    port.Drain();
    port.Send(&Monitor::kFiller, 1);
    if (AwaitFinalReply(port, Monitor::kReplyMs) == 0)
        return result;
    // Each further byte starts the quiet wait again, so a late '?' followed by '!' is judged by
    // the '!' and gives LoggedOut.
    while (port.WaitFor(1, kQuietAfterUnknownMs, false) > 0) {
    }
    result.kind = LevelOf(port.m_rxBuffer[port.m_rxCount - 1]);
    return result;
}
