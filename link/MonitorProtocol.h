// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bytes of the board's monitor firmware: what the PC sends and what the
// monitor answers. The program and the simulated board both use this table.

#include <cstdint>

namespace Monitor {

// How long a wait lasts with no byte coming (the wait restarts with each byte).
constexpr int kReplyMs = 1000;               // most replies
constexpr int kHeaderReplyMs = 3000;         // after a block header: the board may prepare the block
constexpr int kCardReplyMs = 5000;           // after a card command letter or a flash read
constexpr int kFlashReplyMs = 10000;         // flash erase and program

// One-byte replies
constexpr uint8_t kAck = '*';                // accepted or done
constexpr uint8_t kUnknown = '?';            // at command level, byte not known
constexpr uint8_t kResyncFirst = '#';        // to 'U': resynchronise first; to an 'F' header: no flash ROM
constexpr uint8_t kNotLoggedIn = '!';        // while resynchronising
constexpr uint8_t kWriteProtected = '$';     // a register write was refused
constexpr uint8_t kHeaderPrompt = 'p';       // waiting for a block header
constexpr uint8_t kLeftMonitor = 0xAA;       // alone in the port: the monitor left by itself

// Log-in and handshake
constexpr uint8_t kLogIn = 'U';
constexpr uint8_t kLogOutBase = 0x1B;        // + the interrupt mode of the last capture (0..2)
constexpr uint8_t kFiller = 0x00;            // no command: a monitor at command level answers '?'
constexpr int kLoginSequenceLength = 4;

// Registers
constexpr uint8_t kReadRegisters = 'S';
constexpr uint8_t kWrite7FFD = 'G';
constexpr uint8_t kWrite1FFD = 'H';
constexpr uint8_t kWrite24DF = 'C';
constexpr uint8_t kWrite34DF = 'D';
constexpr uint8_t kWrite54DF64DF = 'K';      // two value bytes

// Memory blocks
constexpr uint8_t kSendRam = 'R';
constexpr uint8_t kSendRom = 'E';
constexpr uint8_t kSendFlash = 'F';
constexpr uint8_t kReceiveBlock = 'T';
constexpr uint8_t kJump = 'J';
constexpr int kBlockHeaderLength = 5;        // bank, address (LE16), length (LE16)

// Snapshots (the register block's layout: SnapRegisterBlock below)
constexpr uint8_t kGetZ80Registers = 'Q';
constexpr uint8_t kPutZ80Registers = 'W';
constexpr uint8_t kPutInterruptData = 'P';
constexpr int kSnapRegisterBytes = 18;

// Card, ROM banks, clock
constexpr uint8_t kCardRead = 'Z';
constexpr uint8_t kCardWrite = 'X';
constexpr uint8_t kRomBankDump = 'I';
constexpr uint8_t kRamChipDump = 'M';
constexpr uint8_t kClockSet = 'B';
constexpr uint8_t kClockGet = 'A';

}  // namespace Monitor

// The 18 register bytes of a snapshot, as the board sends them for 'Q', takes
// them back with 'W' and 'P', and as they end a .snap file. Bytes 2-9 belong to the monitor and pass through unread.
struct SnapRegisterBlock {
    static constexpr int kSize = 18;

    // Byte positions
    static constexpr int kSpLow = 0;
    static constexpr int kSpHigh = 1;
    static constexpr int kI = 10;
    static constexpr int k7FFD = 11;
    static constexpr int kFlags = 12;
    static constexpr int k24DF = 13;
    static constexpr int k1FFD = 14;
    static constexpr int kFastPage54DF = 15;
    static constexpr int kFastPage7F = 16;
    static constexpr int kDdrMsb64DF = 17;

    // The upload sends bytes 0-11 with 'W' and bytes 12-17 with 'P'.
    static constexpr int kZ80Bytes = 12;
    static constexpr int kInterruptBytes = kSize - kZ80Bytes;

    // $7FFD
    static constexpr uint8_t kBankMask = 0x07;
    static constexpr uint8_t kPagingLock = 0x20;
    // Flags byte
    static constexpr uint8_t kInterruptModeMask = 0x03;
    static constexpr uint8_t kIntEnable = 0x04;
    static constexpr uint8_t kMode48K = 0x08;  // set: "128K mode" off
};

// The 16-bit block checksum: the bytes added as unsigned values, carries out
// of bit 15 dropped.
inline uint16_t BlockSum(const uint8_t* data, long n)
{
    uint32_t sum = 0;
    for (long i = 0; i < n; ++i)
        sum += data[i];
    return static_cast<uint16_t>(sum);
}

// The register blocks add little-endian 16-bit words instead of bytes.
inline uint16_t WordSum(const uint8_t* data, int n)
{
    uint32_t sum = 0;
    for (int i = 0; i + 1 < n; i += 2)
        sum += data[i] | (data[i + 1] << 8);
    return static_cast<uint16_t>(sum);
}
