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
struct CHandshakeResult {
    enum class Kind {
        Ok,                                  // '*': the introducer and the letter are on their way
        NoReply,                             // nothing within the reply time
        WrongReply,                          // a byte other than '*'
    };
    Kind kind = Kind::NoReply;

    bool ok() const { return kind == Kind::Ok; }
};

// Opens one loader command; the introducer and `letter` go out only after '*'.
CHandshakeResult FpgaCommand(const CLoaderLine& loader, uint8_t letter);

struct CFpgaBlockResult {
    enum class Kind {
        Ok,                                  // '*' after the sum
        NoHandshake,                         // a wrong answer to the 'U'
        Stalled,                             // the line stopped taking the block's bytes
        NoReply,                             // nothing to the 'U', or after the sum
        BadAcknowledge,                      // a byte other than '*' after the sum
    };
    Kind kind = Kind::NoReply;

    bool ok() const { return kind == Kind::Ok; }
};
// 'g' with `n` bytes from `data` and their 16-bit sum.
CFpgaBlockResult SendLoaderBlock(const CLoaderLine& loader, const uint8_t* data, int n);

// How a flash step ('e', 'p') ended.
struct CFlashWaitResult {
    enum class Kind {
        Ok,                                  // the loader answered: the step is done
        NoHandshake,                         // the 'U' was not answered with '*'
        TimedOut,                            // no answer in the step's time
    };
    Kind kind = Kind::TimedOut;

    bool ok() const { return kind == Kind::Ok; }
};
// 'e' of one 64 KB sector. On type 3 the loader needs a 3 s pause (on
// `clock`) before its answer is awaited; then 10 s at most.
CFlashWaitResult EraseSector(const CLoaderLine& loader, CClock& clock, uint8_t hardwareType, uint8_t sector);
// 'p': the last 'g' block into the flash from `page` on; 10 s at most. The
// answer's value means nothing.
CFlashWaitResult ProgramPages(const CLoaderLine& loader, uint16_t page);

struct CFlashReadResult {
    enum class Kind {
        Ok,                                  // all 16,384 bytes came
        NoHandshake,                         // the 'U' was not answered with '*': nothing was asked
        ShortReply,                          // fewer bytes came: `received` tells how many
    };
    Kind kind = Kind::NoHandshake;
    int received = 0;                        // bytes that came, 16,384 when all did

    bool ok() const { return kind == Kind::Ok; }
};
// 'r': 16,384 bytes from `page` on into `out` (at most 16,384 are copied).
CFlashReadResult ReadPages(const CLoaderLine& loader, uint16_t page, uint8_t* out);
