// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/exchanges/LateReply.h"

#include "link/MonitorProtocol.h"
#include "link/SerialPort.h"

uint32_t AwaitReply(CSerialPort& port, int idleMs, uint32_t count)
{
    const uint32_t got = port.WaitFor(count, idleMs, true);
    if (got > 0 || port.LineLost())
        return got;
    return port.WaitFor(count, kLateReplyMs, true);
}

bool UnknownAlone(CSerialPort& port)
{
    if (port.m_rxCount != 1 || port.m_rxBuffer[0] != Monitor::kUnknown)
        return false;
    return port.WaitFor(1, kQuietAfterUnknownMs, false) == 0;
}
