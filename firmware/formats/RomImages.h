// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ROM images as the board's flash takes them: the size rules of the uploads,
// the boot ROM firmware of each hardware type and how it is recognised, and
// how "Flash ROM" splits an image into bank-sized pieces.

#include <cstdint>
#include <vector>

constexpr int kRomBankSize = 16384;
constexpr int kRom32KSize = 2 * kRomBankSize;
constexpr int kRomLargestImage = 65536;      // the block header's 16-bit length; 0 stands for it

// Banks per range in the bank dialog for an image of `n` bytes: 1, 2 or 4.
int RomBankStep(long n);

// The bank "Flash Bootrom Firmware" writes on a hardware type.
int BootromBank(uint8_t hardwareType, int reservedBank);

// True when the bytes at the start of `buffer` show the boot ROM firmware's
// signature for the hardware type. `buffer` must hold at least 526 bytes: the
// positions tested may lie past a short file, where the buffer's older bytes are.
bool LooksLikeBootrom(uint8_t hardwareType, const uint8_t* buffer);
constexpr int kBootromSignatureReach = 526;  // one past the highest position tested

// True when writing bank `bank` on this type overwrites the boot ROM firmware
// without the bank dialog saying so (types 0 and 1).
bool BankHoldsBootrom(uint8_t hardwareType, int bank);

// One "F" transfer of "Flash ROM".
struct CFlashPiece {
    uint8_t bank;                            // the header's bank byte
    uint16_t address;                        // the header's address field: 1 = more pieces follow (type 0)
    int offset;                              // in the image
    int length;
};

// Type 0 takes an image in bank-sized pieces, the last one marked by address 0;
// the other types take it in one transfer.
std::vector<CFlashPiece> FlashPieces(uint8_t hardwareType, int firstBank, int n);
