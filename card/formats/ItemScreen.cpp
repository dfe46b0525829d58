// SPDX-License-Identifier: GPL-3.0-or-later
#include "card/formats/ItemScreen.h"

#include "base/Files.h"
#include "base/TextUtil.h"
#include "screen/formats/ScreenMemory.h"
#include "snapshot/formats/SnapFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

using namespace ItemScreen;

namespace {
// Finds, checks and draws the screen of a card item or file. Every source is first reduced to a
// CScreenPlace, from the entry's type or from a .snap file's length and paging byte; the bytes at
// that place then go through ScreenAt, which returns either a screen or the reason there is none.
// The in-memory functions and the file readers share both steps, so they give the same verdict on
// the same content. Drawing works from the resulting CItemScreen alone and needs neither entry nor
// file.
constexpr uint8_t kType16K = 1, kType48K = 2, kTypePicture = 3, kType128K = 8;
constexpr int kPictureWidth = 320, kPictureHeight = 256;
constexpr int kPictureLines = CardImage::kSectors * CardImage::kLinesPerSector;   // 255

CScreenPlace ScreenPlace(CScreenPlace::Kind kind, uint64_t offset, uint32_t length)
{
    CScreenPlace place;
    place.kind = kind;
    place.offset = offset;
    place.length = length;
    return place;
}

// The kind stays None by default. `fault` separates a broken item from one whose type simply has
// no screen.
CScreenPlace NoPlace(std::string text, bool fault)
{
    CScreenPlace place;
    place.text = std::move(text);
    place.fault = fault;
    return place;
}

// The screen a 128K machine shows: bank 5, or bank 7 once $7FFD bit 3 is set.
uint64_t ScreenBankOffset(uint8_t reg7FFD)
{
    // The memory image holds the banks in order, so bank 5 starts at 81,920 and bank 7 at 114,688.
    return uint64_t(reg7FFD & kScreenOneBit ? 7 : 5) * kBankBytes;
}

std::string TypeText(SlotType type)
{
    // Codes from 10 up have an empty text, so they fall back to the label, such as "[12] -
    // Unknown".
    return *type.Text() ? type.Text() : type.Label();
}

// Drops the 32 filler bytes of every sector so that the lines follow one another without gaps, 160
// bytes each. The caller must already have checked that all 85 sectors are there.
CItemScreen Picture(const uint8_t* bytes)
{
    CItemScreen screen;
    screen.kind = CItemScreen::Kind::Picture;
    screen.bytes.resize(kPictureImageBytes);
    for (int k = 0; k < kPictureSectors; ++k)
        std::memcpy(screen.bytes.data() + k * CardImage::kImageBytes, bytes + k * Card::kSectorSize,
                    CardImage::kImageBytes);
    return screen;
}

// The picture's pixel at column x and line y (from the top) in the view's colours.
void PicturePixel(const std::vector<uint8_t>& image, int x, int y, uint8_t* bgr)
{
    if (y >= kPictureLines) {                // the card keeps no line 255
        bgr[0] = bgr[1] = bgr[2] = 0;
        return;
    }
    // Two pixels share a byte, the even column in the high nibble: x = 5, y = 2 is the low nibble
    // of byte 322.
    const uint8_t packed = image[size_t(y) * CardImage::kLineBytes + size_t(x / 2)];
    const uint8_t nibble = x % 2 ? packed & 0x0F : packed >> 4;
    // Green, red and blue in bits 2-0 are the Spectrum's colour number; bit 3
    // (red at full level when sent) is its brightness.
    ScreenColour(nibble & 7, (nibble & 8) != 0, bgr);
}

std::string Extension(const std::string& path)
{
    return ToLower(std::filesystem::path(path).extension().string());
}
}  // namespace

// Reads up to byte 511, so the caller must have a whole sector in hand.
bool IsPictureSector(const uint8_t* firstSector)
{
    const uint8_t* tail = firstSector + CardImage::kImageBytes;
    return std::all_of(tail, firstSector + Card::kSectorSize, [](uint8_t b) { return b == 0; });
}

CItemScreen CItemScreen::Without(std::string text, bool fault)
{
    CItemScreen screen;
    screen.text = std::move(text);
    screen.fault = fault;
    return screen;
}

