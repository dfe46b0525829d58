// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The registers a snapshot keeps beside its memory, as the register editor
// shows them. Two byte layouts hold them: the .snap file's 18-byte block
// (here) and a store slot's FAT entry (card/formats/FatRegisters.h).

#include <cstdint>

struct CSnapRegisters {
    uint16_t sp = 0;
    uint8_t i = 0;
    uint8_t reg7FFD = 0;
    uint8_t flags = 0;
    uint8_t reg24DF = 0;
    uint8_t reg1FFD = 0;
    uint8_t fastPage54DF = 0;
    uint8_t fastPage7F = 0;
    uint8_t ddrMsb64DF = 0;

    // From the 18-byte register block of a .snap file.
    static CSnapRegisters FromSnapBlock(const uint8_t* block);
    // Back into the block: the editable registers only. SP and I are shown
    // but stay as they are, and so do the Z80's other registers.
    void ToSnapBlock(uint8_t* block) const;
};
