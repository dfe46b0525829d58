// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/Card.h"

#include "card/formats/CardLayout.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Backs the simulated card with an ordinary file and serves it one sector at a time. Opening
// obtains a descriptor, locks a named file, sizes it and only then sets the sector count, which
// formatting, reads and writes check before they touch the file. Until that succeeds the count is
// 0, so sector reads and writes fail. The descriptor belongs to the object and is closed with it,
// even after a failed open.
CCard::~CCard()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CCard::Open(const std::string& path, long mb, std::string& why)
{
    if (path.empty()) {
        char name[] = "/tmp/tarvic-card-XXXXXX";
        m_fd = ::mkstemp(name);
        if (m_fd >= 0)
            ::unlink(name);                  // gone when the simulator ends
    } else {
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    }
    if (m_fd < 0) {
        why = "cannot open the card file " + (path.empty() ? std::string("in /tmp") : path) + ": " +
              std::strerror(errno);
        return false;
    }
    // The card is one program's at a time, as a real one in its slot: a
    // tarvic-cli or window working on the same image keeps the board out.
    if (!path.empty() && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        why = "the card file " + path + " is in use (mounted, or open in another program)";
        return false;
    }
    // The lock comes first, so an image that another program has locked is refused before its size
    // can change.
    const off_t wanted = off_t(mb) * 1024 * 1024;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || (st.st_size < wanted && ::ftruncate(m_fd, wanted) != 0)) {
        why = "cannot size the card file: " + std::string(std::strerror(errno));
        return false;
    }
    // st_size still holds the size from before any growth, hence the larger of the two. An empty
    // file opened with 64 MB gives 67,108,864 / 512 = 131,072 sectors; a part sector at the end is
    // not counted.
    m_sectors = std::max<int64_t>(wanted, st.st_size) / kSectorSize;
    return true;
}

bool CCard::Format(long offsetMb, std::string& why)
{
    const int64_t base = int64_t(offsetMb) * Card::kSectorsPerMb;
    // Only the signature and FAT area has to fit; room for data behind it is not checked.
    if (base + Card::kFatSectors > m_sectors) {
        why = "the card is too small for a store at " + std::to_string(offsetMb) + " MB";
        return false;
    }
    std::vector<uint8_t> fat(size_t(Card::kFatSectors) * kSectorSize, 0);
    fat[kSectorSize + 0] = Card::kSignature[0];
    fat[kSectorSize + 1] = Card::kSignature[1];
    if (::pwrite(m_fd, fat.data(), fat.size(), off_t(base) * kSectorSize) != ssize_t(fat.size())) {
        why = "cannot write the card file: " + std::string(std::strerror(errno));
        return false;
    }
    return true;
}

bool CCard::Read(int64_t sector, uint8_t* out) const
{
    if (sector < 0 || sector >= m_sectors)
        return false;
    // The call carries its own offset, so no file position is shared with writes. A short transfer
    // counts as a failure.
    return ::pread(m_fd, out, kSectorSize, off_t(sector) * kSectorSize) == kSectorSize;
}

bool CCard::Write(int64_t sector, const uint8_t* data)
{
    if (sector < 0 || sector >= m_sectors)
        return false;
    return ::pwrite(m_fd, data, kSectorSize, off_t(sector) * kSectorSize) == kSectorSize;
}
