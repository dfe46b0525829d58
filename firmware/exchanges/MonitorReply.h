// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the firmware's monitor exchanges read a reply.

#include "link/SerialPort.h"

#include <cstdint>

// True when the reply so far is `byte` alone: a '?' of its own is the
// monitor's "unknown command", the same byte at the head of data is not.
inline bool OnlyReply(const CSerialPort& port, uint8_t byte)
{
    return port.m_rxCount == 1 && port.m_rxBuffer[0] == byte;
}
