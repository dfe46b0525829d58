// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/exchanges/JumpExchange.h"

#include "link/MonitorProtocol.h"
#include "link/SerialPort.h"

CJumpResult SendJump(CSerialPort& port, uint16_t address)
{
    // The address goes low byte first: $8001 is sent as the letter, $01, $80.
    const uint8_t command[3] = {Monitor::kJump, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8)};
    CJumpResult result;
    // A partly taken command keeps the default NotTaken.
    if (port.Send(command, sizeof command) == sizeof command)
        result.kind = CJumpResult::Kind::Ok;
    return result;
}
