// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The snapshot store on the card, as the board lays it out: a FAT of 64-byte
// slot entries (eight to a sector), the signature in the second FAT sector, and
// a 128 KB data area per slot after the FAT. Pure: bytes in, values out. The
// program, its tests and the simulated board all read the layout from here.

#include <array>
#include <cstdint>
#include <string>

namespace Card {

constexpr int kSectorSize = 512;
constexpr int64_t kMaxSector = 0xFFFFFF;         // sector numbers are 24 bits on the line
constexpr int64_t kSectorsPerMb = 2048;
constexpr int64_t kStoreStride = 524288;         // the store begins at a multiple of 256 MB
constexpr int kFatSectors = 1024;
constexpr int kFatEntries = 8192;
constexpr int kEntrySize = 64;
constexpr int kEntriesPerSector = 8;
constexpr int kSlotSectors = 256;                // 128 KB data area per slot
constexpr int kSignatureSector = 1;              // relative to the store
constexpr uint8_t kSignature[2] = {0x55, 0xAA};  // $AA55 little-endian

using Sector = std::array<uint8_t, kSectorSize>;

// Where slot n lives, relative to the store's first sector.
constexpr int64_t FatSectorOf(int64_t slot) { return slot / kEntriesPerSector; }
constexpr int EntryOffsetOf(int64_t slot) { return int(slot % kEntriesPerSector) * kEntrySize; }
constexpr int64_t FirstDataSectorOf(int64_t slot) { return (slot + 4) * kSlotSectors; }

bool HasSignature(const uint8_t* sector);

}  // namespace Card

// The type byte of a slot entry: its name in the FAT editor and how many data
// sectors an item of that type fills. Codes beyond the table have no name.
struct SlotType {
    uint8_t code;

    bool Empty() const { return code == 0; }
    // "Free", "16K Snapshot", ... ; empty for codes 10..255.
    const char* Text() const;
    // "[%d] - %s", or "[%d] - Unknown" for codes without a name.
    std::string Label() const;
    // Data sectors of the item: 0 for an empty slot, 1024 for the items that
    // take four slots' areas.
    int Extent() const;
    // Four slots: the next three belong to this one and runs skip them.
    bool SpansFourSlots() const { return Extent() == 4 * Card::kSlotSectors; }
    // " (16K).mmc" and the like; empty for types whose backups have no extension.
    const char* FileSuffix() const;
};

// One 64-byte slot entry, read and written in place.
class FatEntry {
public:
    static constexpr int kType = 2, kName = 3, kNameSize = 32, kTime = 35, kTimeSize = 7;
    static constexpr int kSp = 42, kI = 44, k7FFD = 45, kFlags = 46, k24DF = 47;
    static constexpr int k1FFD = 58, k54DF = 59, k7F = 60, k64DF = 61;

    explicit FatEntry(uint8_t* bytes) : m_bytes(bytes) {}

    SlotType Type() const { return {m_bytes[kType]}; }
    void SetType(uint8_t code) { m_bytes[kType] = code; }
    // The name bytes up to the first NUL, unchanged (trailing padding kept).
    std::string RawName() const;
    // As the board's editor edits it: spaces, the text, a NUL when shorter than 32.
    void SetNameAsTyped(const std::string& text);
    // As the image sequence names a slot: the text, NUL bytes after it.
    void SetNameZeroFilled(const std::string& text);
    uint8_t* Time() { return m_bytes + kTime; }
    uint8_t& operator[](int offset) { return m_bytes[offset]; }
    uint8_t* Bytes() { return m_bytes; }

private:
    uint8_t* m_bytes;
};

// The time text of the entry editor, "%d %02d/%02d/%02d %d:%02d:%02d " from
// bytes 38, 39, 40, 41, 37, 36, 35.
std::string EntryTimeText(const uint8_t* entry);
// Its inverse: the seven time bytes (seconds first) read from such a text;
// all zero unless the text begins with a digit and a space.
std::array<uint8_t, 7> ParseEntryTime(const std::string& text);

// ---- .mmc backup files ----

// The name of slot `slot`'s backup file: "[%04d] ", the entry name, trailing
// spaces removed, then the type's suffix. Bytes that cannot stand in a file
// name ('/', control characters, bytes outside printable ASCII) become '_', so
// a name from the card never leads outside the backup folder; the prefix and
// the suffix stay, so restore and verify still find the file.
std::string MmcFileName(int slot, const uint8_t* entry);
// True when `name` is a backup of slot `slot`: "[%04d]" first, ".mmc" last.
bool IsMmcFileOf(const std::string& name, int slot);
// True when `name` is the backup of slot `slot` of a type saved without a
// suffix ("[0003] Scan", "[0003]"): "[%04d]" first, then nothing or a space
// and the name, as MmcFileName makes it (printable, no trailing space), not
// ending in ".mmc" and not a part of a save in progress (".part<pid>-<n>").
bool IsSuffixlessBackupOf(const std::string& name, int slot);
// What the log shows when no such file exists: "[%04d]*.mmc".
std::string MmcPattern(int slot);

// ---- the raw-compare report ----
std::string CompareLine(int64_t cardAddress, int64_t fileOffset, uint8_t cardByte, uint8_t fileByte);
std::string CompareTotalLine(int64_t mismatches);

// ---- pictures on the card ----
namespace CardImage {
constexpr int kLinesPerSector = 3;
constexpr int kLineBytes = 160;                  // two pixels a byte
constexpr int kSectors = 85;                     // lines 0..254; line 255 is not sent
constexpr int kImageBytes = kLinesPerSector * kLineBytes;   // 480; the rest of the sector is 0

// One pixel as a nibble: bit 3 red = 255, bit 2 green >= 180, bit 1 red >= 180,
// bit 0 blue >= 180.
uint8_t PixelNibble(uint8_t red, uint8_t green, uint8_t blue);
// Image sector k from the view's pixels (320 x 256, bottom row first, blue,
// green, red).
Card::Sector PackSector(const uint8_t* viewPixels, int k);
}  // namespace CardImage
