// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/Loader.h"

#include "base/TextUtil.h"
#include "link/MonitorProtocol.h"

#include <algorithm>

namespace {
using namespace std::chrono_literals;

// Plays the FPGA loader's side of the line and the flash behind it. The monitor asks ArgumentBytes
// how much a letter takes, collects that many bytes and hands them to Run. Run changes the flash
// at once and queues its answer with a due time, so a slow chip shows only in when the answer
// leaves. TakeDue later moves due answers to the monitor's output.
constexpr uint8_t kBlock = 'g', kBoot = 'b', kErase = 'e', kProgram = 'p', kRead = 'r';
constexpr uint8_t kAck = '*';
constexpr uint8_t kBadSum = '#';
constexpr uint8_t kDone = '*';               // what the loader says when a flash command is done

// A serial NOR flash of 8 Mbit: a 64 KB sector erases in about 0.6 s, a
// 256-byte page programs in about 0.8 ms.
constexpr auto kEraseTime = 600ms;
constexpr auto kPageProgramTime = 800us;

// High byte first, unlike the block's sum: 01 00 is page 256, which is address 65,536, the start
// of sector 1.
uint16_t Page(const std::vector<uint8_t>& args)
{
    return static_cast<uint16_t>((args[0] << 8) | args[1]);
}
}

void CSpiFlash::EraseSector(uint8_t sector)
{
    // Sixteen sectors fit, so sector 17 erases sector 1; the start stays sector-aligned and the
    // fill cannot pass the end.
    const long at = (long(sector) * kSectorSize) % kSize;
    std::fill_n(m_bytes.begin() + at, kSectorSize, 0xFF);
}

void CSpiFlash::Program(long address, const uint8_t* data, long n)
{
    // ANDing keeps cleared bits cleared: 0x0F programmed over 0xF0 leaves 0x00.
    for (long i = 0; i < n; ++i)
        m_bytes[(address + i) % kSize] &= data[i];
}

void CSpiFlash::Read(long address, uint8_t* out, long n) const
{
    for (long i = 0; i < n; ++i)
        out[i] = m_bytes[(address + i) % kSize];
}

std::optional<size_t> CLoader::ArgumentBytes(uint8_t letter) const
{
    switch (letter) {
    case kBlock: return kBlockSize + 2;
    case kBoot: return 0;
    case kErase: return 1;
    case kProgram:
    case kRead: return 2;
    default: return std::nullopt;
    }
}

// Indexes `args` unchecked, so it must hold the count ArgumentBytes gives. Fault counters step
// before the test, so the first event is number 1.
void CLoader::Run(uint8_t letter, const Bytes& args)
{
    switch (letter) {
    case kBlock: {
        const uint16_t sum = static_cast<uint16_t>(args[kBlockSize] | (args[kBlockSize + 1] << 8));
        if (m_faults.BadAck(++m_acknowledges)) {
            m_trace.Note(Format("fault: loader block %ld answered '#'", m_acknowledges));
            Answer({kBadSum});
        } else if (BlockSum(args.data(), kBlockSize) != sum) {
            // A refused block leaves m_block as it was, so a following 'p' would program the
            // previous one.
            m_trace.Note("loader block sum wrong, block dropped");
            Answer({kBadSum});
        } else {
            std::copy_n(args.begin(), kBlockSize, m_block.begin());
            Answer({kAck});
        }
        break;
    }
    case kBoot:
        m_trace.Note("loader: the block boots");
        break;
    case kErase:
        m_flash.EraseSector(args[0]);
        m_trace.Note(Format("loader: sector %d erased", args[0]));
        // Erases and programs share this count; the flash has already changed when the answer is
        // withheld.
        if (m_faults.FlashSilent(++m_flashCommands))
            m_trace.Note("fault: no answer to the erase");
        else
            Answer({kDone}, m_flashTimes ? Clock::duration(kEraseTime) : Clock::duration{});
        break;
    case kProgram: {
        const long page = Page(args);
        if (m_faults.LostProgram(++m_programs)) {
            m_trace.Note(Format("fault: program %ld from page %04lX answered but not stored", m_programs, page));
        } else {
            m_flash.Program(page * CSpiFlash::kPageSize, m_block.data(), kBlockSize);
            m_trace.Note(Format("loader: programmed from page %04lX", page));
        }
        // 16,384 / 256 is 64 pages, so a timed program answers after 51.2 ms.
        const long pages = kBlockSize / CSpiFlash::kPageSize;
        if (m_faults.FlashSilent(++m_flashCommands))
            m_trace.Note("fault: no answer to the program");
        else
            Answer({kDone}, m_flashTimes ? Clock::duration(kPageProgramTime * pages) : Clock::duration{});
        break;
    }
    case kRead: {
        Bytes out(kBlockSize);
        m_flash.Read(Page(args) * CSpiFlash::kPageSize, out.data(), kBlockSize);
        if (m_faults.ShortRead(++m_reads)) {
            out.pop_back();
            m_trace.Note(Format("fault: read %ld one byte short", m_reads));
        }
        Answer(std::move(out));
        break;
    }
    }
}

void CLoader::Answer(Bytes bytes, Clock::duration after)
{
    m_pending.push_back({Clock::now() + after, std::move(bytes)});
}

void CLoader::TakeDue(Bytes& out)
{
    const auto now = Clock::now();
    // Only the front is tested, so a quick answer waits behind a slower earlier one and replies
    // keep their order.
    while (!m_pending.empty() && m_pending.front().due <= now) {
        out.insert(out.end(), m_pending.front().bytes.begin(), m_pending.front().bytes.end());
        m_pending.erase(m_pending.begin());
    }
}

std::optional<CLoader::Clock::time_point> CLoader::NextDeadline() const
{
    if (m_pending.empty())
        return std::nullopt;
    return m_pending.front().due;
}
