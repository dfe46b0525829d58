// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/exchanges/RegisterExchange.h"

#include "link/MonitorProtocol.h"
#include "link/SerialPort.h"

#include <algorithm>

// Reads the machine registers in one exchange and writes to them in another, telling silence from
// a wrong answer. A read drops stale bytes first, then copies values only once the full count has
// come and its last byte is the acknowledge, so a failed read leaves them all zero.
CRegisterReadResult ReadRegisters(CSerialPort& port, uint32_t replyLength)
{
    CRegisterReadResult read;
    port.Drain();
    port.Send(&Monitor::kReadRegisters, 1);
    // Seven is six values plus the acknowledge, which fills values exactly; with 6, five are
    // copied and values[5] stays 0.
    const uint32_t n = std::min<uint32_t>(replyLength, 7);
    if (port.WaitFor(n, Monitor::kReplyMs, true) < n) {
        read.kind = CRegisterReadResult::Kind::NoReply;
        return read;
    }
    const uint8_t* reply = port.m_rxBuffer;
    if (reply[n - 1] != Monitor::kAck) {
        read.kind = CRegisterReadResult::Kind::UnexpectedReply;
        return read;
    }
    std::copy_n(reply, n - 1, read.values);
    read.kind = CRegisterReadResult::Kind::Ok;
    return read;
}

namespace {

CRegisterWriteResult::Kind WriteAnswer(CSerialPort& port)
{
    using Kind = CRegisterWriteResult::Kind;
    if (port.WaitFor(1, Monitor::kReplyMs, true) == 0)
        return Kind::NoReply;
    switch (port.m_rxBuffer[0]) {
    case Monitor::kAck: return Kind::Ok;
    case Monitor::kWriteProtected: return Kind::WriteProtected;
    case Monitor::kUnknown: return Kind::NotRecognized;
    default: return Kind::UnknownResponse;
    }
}

}  // namespace

CRegisterWriteResult WriteRegisterBytes(CSerialPort& port, uint8_t letter, const uint8_t* values, int count)
{
    // The second value is read only when count exceeds 1.
    const uint8_t command[3] = {letter, values[0], count > 1 ? values[1] : uint8_t(0)};
    port.Send(command, 1 + std::clamp(count, 1, 2));
    CRegisterWriteResult result;
    result.kind = WriteAnswer(port);
    return result;
}
