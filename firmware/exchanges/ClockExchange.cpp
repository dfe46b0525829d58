// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/exchanges/ClockExchange.h"

#include "firmware/exchanges/MonitorReply.h"
#include "link/MonitorProtocol.h"
#include "link/SerialPort.h"

#include <algorithm>

namespace {

constexpr int kGetReplyBytes = kClockRecordLength + 1;   // the record and '*'

}  // namespace

ClockReply SetBoardClock(CSerialPort& port, const CClockRecord& record)
{
    port.Drain();
    port.Send(&Monitor::kClockSet, 1);
    const uint32_t got = port.WaitFor(1, Monitor::kReplyMs, true);
    if (OnlyReply(port, Monitor::kUnknown))
        return ClockReply::NotRecognized;
    if (got != 1)
        return ClockReply::NoReply;
    if (port.m_rxBuffer[0] != Monitor::kAck)
        return ClockReply::CommunicationError;
    port.Send(record.data(), kClockRecordLength);
    if (port.WaitFor(1, Monitor::kReplyMs, true) != 1)
        return ClockReply::NoReply;
    return port.m_rxBuffer[0] == Monitor::kAck ? ClockReply::Ok : ClockReply::CommunicationError;
}

ClockReply GetBoardClock(CSerialPort& port, CClockRecord& record)
{
    port.Drain();
    port.Send(&Monitor::kClockGet, 1);
    const uint32_t got = port.WaitFor(kGetReplyBytes, Monitor::kReplyMs, true);
    if (OnlyReply(port, Monitor::kUnknown))
        return ClockReply::NotRecognized;
    if (got != kGetReplyBytes)
        return ClockReply::NoReply;
    if (port.m_rxBuffer[kClockRecordLength] != Monitor::kAck)
        return ClockReply::CommunicationError;
    std::copy_n(port.m_rxBuffer, kClockRecordLength, record.begin());
    return ClockReply::Ok;
}
