// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/exchanges/Ack.h"

#include "link/MonitorProtocol.h"
#include "link/SerialPort.h"

CAckResult AckResultOf(uint8_t byte)
{
    CAckResult result;
    result.kind = byte == Monitor::kAck ? CAckResult::Kind::Ok : CAckResult::Kind::OtherByte;
    result.byte = byte;
    return result;
}

CAckResult WaitAck(CSerialPort& port)
{
    // With no byte, the default result stands: NoReply with `byte` 0. Index 0 of the buffer is
    // read only after a nonzero count.
    if (port.WaitFor(1, Monitor::kReplyMs, true) == 0)
        return CAckResult{};
    return AckResultOf(port.m_rxBuffer[0]);
}