// For type 3 the place is provisional: the entry cannot tell a picture from other raw data, so
// ScreenAt decides once the first sector has been read.
CScreenPlace ScreenPlaceOfEntry(const uint8_t* entry)
{
    const SlotType type{entry[FatEntry::kType]};
    switch (type.code) {
    case kType16K:
    case kType48K: return ScreenPlace(CScreenPlace::Kind::Screen, 0, kScreenBytes);
    case kType128K:
        return ScreenPlace(CScreenPlace::Kind::Screen, ScreenBankOffset(entry[FatEntry::k7FFD]), kScreenBytes);
    case kTypePicture: return ScreenPlace(CScreenPlace::Kind::Picture, 0, kPictureBytes);
    default: return NoPlace(TypeText(type), false);
    }
}

int64_t SnapPagingOffset(uint64_t fileBytes)
{
    // Without this, subtracting the version byte from an empty file's size would wrap to a huge
    // unsigned number.
    if (fileBytes < 1)
        return -1;
    const long dataBytes = long(std::min<uint64_t>(fileBytes - 1, uint64_t(kSnapMaxDataBytes)));
    const SnapLayout& layout = SnapLayoutFor(dataBytes);
    // The register's index must be smaller than the number of data bytes, so an equal length is
    // still one byte short.
    if (layout.kind != SnapKind::K128 || dataBytes <= layout.memoryBytes + SnapRegisterBlock::k7FFD)
        return -1;
    // The 1 skips the version byte, which the layout's lengths leave out.
    return 1 + layout.memoryBytes + SnapRegisterBlock::k7FFD;
}

CScreenPlace ScreenPlaceOfSnap(uint64_t fileBytes, uint8_t version, uint8_t reg7FFD)
{
    if (fileBytes == 0)
        return NoPlace("The SnapShot file is empty.", true);
    // The rule of the snapshot reader: the kind from the length after the
    // version byte (read up to the transfer buffer's size), then the memory
    // image and the register bytes of its version must all be there.
    const long dataBytes = long(std::min<uint64_t>(fileBytes - 1, uint64_t(kSnapMaxDataBytes)));
    const SnapLayout& layout = SnapLayoutFor(dataBytes);
    std::string why;
    if (!SnapLongEnough(layout, version, dataBytes, why))
        return NoPlace(why, true);
    const uint64_t bank = layout.kind == SnapKind::K128 ? ScreenBankOffset(reg7FFD) : 0;
    // Offsets count from the start of the file, so the version byte is added: a 16K or 48K screen
    // starts at 1, a 128K one at 81,921 or 114,689.
    return ScreenPlace(CScreenPlace::Kind::Screen, 1 + bank, kScreenBytes);
}

CItemScreen ScreenAt(const CScreenPlace& place, const uint8_t* bytes, size_t got)
{
    // Must come first: callers pass a null pointer and a zero count for a place without a screen.
    if (place.kind == CScreenPlace::Kind::None)
        return CItemScreen::Without(place.text, place.fault);
    // Tested before the length, so that raw data which is no picture is reported by its type and
    // not as a damaged item. Below 512 bytes the test cannot be made, and the length check answers
    // instead.
    if (place.kind == CScreenPlace::Kind::Picture && got >= size_t(Card::kSectorSize) && !IsPictureSector(bytes))
        return CItemScreen::Without(SlotType{kTypePicture}.Text());
    if (got < place.length)
        return CItemScreen::Without(Format("The item ends %zu bytes into its %s, which takes %u bytes.", got,
                                           place.kind == CScreenPlace::Kind::Screen ? "screen" : "picture",
                                           place.length),
                                    true);
    if (place.kind == CScreenPlace::Kind::Picture)
        return Picture(bytes);
    CItemScreen screen;
    screen.kind = CItemScreen::Kind::Screen;
    // `got` may exceed the screen, as with a long .scr file; only the first 6,912 bytes are taken.
    screen.bytes.assign(bytes, bytes + kScreenBytes);
    return screen;
}

CItemScreen ScreenOfItem(const uint8_t* entry, const uint8_t* data, size_t size)
{
    const CScreenPlace place = ScreenPlaceOfEntry(entry);
    // An offset at or past the end would make the subtraction below wrap. With a zero count,
    // ScreenAt reports that the item ends 0 bytes into its screen.
    if (place.kind == CScreenPlace::Kind::None || place.offset >= size)
        return ScreenAt(place, nullptr, 0);
    return ScreenAt(place, data + place.offset, size_t(std::min<uint64_t>(size - place.offset, place.length)));
}

CItemScreen ScreenOfMmcBytes(const uint8_t* bytes, size_t size)
{
    if (size < size_t(Card::kEntrySize))
        return CItemScreen::Without(Format("A .mmc file begins with the item's 64-byte FAT entry; this one has "
                                           "%zu bytes.",
                                           size),
                                    true);
    return ScreenOfItem(bytes, bytes + Card::kEntrySize, size - Card::kEntrySize);
}

