// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The FPGA loader and its 1 MB SPI flash. The loader shares the monitor's
// handshake: 'U' '*', then the introducer and one letter:
//   'g' 16,384 bytes + LE sum   '*' when the sum matches, '#' otherwise
//   'b'                         nothing; the block starts
//   'e' sector                  one byte when the 64 KB sector is erased
//   'p' page high, low          one byte when the last 'g' block is programmed from that page on
//   'r' page high, low          16,384 bytes from that page on
// The flash behaves like NOR flash: an erase sets a sector to 0xFF, programming
// can only clear bits, so a program without its erase shows in a read.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/Fault.h"
#include "sim/Trace.h"

class CSpiFlash {
public:
    static constexpr long kSize = 1L << 20;
    static constexpr long kSectorSize = 65536;
    static constexpr long kPageSize = 256;

    CSpiFlash() : m_bytes(kSize, 0xFF) {}
    // Addresses wrap at 1 MB: the chip ignores the higher address bits.
    void EraseSector(uint8_t sector);
    void Program(long address, const uint8_t* data, long n);
    void Read(long address, uint8_t* out, long n) const;

private:
    std::vector<uint8_t> m_bytes;
};

class CLoader {
public:
    using Bytes = std::vector<uint8_t>;
    using Clock = std::chrono::steady_clock;
    static constexpr long kBlockSize = 16384;

    // `flashTimes`: erase and program take as long as on a real chip
    // (with --pace); otherwise they answer at once.
    CLoader(const CFaults& faults, CTrace& trace, bool flashTimes)
        : m_faults(faults), m_trace(trace), m_flashTimes(flashTimes)
    {
    }

    // Bytes a letter takes after it; nothing for a letter the loader does not know.
    std::optional<size_t> ArgumentBytes(uint8_t letter) const;
    // Runs a letter with its argument bytes.
    void Run(uint8_t letter, const Bytes& args);

    // Replies whose time has come are appended to `out`.
    void TakeDue(Bytes& out);
    std::optional<Clock::time_point> NextDeadline() const;
    void LineClosed() { m_pending.clear(); }

    CSpiFlash& Flash() { return m_flash; }

private:
    void Answer(Bytes bytes, Clock::duration after = {});

    const CFaults& m_faults;
    CTrace& m_trace;
    bool m_flashTimes;
    CSpiFlash m_flash;
    Bytes m_block = Bytes(kBlockSize, 0xFF);   // the last 'g' block
    long m_flashCommands = 0, m_reads = 0, m_acknowledges = 0, m_programs = 0;

    struct CPending {
        Clock::time_point due;
        Bytes bytes;
    };
    std::vector<CPending> m_pending;
};
