// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The monitor's one-byte acknowledge after a command or a step.

#include <cstdint>

class CSerialPort;

struct CAckResult {
    enum class Kind {
        Ok,                                  // '*'
        NoReply,                             // no byte came in this exchange
        OtherByte,                           // a byte other than '*': `byte` tells which
    };
    Kind kind = Kind::NoReply;
    uint8_t byte = 0;                        // the byte that came, when one did

    bool ok() const { return kind == Kind::Ok; }
    bool replied() const { return kind != Kind::NoReply; }
};

// The result of `byte` coming as the answer.
CAckResult AckResultOf(uint8_t byte);

// Waits for one reply byte (kReplyMs of silence ends the wait).
CAckResult WaitAck(CSerialPort& port);
