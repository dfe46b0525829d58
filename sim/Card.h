// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The board's SD/MMC card: a file of 512-byte sectors, sparse so that a card
// of gigabytes costs only the sectors written. Reads past the end fail, as a
// real card's do.

#include <cstdint>
#include <string>

class CCard {
public:
    static constexpr int kSectorSize = 512;

    CCard() = default;
    ~CCard();
    CCard(const CCard&) = delete;
    CCard& operator=(const CCard&) = delete;

    // `path` empty: a temporary card that vanishes with the process. An
    // existing file keeps its contents and is grown (never shrunk) to `mb`.
    bool Open(const std::string& path, long mb, std::string& why);
    // An empty store at `offsetMb`: the signature in its second sector, a FAT
    // of zeros. Data areas are left as they are.
    bool Format(long offsetMb, std::string& why);

    int64_t Sectors() const { return m_sectors; }
    bool Read(int64_t sector, uint8_t* out) const;
    bool Write(int64_t sector, const uint8_t* data);

private:
    int m_fd = -1;
    int64_t m_sectors = 0;
};
