// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// 'J' and an address: the board leaves the monitor and runs from there.

#include <cstdint>

class CSerialPort;

// Nothing answers a jump: a command the line did not take is the one sign of trouble.
struct CJumpResult {
    enum class Kind { Ok, NotTaken };        // Ok: the line took all of it
    Kind kind = Kind::NotTaken;

    bool ok() const { return kind == Kind::Ok; }
};

CJumpResult SendJump(CSerialPort& port, uint16_t address);
