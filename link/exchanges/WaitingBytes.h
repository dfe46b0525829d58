// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the board sent unasked: bytes that wait in the line before a command.

#include <cstdint>
#include <vector>

class CSerialPort;

// Takes every byte waiting in the line (what the driver already holds).
std::vector<uint8_t> TakeWaitingBytes(CSerialPort& port);

// Takes the waiting bytes too; true when they were a lone 0xAA, which the
// monitor sends as it leaves by itself.
bool MonitorHasLeft(CSerialPort& port);
