// SPDX-License-Identifier: GPL-3.0-or-later
#include "snapshot/formats/SnapFile.h"

#include "base/Files.h"
#include "base/TextUtil.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr long k16KLimit = 16500;            // the longest rest of a file still read as 16K
constexpr long k48KLimit = 49200;

const SnapLayout kLayouts[] = {
    {SnapKind::K16, "16K", 16384, "16384", "16384"},
    {SnapKind::K48, "48K", 49152, "16384", "49152"},
    {SnapKind::K128, "128K", 131072, "49152", "16384"},   // eight banks, each sent at $C000
};

}  // namespace

const SnapLayout& SnapLayoutFor(long dataBytes)
{
    if (dataBytes <= k16KLimit)
        return kLayouts[0];
    if (dataBytes <= k48KLimit)
        return kLayouts[1];
    return kLayouts[2];
}

int SnapRegisterBytesOf(uint8_t version)
{
    if (version >= 17)
        return SnapRegisterBlock::kSize;     // 17 and above 18 differ only by the warning
    if (version == 16)
        return 16;
    if (version == 15)
        return 15;
    return 14;
}

void ClearMissingRegisterBytes(uint8_t version, uint8_t* block)
{
    for (int i = SnapRegisterBytesOf(version); i < SnapRegisterBlock::kSize; ++i)
        block[i] = 0;
}

bool SnapLongEnough(const SnapLayout& layout, uint8_t version, long dataBytes, std::string& why)
{
    const long needed = layout.memoryBytes + SnapRegisterBytesOf(version);
    if (dataBytes >= needed)
        return true;
    why = Format("This SnapShot file is too short: a %s SnapShot of version %d needs %ld bytes "
                 "after the version byte, the file has %ld.",
                 layout.name, version, needed, dataBytes);
    return false;
}

SnapReadResult ReadSnapFile(const std::string& path, CSnapFile& snap, std::string& why)
{
    // The version byte and at most a buffer's worth after it; only a regular
    // file is opened (a FIFO or device would block or never end).
    CFileReader file;
    std::string readWhy;
    if (!file.Open(path, readWhy))
        return SnapReadResult::CannotOpen;
    std::vector<uint8_t> bytes(kSnapMaxDataBytes + 1);
    const int64_t got = file.ReadAt(0, bytes.data(), bytes.size(), readWhy);
    if (got < 0)
        return SnapReadResult::CannotOpen;
    bytes.resize(size_t(got));
    snap.fileBytes = std::max<uint64_t>(file.Size(), uint64_t(got));
    if (bytes.empty()) {
        snap.data.clear();
        why = "The SnapShot file is empty.";
        return SnapReadResult::Unusable;
    }
    const int version = bytes[0];
    snap.data.assign(bytes.begin() + 1, bytes.end());

    snap.version = static_cast<uint8_t>(version);
    snap.layout = &SnapLayoutFor(snap.DataBytes());
    // Without this check the missing tail would be taken from whatever the
    // transfer buffer held before, and sent to the board as registers.
    if (!SnapLongEnough(*snap.layout, snap.version, snap.DataBytes(), why))
        return SnapReadResult::Unusable;
    return SnapReadResult::Ok;
}

bool WriteSnapFile(const std::string& path, const uint8_t* data, size_t n, std::string& why)
{
    const uint8_t version = kSnapVersion;
    return WriteWholeFile(path, {{&version, 1}, {data, n}}, why);
}
