// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The snapshot's register block on the wire: 'Q' reads it from the frozen
// machine, 'W' puts bytes 0-11 back and 'P' the interrupt bytes 12-17, after
// which the machine runs on. Layout: SnapRegisterBlock (link/MonitorProtocol.h).

#include "link/MonitorProtocol.h"
#include "link/exchanges/Ack.h"

#include <cstdint>

class CSerialPort;

struct CZ80ReadResult {
    enum class Kind { Ok, NotRecognized, NoReply, CommunicationError, ChecksumError };
    Kind kind = Kind::NoReply;
    uint8_t block[SnapRegisterBlock::kSize] = {};   // the checked block, when Ok

    bool ok() const { return kind == Kind::Ok; }
};

// 'Q' and its reply: the block, its word sum (low byte first), '*'.
CZ80ReadResult ReadZ80Registers(CSerialPort& port);

struct CZ80WriteResult {
    enum class Kind {
        Ok,                                  // '*': accepted
        NoReply,
        NotRecognized,                       // '?'
        Refused,                             // another byte
    };
    Kind kind = Kind::NoReply;

    bool ok() const { return kind == Kind::Ok; }
};

// 'W', bytes 0-11 of `block` and their word sum; the one-byte answer.
CZ80WriteResult WriteZ80Registers(CSerialPort& port, const uint8_t* block);

// 'P' and bytes 12-17 of `block`, and the acknowledge (a message the line
// did not take goes unanswered).
CAckResult SendInterruptData(CSerialPort& port, const uint8_t* block);
