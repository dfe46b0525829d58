// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The screen of an item: a slot of the card's store, a .mmc backup of one, a
// .snap snapshot or a .scr screen file. A snapshot's screen is the 6,912
// bytes of Spectrum screen memory inside its memory image; a picture that
// Send Image Sequence wrote is 85 sectors of 4-bit pixels. Each source first
// says where its screen lies (so that a reader fetches those bytes and no
// others), then the bytes found there become the screen, or the reason why
// there is none. Pure: bytes in, a screen or a reason out; only the file
// reader at the end touches a file.

#include "card/formats/CardLayout.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ItemScreen {
constexpr int kScreenBytes = 6912;               // 6,144 bitmap bytes and 768 attributes
constexpr int kBankBytes = 16384;
constexpr int kScreenOneBit = 0x08;              // of $7FFD: the ULA shows bank 7, not bank 5
constexpr int kPictureSectors = CardImage::kSectors;
constexpr int kPictureBytes = kPictureSectors * Card::kSectorSize;
// What a picture keeps of each of its sectors: three lines of 160 bytes.
constexpr int kPictureImageBytes = kPictureSectors * CardImage::kImageBytes;   // 40,800
// The tile every item is shown as: the screen's own size, rows of 768 bytes
// bottom row first, blue-green-red, as the view stores its rows.
constexpr int kTileWidth = 256;
constexpr int kTileHeight = 192;
constexpr int kTileRowBytes = kTileWidth * 3;
constexpr int kTileBytes = kTileRowBytes * kTileHeight;
// The tile of an item without a screen: one plain grey, for its text to stand on.
constexpr uint8_t kPlainTileLevel = 0x40;
}  // namespace ItemScreen

// Where an item keeps its screen, and how many of its bytes are wanted.
struct CScreenPlace {
    enum class Kind { Screen, Picture, None };
    Kind kind = Kind::None;
    uint64_t offset = 0;                     // a slot's or .mmc file's: from the item's first data
                                             // byte; a .snap file's: from the file's first byte
    uint32_t length = 0;
    std::string text;                        // None: what the item is, or why it cannot have a screen
    bool fault = false;                      // None because the item is broken, not because of its type

    // The item's sectors that hold the wanted bytes (a slot's place only).
    int64_t FirstSector() const { return int64_t(offset / Card::kSectorSize); }
    int Sectors() const
    {
        return length == 0 ? 0 : int((offset + length - 1) / Card::kSectorSize - offset / Card::kSectorSize + 1);
    }
};

// An item's screen, or why it has none.
struct CItemScreen {
    enum class Kind { Screen, Picture, None };
    Kind kind = Kind::None;
    // Screen: the 6,912 bytes of screen memory. Picture: the 480 image bytes
    // of each of its 85 sectors, one after the other (lines 0 to 254).
    std::vector<uint8_t> bytes;
    std::string text;                        // None: the type's text, or the reason
    bool fault = false;                      // None because the item is broken or could not be read

    bool HasScreen() const { return kind != Kind::None; }
    static CItemScreen Without(std::string text, bool fault = false);
};

// ---- Where the screen lies ----

// A slot's item from its 64-byte FAT entry, the item's data being its data
// area (a .mmc file holds the same after the entry): 16K and 48K snapshots
// (types 1, 2) at the start; 128K snapshots (type 8) in bank 5, or in bank 7
// when the entry's saved $7FFD selects screen 1, the data taken as a .snap
// file's memory image (banks 0 to 7 in order); a picture of Send Image
// Sequence (type 3) in the first 85 sectors; no screen for the other types.
CScreenPlace ScreenPlaceOfEntry(const uint8_t* entry);

// A .snap file of `fileBytes` bytes with this version byte and, for a 128K
// one, this $7FFD (register byte 11): the kind is the one the snapshot reader
// decides from the length, and a file too short for it has no screen.
CScreenPlace ScreenPlaceOfSnap(uint64_t fileBytes, uint8_t version, uint8_t reg7FFD);
// Where a .snap file of `fileBytes` bytes keeps its $7FFD (-1: it is no
// 128K snapshot, or too short to hold it), to be read before its place.
int64_t SnapPagingOffset(uint64_t fileBytes);

// A type-3 item is a picture of Send Image Sequence when its first sector
// holds nothing after its three lines (the program writes zeros there);
// other raw data has no screen.
bool IsPictureSector(const uint8_t* firstSector);

// ---- The screen from the bytes found there ----

// `got` bytes read from the place (fewer than it wants where the item or
// file ends early).
CItemScreen ScreenAt(const CScreenPlace& place, const uint8_t* bytes, size_t got);

// The same from whole items held in memory: a slot's entry and its data; a
// .mmc file's, .snap file's or .scr file's bytes.
CItemScreen ScreenOfItem(const uint8_t* entry, const uint8_t* data, size_t size);
CItemScreen ScreenOfMmcBytes(const uint8_t* bytes, size_t size);
CItemScreen ScreenOfSnapBytes(const uint8_t* bytes, size_t size);
CItemScreen ScreenOfScrBytes(const uint8_t* bytes, size_t size);

// ---- Files ----

// By the name: ".snap", ".mmc" or ".scr" (any case), or a backup of a type
// saved without a suffix ("[0040] Scan"), which is a .mmc file too.
enum class ScreenFileKind { Snap, Mmc, Scr, Other };
ScreenFileKind ScreenFileKindOf(const std::string& path);
// The slot a backup file's name begins with ("[0012] ..."), or -1.
int SlotOfBackupName(const std::string& name);

// The screen of the file at `path`, reading only the bytes it needs; a file
// that cannot be read gives its reason.
CItemScreen ReadScreenFile(const std::string& path);
CItemScreen ScreenOfFileBytes(ScreenFileKind kind, const uint8_t* bytes, size_t size);

// ---- Drawing ----

// The tile of `screen` at kTileWidth x kTileHeight: a Spectrum screen drawn by
// the view's own renderer, a picture scaled down from its 320 x 256 pixels,
// an item without a screen one plain grey.
void DrawTile(const CItemScreen& screen, uint8_t* tile);

// The screen at its own size, for a file: a Spectrum screen 256 x 192, a
// picture 320 x 256 (its line 255, which the card does not keep, black).
struct CScreenPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;             // rows bottom-up, blue-green-red, width x 3 bytes each
};
CScreenPicture DrawScreenOf(const CItemScreen& screen);

// The name a slot's screen is saved under: "[%04d] ", the entry's name made
// safe for a file name as the backup files' names are, then `extension`
// (".png", ".scr").
std::string ScreenFileName(int slot, const uint8_t* entry, const std::string& extension);