CItemScreen ScreenOfSnapBytes(const uint8_t* bytes, size_t size)
{
    const int64_t paging = SnapPagingOffset(size);
    // The first byte and the paging byte are read only when the file has them; 0 stands in
    // otherwise. An empty file is then turned down by its size.
    const CScreenPlace place = ScreenPlaceOfSnap(size, size ? bytes[0] : 0, paging < 0 ? 0 : bytes[paging]);
    if (place.kind == CScreenPlace::Kind::None)
        return ScreenAt(place, nullptr, 0);
    return ScreenAt(place, bytes + place.offset, size_t(std::min<uint64_t>(size - place.offset, place.length)));
}

// A longer file is accepted and the bytes after the screen are ignored.
CItemScreen ScreenOfScrBytes(const uint8_t* bytes, size_t size)
{
    if (size < size_t(kScreenBytes))
        return CItemScreen::Without(Format("A .scr file holds the 6912 bytes of a screen; this one has %zu.", size),
                                    true);
    return ScreenAt(ScreenPlace(CScreenPlace::Kind::Screen, 0, kScreenBytes), bytes, size);
}

CItemScreen ScreenOfFileBytes(ScreenFileKind kind, const uint8_t* bytes, size_t size)
{
    switch (kind) {
    case ScreenFileKind::Snap: return ScreenOfSnapBytes(bytes, size);
    case ScreenFileKind::Mmc: return ScreenOfMmcBytes(bytes, size);
    case ScreenFileKind::Scr: return ScreenOfScrBytes(bytes, size);
    case ScreenFileKind::Other: break;
    }
    return CItemScreen::Without("Only .snap, .mmc and .scr files have a screen.", true);
}

// The four digits are fixed by position, so "[12]" gives -1 and "[0012] Scan" gives 12. The result
// can reach 9999, beyond the 8192 entries of the FAT.
int SlotOfBackupName(const std::string& name)
{
    if (name.size() < 6 || name[0] != '[' || name[5] != ']')
        return -1;
    int slot = 0;
    for (int i = 1; i < 5; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return -1;
        slot = slot * 10 + (name[i] - '0');
    }
    return slot;
}

ScreenFileKind ScreenFileKindOf(const std::string& path)
{
    const std::string ext = Extension(path);
    if (ext == ".snap")
        return ScreenFileKind::Snap;
    if (ext == ".mmc")
        return ScreenFileKind::Mmc;
    if (ext == ".scr")
        return ScreenFileKind::Scr;
    // An item name may contain a dot, as in "[0040] Game 1.2", whose extension reads as ".2".
    // Names without a known extension are therefore tested against the backup pattern.
    const std::string name = std::filesystem::path(path).filename().string();
    const int slot = SlotOfBackupName(name);
    return slot >= 0 && IsSuffixlessBackupOf(name, slot) ? ScreenFileKind::Mmc : ScreenFileKind::Other;
}

namespace {
// Reads `length` bytes at `offset` of the file: fewer where it ends.
bool ReadPiece(CFileReader& file, uint64_t offset, uint32_t length, std::vector<uint8_t>& bytes, std::string& why)
{
    bytes.resize(length);
    // Starting at or past the end counts as reading nothing, not as an error; only a negative
    // count is a failure, with the reason in `why`.
    const int64_t got = offset >= file.Size() ? 0 : file.ReadAt(offset, bytes.data(), length, why);
    if (got < 0)
        return false;
    // Callers take the vector's size as the number of bytes really read.
    bytes.resize(size_t(got));
    return true;
}

// `base` is where the place's offsets count from: 64 for a .mmc file, whose data follows the
// entry, and 0 for a .snap file, whose place already includes the version byte.
CItemScreen ReadAt(CFileReader& file, const CScreenPlace& place, uint64_t base)
{
    if (place.kind == CScreenPlace::Kind::None)
        return ScreenAt(place, nullptr, 0);
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadPiece(file, base + place.offset, place.length, bytes, why))
        return CItemScreen::Without(why, true);
    return ScreenAt(place, bytes.data(), bytes.size());
}

