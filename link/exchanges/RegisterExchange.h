// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The machine registers on the wire: 'S' reads all six, 'G', 'H', 'C', 'D'
// and 'K' write one (two for 'K').

#include <cstdint>

class CSerialPort;

enum class RegisterRead { Read, NoReply, UnexpectedReply };

struct CRegisterRead {
    RegisterRead result = RegisterRead::NoReply;
    // In the order of the reply: $7FFD, $24DF, $34DF, $1FFD, $54DF, $64DF
    // ($64DF only where the reply carries it, else 0).
    uint8_t values[6] = {};
};

// 'S' and its reply of `replyLength` bytes (6 or 7 by hardware type) ending in '*'.
CRegisterRead ReadRegisters(CSerialPort& port, uint32_t replyLength);

// The message box's text for a read that did not bring the registers.
const char* RegisterReadMessage(RegisterRead result);

enum class RegisterWrite { Written, WriteProtected, NotRecognized, NoReply, UnknownResponse };

// The letter and its value bytes (1, or 2 for 'K'), and the one-byte answer.
RegisterWrite WriteRegisterBytes(CSerialPort& port, uint8_t letter, const uint8_t* values, int count);

// The message box's text for a write that was not done.
const char* RegisterWriteMessage(RegisterWrite result);
