// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/exchanges/LateReply.h"

#include "link/MonitorProtocol.h"
#include "link/SerialPort.h"

namespace {
constexpr int kQuietAfterLateMs = 100;       // a late answer is over when the line is quiet this long
}

uint32_t AwaitFinalReply(CSerialPort& port, int idleMs, uint32_t count)
{
    const uint32_t got = port.WaitFor(count, idleMs, true);
    // A lost line can bring no late answer, so the second wait is skipped.
    if (got > 0 || port.LineLost())
        return got;
    return port.WaitFor(count, kLateReplyMs, true);
}

uint32_t AwaitStepReply(CSerialPort& port, int idleMs)
{
    const uint32_t got = port.WaitFor(1, idleMs, true);
    if (got > 0 || port.LineLost())
        return got;
    ThrowAwayLate(port);
    return 0;
}

void ThrowAwayLate(CSerialPort& port)
{
    if (!port.LineLost() && port.WaitFor(1, kLateReplyMs, true) > 0)
        while (port.WaitFor(1, kQuietAfterLateMs, true) > 0) {
        }
    // The discarded bytes were still counted; zero keeps callers that test m_rxCount, as
    // SendBlockTry does, from taking them as a reply.
    port.m_rxCount = 0;
}

bool UnknownAlone(CSerialPort& port)
{
    if (port.m_rxCount != 1 || port.m_rxBuffer[0] != Monitor::kUnknown)
        return false;
    // Passing false keeps the '?' at index 0, so SendBlockTry can check the byte behind it at
    // index 1.
    return port.WaitFor(1, kQuietAfterUnknownMs, false) == 0;
}