CItemScreen ReadSnap(CFileReader& file)
{
    std::vector<uint8_t> version, paging;
    std::string why;
    // The paging byte has to be fetched before the place is known, because it selects the bank
    // that holds the screen. For anything but a 128K snapshot the offset is -1 and the read is
    // skipped.
    const int64_t pagingAt = SnapPagingOffset(file.Size());
    if (!ReadPiece(file, 0, 1, version, why) || (pagingAt >= 0 && !ReadPiece(file, pagingAt, 1, paging, why)))
        return CItemScreen::Without(why, true);
    // A file that shrank since its size was taken reads as the empty file it now nearly is.
    const uint64_t size = version.empty() ? 0 : file.Size();
    return ReadAt(file, ScreenPlaceOfSnap(size, version.empty() ? 0 : version[0], paging.empty() ? 0 : paging[0]),
                  0);
}

CItemScreen ReadMmc(CFileReader& file)
{
    std::vector<uint8_t> entry;
    std::string why;
    if (!ReadPiece(file, 0, Card::kEntrySize, entry, why))
        return CItemScreen::Without(why, true);
    // The in-memory function is reused for its message about a file shorter than the entry.
    if (entry.size() < size_t(Card::kEntrySize))
        return ScreenOfMmcBytes(entry.data(), entry.size());
    return ReadAt(file, ScreenPlaceOfEntry(entry.data()), Card::kEntrySize);
}
}  // namespace

CItemScreen ReadScreenFile(const std::string& path)
{
    const ScreenFileKind kind = ScreenFileKindOf(path);
    // Decided from the name alone, before the file is opened.
    if (kind == ScreenFileKind::Other)
        return ScreenOfFileBytes(kind, nullptr, 0);
    CFileReader file;
    std::string why;
    if (!file.Open(path, why))
        return CItemScreen::Without(why, true);
    switch (kind) {
    case ScreenFileKind::Snap: return ReadSnap(file);
    case ScreenFileKind::Mmc: return ReadMmc(file);
    default: break;
    }
    std::vector<uint8_t> bytes;
    // At most 6,912 bytes are read, whatever the file's size; a shorter file keeps its real length
    // for the message.
    if (!ReadPiece(file, 0, kScreenBytes, bytes, why))
        return CItemScreen::Without(why, true);
    return ScreenOfScrBytes(bytes.data(), bytes.size());
}

// `tile` must have room for kTileBytes, 147,456 bytes; every kind fills all of it.
void DrawTile(const CItemScreen& screen, uint8_t* tile)
{
    switch (screen.kind) {
    case CItemScreen::Kind::Screen: DrawScreenPicture(screen.bytes.data(), tile); return;
    case CItemScreen::Kind::Picture:
        // Nearest neighbour from 320 x 256 to 256 x 192: the whole picture,
        // as Load Image fits a picture to the view without keeping its shape.
        for (int y = 0; y < kTileHeight; ++y) {
            // Rows are stored bottom-up, so the top line, y = 0, goes to row 191.
            uint8_t* row = tile + size_t(kTileHeight - 1 - y) * kTileRowBytes;
            for (int x = 0; x < kTileWidth; ++x)
                PicturePixel(screen.bytes, x * kPictureWidth / kTileWidth, y * kPictureHeight / kTileHeight,
                             row + 3 * x);
        }
        return;
    // Blue, green and red get the same value, so filling by bytes yields an even grey.
    case CItemScreen::Kind::None: std::memset(tile, kPlainTileLevel, kTileBytes); return;
    }
}

CScreenPicture DrawScreenOf(const CItemScreen& screen)
{
    CScreenPicture picture;
    if (screen.kind == CItemScreen::Kind::Picture) {
        picture.width = kPictureWidth;
        picture.height = kPictureHeight;
        picture.pixels.resize(size_t(kPictureWidth) * kPictureHeight * 3);
        for (int y = 0; y < kPictureHeight; ++y) {
            uint8_t* row = picture.pixels.data() + size_t(kPictureHeight - 1 - y) * kPictureWidth * 3;
            for (int x = 0; x < kPictureWidth; ++x)
                PicturePixel(screen.bytes, x, y, row + 3 * x);
        }
        return picture;
    }
    // An item without a screen also comes this way and yields a plain grey picture of tile size.
    picture.width = kTileWidth;
    picture.height = kTileHeight;
    picture.pixels.resize(kTileBytes);
    DrawTile(screen, picture.pixels.data());
    return picture;
}

std::string ScreenFileName(int slot, const uint8_t* entry, const std::string& extension)
{
    std::string name = MmcFileName(slot, entry);
    // MmcFileName adds the suffix last, so cutting its length leaves exactly the prefix and name:
    // "[0003] Scan (16K).mmc" loses 10 characters and becomes "[0003] Scan".
    name.resize(name.size() - std::strlen(SlotType{entry[FatEntry::kType]}.FileSuffix()));
    return name + extension;
}
