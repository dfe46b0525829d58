// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The FPGA loader on the serial line. Every command opens afresh: 'U', the
// loader's '*', then the command introducer (a setting of Tarvic.ini that
// never appears in the clear) and the letter; the command's own bytes follow.
// The loader answers only while the monitor is logged out: the caller sees
// to that. Nothing here shows anything or tries twice.

#include <cstdint>

class CClock;
class CSerialPort;

namespace Loader {
constexpr uint8_t kHello = 'U';
constexpr uint8_t kAck = '*';
constexpr uint8_t kBlock = 'g';              // 16,384 bytes and their sum (low, high); '*'
constexpr uint8_t kBoot = 'b';               // nothing awaited
constexpr uint8_t kErase = 'e';              // sector byte; one byte when erased
constexpr uint8_t kProgram = 'p';            // page high, low; one byte when programmed
constexpr uint8_t kRead = 'r';               // page high, low; 16,384 bytes

constexpr int kBlockSize = 16384;
constexpr int kPageSize = 256;
constexpr int kPagesPerBlock = kBlockSize / kPageSize;   // 64
constexpr int kSectorSize = 65536;
constexpr int kPagesPerSector = kSectorSize / kPageSize; // 256
constexpr int kFlashSize = 1 << 20;
}  // namespace Loader

// The loader as the exchanges reach it: the line and the command introducer.
struct CLoaderLine {
    CSerialPort& port;
    uint8_t introducer;
};

// How the 'U' that opens a command was answered.
enum class LoaderHandshake {
    Ready,                  // '*': the introducer and the letter are on their way
    NoReply,                // nothing within the reply time
    WrongReply,             // a byte other than '*'
};

// Opens one loader command; the introducer and `letter` go out only after '*'.
LoaderHandshake FpgaCommand(const CLoaderLine& loader, uint8_t letter);

enum class FpgaBlockResult { Ok, NoHandshake, Stalled, NoReply, BadAcknowledge };
// 'g' with `n` bytes from `data` and their 16-bit sum.
FpgaBlockResult SendLoaderBlock(const CLoaderLine& loader, const uint8_t* data, int n);

enum class FlashWait { Done, NoHandshake, TimedOut };
// 'e' of one 64 KB sector. On type 3 the loader needs a 3 s pause (on
// `clock`) before its answer is awaited; then 10 s at most.
FlashWait EraseSector(const CLoaderLine& loader, CClock& clock, uint8_t hardwareType, uint8_t sector);
// 'p': the last 'g' block into the flash from `page` on; 10 s at most. The
// answer's value means nothing.
FlashWait ProgramPages(const CLoaderLine& loader, uint16_t page);

struct CFlashRead {
    bool handshake = false;
    int received = 0;                        // bytes that came, 16,384 when all did
};
// 'r': 16,384 bytes from `page` on into `out` (at most 16,384 are copied).
CFlashRead ReadPages(const CLoaderLine& loader, uint16_t page, uint8_t* out);
