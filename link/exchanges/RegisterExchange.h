// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The machine registers on the wire: 'S' reads all six, 'G', 'H', 'C', 'D'
// and 'K' write one (two for 'K').

#include <cstdint>

class CSerialPort;

struct CRegisterReadResult {
    enum class Kind { Ok, NoReply, UnexpectedReply };
    Kind kind = Kind::NoReply;
    // In the order of the reply: $7FFD, $24DF, $34DF, $1FFD, $54DF, $64DF
    // ($64DF only where the reply carries it, else 0).
    uint8_t values[6] = {};

    bool ok() const { return kind == Kind::Ok; }
};

// 'S' and its reply of `replyLength` bytes (6 or 7 by hardware type) ending in '*'.
CRegisterReadResult ReadRegisters(CSerialPort& port, uint32_t replyLength);

struct CRegisterWriteResult {
    enum class Kind {
        Ok,                                  // '*': written
        WriteProtected,
        NotRecognized,                       // '?'
        NoReply,
        UnknownResponse,                     // another byte
    };
    Kind kind = Kind::NoReply;

    bool ok() const { return kind == Kind::Ok; }
};

// The letter and its value bytes (1, or 2 for 'K'), and the one-byte answer.
CRegisterWriteResult WriteRegisterBytes(CSerialPort& port, uint8_t letter, const uint8_t* values, int count);
