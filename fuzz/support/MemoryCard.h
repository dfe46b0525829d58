// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A board whose card answers every 'Z' and 'X' as a sound card would: what
// was written is read back, a sector never written reads as the filler gives
// it. Used as the reply source of a CMemoryLine; a Resync's filler byte gets
// the monitor's '?' and anything else the board does not know gets '?' too.

#include "card/formats/CardLayout.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class CMemoryCard {
public:
    // Bytes of a sector nobody wrote; all zero unless set.
    using Filler = std::function<void(int64_t sector, uint8_t* bytes)>;

    // Lays the store's signature at `base` (the FAT of an empty store).
    void Format(int64_t base);
    void Put(int64_t sector, const uint8_t* bytes);
    // The sector as the card holds it now.
    Card::Sector Get(int64_t sector) const;
    void SetFiller(Filler filler) { m_filler = std::move(filler); }

    // The reply to one burst the program sent.
    std::vector<uint8_t> Answer(const uint8_t* sent, uint32_t length);

    size_t Reads() const { return m_reads; }
    size_t Writes() const { return m_writes; }

private:
    enum class Next { Command, ReadAddress, WriteData };
    Next m_next = Next::Command;
    std::map<int64_t, Card::Sector> m_sectors;
    Filler m_filler;
    size_t m_reads = 0, m_writes = 0;
};
