// SPDX-License-Identifier: GPL-3.0-or-later
// The screens of the store's slots: only the sectors that hold a screen are
// read, and through the board a screen read once is kept in a cache beside
// the backups, so that the next look at the same slots reads only the FAT.

#include "base/Files.h"
#include "base/TextUtil.h"
#include "card/CardState.h"
#include "card/commands/CardHandlers.h"
#include "link/Bytes.h"
#include "link/LongCommand.h"
#include "link/Session.h"

#include <cstring>
#include <filesystem>

namespace {
constexpr const char* kCacheFolder = "mmc-backup/screens";
constexpr char kCacheMagic[8] = {'T', 'V', 'S', 'C', 'R', 'N', '1', '\n'};
// magic, store base, the slot's entry, its extent in sectors, the kind
constexpr size_t kCacheHeader = 8 + 8 + Card::kEntrySize + 4 + 1;
enum CacheKind : uint8_t { kCachedRaw = 0, kCachedScreen = 1, kCachedPicture = 2 };

// The entry as a key: bytes 0-1 are the FAT sector's header in the first
// entry of each sector (the next snapshot-save slot, changed by every run),
// not the item's.
std::array<uint8_t, Card::kEntrySize> EntryKey(const uint8_t* entry)
{
    std::array<uint8_t, Card::kEntrySize> key;
    std::memcpy(key.data(), entry, key.size());
    key[0] = key[1] = 0;
    return key;
}

std::string CachePath(CSession& session, int slot)
{
    return session.Config().startDirectory + "/" + kCacheFolder + "/" + Format("slot-%04d.screen", slot);
}

// The header a cached screen of this slot, entry and store must begin with.
std::vector<uint8_t> CacheHeader(int64_t base, const uint8_t* entry, uint8_t kind)
{
    std::vector<uint8_t> header(kCacheHeader);
    std::memcpy(header.data(), kCacheMagic, sizeof kCacheMagic);
    for (int i = 0; i < 8; ++i)
        header[8 + i] = uint8_t(uint64_t(base) >> (8 * i));
    const auto key = EntryKey(entry);
    std::memcpy(header.data() + 16, key.data(), key.size());
    const uint32_t extent = uint32_t(SlotType{entry[FatEntry::kType]}.Extent());
    for (int i = 0; i < 4; ++i)
        header[16 + Card::kEntrySize + i] = uint8_t(extent >> (8 * i));
    header[kCacheHeader - 1] = kind;
    return header;
}

// The cached screen of the slot, when one was kept for the same store, entry
// and size; a cache that cannot be read, or is of another item, is no cache.
std::optional<CItemScreen> FromCache(CSession& session, int slot, int64_t base, const uint8_t* entry)
{
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadFileStart(CachePath(session, slot), kCacheHeader + ItemScreen::kPictureImageBytes, bytes, why) ||
        bytes.size() < kCacheHeader)
        return std::nullopt;
    const uint8_t kind = bytes[kCacheHeader - 1];
    const std::vector<uint8_t> expected = CacheHeader(base, entry, kind);
    if (!std::equal(expected.begin(), expected.end(), bytes.begin()))
        return std::nullopt;
    const size_t payload = bytes.size() - kCacheHeader;
    CItemScreen screen;
    if (kind == kCachedScreen && payload == size_t(ItemScreen::kScreenBytes))
        screen.kind = CItemScreen::Kind::Screen;
    else if (kind == kCachedPicture && payload == size_t(ItemScreen::kPictureImageBytes))
        screen.kind = CItemScreen::Kind::Picture;
    else if (kind == kCachedRaw && payload == 0)
        return CItemScreen::Without(SlotType{entry[FatEntry::kType]}.Text());
    else
        return std::nullopt;
    screen.bytes.assign(bytes.begin() + kCacheHeader, bytes.end());
    return screen;
}

