// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/exchanges/WaitingBytes.h"

#include "link/MonitorProtocol.h"
#include "link/SerialPort.h"

// Empties the line into a copy that later receives cannot change.
std::vector<uint8_t> TakeWaitingBytes(CSerialPort& port)
{
    const uint32_t n = port.Drain();
    return std::vector<uint8_t>(port.m_rxBuffer, port.m_rxBuffer + n);
}

bool MonitorHasLeft(CSerialPort& port)
{
    const std::vector<uint8_t> waiting = TakeWaitingBytes(port);
    // Exactly one byte must have waited; otherwise the answer is false, and the bytes are gone.
    return waiting.size() == 1 && waiting[0] == Monitor::kLeftMonitor;
}
