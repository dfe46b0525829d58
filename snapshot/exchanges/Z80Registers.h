// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The snapshot's register block on the wire: 'Q' reads it from the frozen
// machine, 'W' puts bytes 0-11 back and 'P' the interrupt bytes 12-17, after
// which the machine runs on. Layout: SnapRegisterBlock (link/MonitorProtocol.h).

#include "link/MonitorProtocol.h"
#include "link/exchanges/Ack.h"

#include <cstdint>

class CSerialPort;

enum class Z80Read { Ok, NotRecognized, NoReply, CommunicationError, ChecksumError };

struct CZ80Registers {
    Z80Read result = Z80Read::NoReply;
    uint8_t block[SnapRegisterBlock::kSize] = {};
};

// 'Q' and its reply: the block, its word sum (low byte first), '*'.
CZ80Registers ReadZ80Registers(CSerialPort& port);
// The message box's text for a read that failed ("No reply.", "CheckSum Error.", ...).
const char* Z80ReadMessage(Z80Read result);

enum class Z80Write { Accepted, NoReply, NotRecognized, Refused };

// 'W', bytes 0-11 of `block` and their word sum; the one-byte answer.
Z80Write WriteZ80Registers(CSerialPort& port, const uint8_t* block);

// 'P' and bytes 12-17 of `block`, and the acknowledge (a message the line
// did not take goes unanswered).
CAckReply SendInterruptData(CSerialPort& port, const uint8_t* block);