// Kept for the next look. A cache that cannot be written costs only the
// reading again: nobody is told.
void ToCache(CSession& session, int slot, int64_t base, const uint8_t* entry, const CItemScreen& screen)
{
    if (screen.fault)
        return;                              // a sector that failed is read again next time
    const uint8_t kind = screen.kind == CItemScreen::Kind::Screen    ? kCachedScreen
                         : screen.kind == CItemScreen::Kind::Picture ? kCachedPicture
                                                                     : kCachedRaw;
    std::error_code ignored;
    std::filesystem::create_directories(session.Config().startDirectory + "/" + kCacheFolder, ignored);
    const std::vector<uint8_t> header = CacheHeader(base, entry, kind);
    std::string why;
    WriteWholeFile(CachePath(session, slot), {{header.data(), header.size()}, {screen.bytes.data(), screen.bytes.size()}},
                   why);
}

std::string SectorFailure(int64_t sector, const CSectorResult& result)
{
    return Format("Card sector %lld could not be read: %s", static_cast<long long>(sector),
                  *SectorProblemText(result) ? SectorProblemText(result) : "the card answered '#'.");
}

// The sectors of the place, one by one; a picture's first sector alone
// when it shows that the item holds no picture.
CItemScreen ReadPlace(CSession& session, int64_t firstData, const CScreenPlace& place, CLongCommand* run)
{
    const int sectors = place.Sectors();
    std::vector<uint8_t> bytes(size_t(sectors) * Card::kSectorSize);
    for (int i = 0; i < sectors; ++i) {
        const int64_t sector = firstData + place.FirstSector() + i;
        const CSectorResult result = ReadSectorSilently(session, sector, bytes.data() + size_t(i) * Card::kSectorSize);
        if (run)
            run->Advance(kSectorReadLineBytes);
        if (!result.ok())
            return CItemScreen::Without(SectorFailure(sector, result), true);
        if (i == 0 && place.kind == CScreenPlace::Kind::Picture && !IsPictureSector(bytes.data())) {
            if (run)
                run->Advance(long(sectors - 1) * kSectorReadLineBytes);
            return ScreenAt(place, bytes.data(), Card::kSectorSize);
        }
    }
    return ScreenAt(place, bytes.data() + place.offset % Card::kSectorSize, place.length);
}
}  // namespace

CItemScreen ReadSlotScreen(CSession& session, int slot, const uint8_t* entry, CLongCommand* run)
{
    const CScreenPlace place = ScreenPlaceOfEntry(entry);
    if (place.kind == CScreenPlace::Kind::None)
        return ScreenAt(place, nullptr, 0);
    const int64_t base = CardState(session).m_cardBase;
    // The board's line moves a sector in about 45 ms: worth a file. An image
    // or a card reader is read faster than a cache file would be written.
    const bool cached = CardState(session).ThroughBoard();
    if (cached)
        if (std::optional<CItemScreen> kept = FromCache(session, slot, base, entry)) {
            if (run)
                run->Advance(long(place.Sectors()) * kSectorReadLineBytes);
            return *kept;
        }
    CItemScreen screen = ReadPlace(session, base + Card::FirstDataSectorOf(slot), place, run);
    if (cached)
        ToCache(session, slot, base, entry, screen);
    return screen;
}

bool SlotHasScreen(CSession& session, int slot, const uint8_t* entry)
{
    const CScreenPlace place = ScreenPlaceOfEntry(entry);
    if (place.kind != CScreenPlace::Kind::Picture)
        return place.kind == CScreenPlace::Kind::Screen;
    // A picture is told from other raw data by its first sector.
    Card::Sector first;
    const int64_t sector = CardState(session).m_cardBase + Card::FirstDataSectorOf(slot);
    return ReadSectorSilently(session, sector, first.data()).ok() && IsPictureSector(first.data());
}

long SlotScreenLineBytes(const uint8_t* entry)
{
    return long(ScreenPlaceOfEntry(entry).Sectors()) * kSectorReadLineBytes;
}
