#pragma once
// The bytes of the board's monitor firmware: what the PC sends and what the
// monitor answers. The program and the simulated board both use this table.

#include <cstdint>

namespace Monitor {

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

// Snapshots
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
