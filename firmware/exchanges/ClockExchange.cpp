// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/exchanges/ClockExchange.h"

#include "link/Session.h"
#include "link/MonitorProtocol.h"

#include <algorithm>

namespace {

constexpr int kGetReplyBytes = kClockRecordLength + 1;   // the record and '*'

bool OnlyReply(const CSerialPort& port, uint8_t byte)
{
    return port.m_rxCount == 1 && port.m_rxBuffer[0] == byte;
}

}  // namespace

const char* CClockResult::message() const
{
    switch (kind) {
    case Kind::Ok: return "";
    case Kind::NotRecognized: return "Command was Not Recognized.";
    case Kind::NoReply: return "No Reply";
    case Kind::CommunicationError: return "Communication Error.";
    }
    return "";
}

CClockResult SetBoardClock(CSession& dlg, const CClockRecord& record)
{
    using Kind = CClockResult::Kind;
    CSerialPort& port = dlg.m_link.port;
    port.Drain();
    port.Send(&Monitor::kClockSet, 1);
    const uint32_t got = port.WaitFor(1, Monitor::kReplyMs, true);
    if (OnlyReply(port, Monitor::kUnknown))
        return {Kind::NotRecognized};
    if (got != 1)
        return {Kind::NoReply};
    if (port.m_rxBuffer[0] != Monitor::kAck)
        return {Kind::CommunicationError};
    port.Send(record.data(), kClockRecordLength);
    if (port.WaitFor(1, Monitor::kReplyMs, true) != 1)
        return {Kind::NoReply};
    return {port.m_rxBuffer[0] == Monitor::kAck ? Kind::Ok : Kind::CommunicationError};
}

CClockResult GetBoardClock(CSession& dlg, CClockRecord& record)
{
    using Kind = CClockResult::Kind;
    CSerialPort& port = dlg.m_link.port;
    port.Drain();
    port.Send(&Monitor::kClockGet, 1);
    const uint32_t got = port.WaitFor(kGetReplyBytes, Monitor::kReplyMs, true);
    if (OnlyReply(port, Monitor::kUnknown))
        return {Kind::NotRecognized};
    if (got != kGetReplyBytes)
        return {Kind::NoReply};
    if (port.m_rxBuffer[kClockRecordLength] != Monitor::kAck)
        return {Kind::CommunicationError};
    std::copy_n(port.m_rxBuffer, kClockRecordLength, record.begin());
    return {Kind::Ok};
}
