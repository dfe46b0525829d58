// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/exchanges/ClockExchange.h"

#include "firmware/exchanges/MonitorReply.h"
#include "link/MonitorProtocol.h"
#include "link/SerialPort.h"

#include <algorithm>

namespace {

// Both exchanges drain the port, send one command letter and sort the reply into a result kind,
// trying once. Setting waits twice, since the record goes out only after the first '*' has come.
// Getting waits once for eight bytes, the record with its '*' last.
constexpr int kGetReplyBytes = kClockRecordLength + 1;   // the record and '*'

using Kind = CClockResult::Kind;

CClockResult ClockResult(Kind kind)
{
    CClockResult result;
    result.kind = kind;
    return result;
}

}  // namespace

CClockResult SetBoardClock(CSerialPort& port, const CClockRecord& record)
{
    port.Drain();
    port.Send(&Monitor::kClockSet, 1);
    const uint32_t got = port.WaitFor(1, Monitor::kReplyMs, true);
    // Tested before the '*' check, which would turn a lone '?' into CommunicationError.
    if (OnlyReply(port, Monitor::kUnknown))
        return ClockResult(Kind::NotRecognized);
    if (got != 1)
        return ClockResult(Kind::NoReply);
    if (port.m_rxBuffer[0] != Monitor::kAck)
        return ClockResult(Kind::CommunicationError);
    port.Send(record.data(), kClockRecordLength);
    if (port.WaitFor(1, Monitor::kReplyMs, true) != 1)
        return ClockResult(Kind::NoReply);
    return ClockResult(port.m_rxBuffer[0] == Monitor::kAck ? Kind::Ok : Kind::CommunicationError);
}

CClockResult GetBoardClock(CSerialPort& port, CClockRecord& record)
{
    port.Drain();
    port.Send(&Monitor::kClockGet, 1);
    const uint32_t got = port.WaitFor(kGetReplyBytes, Monitor::kReplyMs, true);
    // A lone '?' is also shorter than eight bytes, so the length test below would call it NoReply.
    if (OnlyReply(port, Monitor::kUnknown))
        return ClockResult(Kind::NotRecognized);
    if (got != kGetReplyBytes)
        return ClockResult(Kind::NoReply);
    if (port.m_rxBuffer[kClockRecordLength] != Monitor::kAck)
        return ClockResult(Kind::CommunicationError);
    // Copied only after the length and the '*' have passed: a failed exchange leaves the caller's
    // record as it was.
    std::copy_n(port.m_rxBuffer, kClockRecordLength, record.begin());
    return ClockResult(Kind::Ok);
}
