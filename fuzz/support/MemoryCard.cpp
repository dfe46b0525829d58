// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/MemoryCard.h"

#include "link/MonitorProtocol.h"

#include <algorithm>

namespace {
constexpr uint32_t kWriteBurst = Card::kSectorSize + 3 + 2;   // data, address, sum

// The address comes high byte first, unlike the sums: 01 02 03 is sector 0x010203, or 66051.
int64_t SectorAt(const uint8_t* address)
{
    return int64_t(address[0]) << 16 | int64_t(address[1]) << 8 | address[2];
}
}  // namespace

void CMemoryCard::Format(int64_t base)
{
    Card::Sector signature{};
    signature[0] = Card::kSignature[0];
    signature[1] = Card::kSignature[1];
    Put(base + Card::kSignatureSector, signature.data());
}

// Always copies a full sector, so `bytes` must hold that many; an earlier write to the sector is
// replaced.
void CMemoryCard::Put(int64_t sector, const uint8_t* bytes)
{
    std::copy_n(bytes, Card::kSectorSize, m_sectors[sector].begin());
}

// Filler bytes are not stored: the filler runs again on each read of an unwritten sector, and must
// repeat itself if the reads are to agree.
Card::Sector CMemoryCard::Get(int64_t sector) const
{
    const auto found = m_sectors.find(sector);
    if (found != m_sectors.end())
        return found->second;
    Card::Sector bytes{};
    if (m_filler)
        m_filler(sector, bytes.data());
    return bytes;
}

std::vector<uint8_t> CMemoryCard::Answer(const uint8_t* sent, uint32_t length)
{
    const Next next = m_next;
    // Reset before the burst is looked at, so an expected address or data block of the wrong
    // length drops the pending command and is itself tried as a new one.
    m_next = Next::Command;
    if (next == Next::ReadAddress && length == 3) {
        ++m_reads;
        const Card::Sector bytes = Get(SectorAt(sent));
        std::vector<uint8_t> reply{Monitor::kAck};
        reply.insert(reply.end(), bytes.begin(), bytes.end());
        const uint16_t sum = BlockSum(bytes.data(), Card::kSectorSize);
        reply.push_back(static_cast<uint8_t>(sum));
        reply.push_back(static_cast<uint8_t>(sum >> 8));
        return reply;
    }
    if (next == Next::WriteData && length == kWriteBurst) {
        // The sum covers the address as well as the data. On a mismatch nothing is stored, and the
        // program has to start again with the command letter.
        const uint16_t sum = BlockSum(sent, Card::kSectorSize + 3);
        if ((sent[515] | sent[516] << 8) != sum)
            return {Monitor::kResyncFirst};
        ++m_writes;
        Put(SectorAt(sent + Card::kSectorSize), sent);
        return {Monitor::kAck};
    }
    if (length == 1 && sent[0] == Monitor::kCardRead) {
        m_next = Next::ReadAddress;
        return {Monitor::kAck};
    }
    if (length == 1 && sent[0] == Monitor::kCardWrite) {
        m_next = Next::WriteData;
        return {Monitor::kAck};
    }
    return {Monitor::kUnknown};
}
