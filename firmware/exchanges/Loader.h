// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The FPGA loader on the serial line. Every command opens afresh: 'U', the
// loader's '*', then the command introducer (a setting of Tarvic.ini that
// never appears in the clear) and the letter; the command's own bytes follow.

#include <cstdint>
#include <string>

class CSession;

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

// The loader answers only while the monitor is logged out: a monitor this run
// holds logged in is logged out first. False, with a message, when it would not go.
bool LeaveMonitorForLoader(CSession& dlg);

// `text`, or the hung-up line's own text when the line is gone: a command
// that failed because the board vanished says so.
std::string LoaderProblem(const CSession& dlg, const std::string& text);

// Opens one loader command: true when the loader answered '*' and the
// introducer and letter are on their way. Shows nothing.
bool FpgaCommand(CSession& dlg, uint8_t letter);

enum class FpgaBlockResult { Ok, NoHandshake, NoReply, BadAcknowledge };
// 'g' with `n` bytes from `data` and their 16-bit sum; no retry. Shows nothing.
FpgaBlockResult SendLoaderBlock(CSession& dlg, const uint8_t* data, int n);

enum class FlashWait { Done, NoHandshake, TimedOut };
// 'e' of one 64 KB sector. On type 3 the loader needs a 3 s pause before its
// answer is awaited; then 10 s at most.
FlashWait EraseSector(CSession& dlg, uint8_t sector);
// 'p': the last 'g' block into the flash from `page` on; 10 s at most. The
// answer's value means nothing.
FlashWait ProgramPages(CSession& dlg, uint16_t page);

struct CFlashRead {
    bool handshake = false;
    int received = 0;                        // bytes that came, 16,384 when all did
};
// 'r': 16,384 bytes from `page` on into `out` (at most 16,384 are copied).
CFlashRead ReadPages(CSession& dlg, uint16_t page, uint8_t* out);
