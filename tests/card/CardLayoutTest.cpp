// SPDX-License-Identifier: GPL-3.0-or-later
// The store's layout, slot types, entry times, backup file names, the compare
// report's lines and the packing of pictures: pure functions, as tables.

#include "card/formats/CardLayout.h"
#include "card/formats/SlotLogs.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {
// The name goes through SetNameAsTyped, which puts a NUL after it and spaces behind that. With
// nulAfter false the NUL becomes a space as well, so the name has no end mark and a reader must
// take the whole 32-byte field and trim it.
std::array<uint8_t, 64> Entry(uint8_t type, const std::string& name, bool nulAfter = true)
{
    std::array<uint8_t, 64> e{};
    e.fill(0xEE);                            // stray bytes must not reach the name
    // The view works on e's own bytes, so what the setters write is in the array that is returned.
    FatEntry view(e.data());
    view.SetNameAsTyped(name);
    // The name field is bytes 3 to 34. A 32-character name fills it and has no NUL to replace;
    // without the length check the space would land on byte 35, the first byte of the time.
    if (!nulAfter && name.size() < 32)
        e[3 + name.size()] = ' ';
    view.SetType(type);
    return e;
}
}  // namespace

// Extents count 512-byte sectors: 32 are 16K, 96 are 48K, 256 are one whole slot of 128K and 1024
// are four slots. Codes with no size of their own still take one slot, and an empty suffix means
// the backup name gets no .mmc ending.
TEST(SlotType, TextExtentAndSuffixOfEveryKindOfCode)
{
    struct Case {
        uint8_t code;
        const char* label;
        int extent;
        const char* suffix;
    } cases[] = {
        {0, "[0] - Free", 0, ""},
        {1, "[1] - 16K Snapshot", 32, " (16K).mmc"},
        {2, "[2] - 48K Snapshot", 96, " (48K).mmc"},
        {3, "[3] - Raw data (128K)", 256, ""},
        {4, "[4] - Ram backup (1 of 4)", 1024, " (512K).mmc"},
        {5, "[5] - Flash backup (1 of 4)", 1024, " (512K).mmc"},
        {6, "[6] - Invalid", 256, ""},
        {8, "[8] - 128K Snapshot", 256, " (128K).mmc"},
        {9, "[9] - Invalid", 256, ""},
        {10, "[10] - Unknown", 256, ""},
        {200, "[200] - Unknown", 256, ""},
        {255, "[255] - Unknown", 256, ""},
    };
    for (const Case& c : cases) {
        // Cast to int because a uint8_t would be streamed as a character, not as a number.
        SCOPED_TRACE(int(c.code));
        const SlotType type{c.code};
        EXPECT_EQ(type.Label(), c.label);
        EXPECT_EQ(type.Extent(), c.extent);
        EXPECT_STREQ(type.FileSuffix(), c.suffix);
        // The two must agree: an item that spans four slots is one of 4 * 256 = 1024 sectors, here
        // types 4 and 5.
        EXPECT_EQ(type.SpansFourSlots(), c.extent == 1024);
    }
}

TEST(CardLayout, WhereASlotLives)
{
    // Slot 13: FAT sector 1, entry at byte 320, data from sector 4352.
    EXPECT_EQ(Card::FatSectorOf(13), 1);
    // A FAT sector holds eight entries of 64 bytes: 13 / 8 = 1 gives the sector, 13 % 8 = 5 gives
    // the entry, and 5 * 64 = 320.
    EXPECT_EQ(Card::EntryOffsetOf(13), 320);
    EXPECT_EQ(Card::FirstDataSectorOf(13), 4352);
    // Data begins right after the 1024 FAT sectors, with 256 sectors to a slot, so slot 13 starts
    // at 1024 + 13 * 256 = 4352.
    EXPECT_EQ(Card::FirstDataSectorOf(0), 1024);
    // 8191 / 8 = 1023, the last sector before slot 0's data.
    EXPECT_EQ(Card::FatSectorOf(8191), 1023);
}

// The text runs day of week, date, time, while the result is in the entry's byte order, seconds
// first. Digits add up in the current field until a separator moves on, so in "1:2:3:4" the last
// colon changes nothing and 3 and 4 join to 34. Fields the text doesn't reach stay zero, and 300
// is kept as 300 - 256 = 44.
TEST(EntryTime, ParsedFromTheEditorsText)
{
    using T = std::array<uint8_t, 7>;        // seconds, minutes, hours, day of week, day, month, year
    struct Case {
        const char* text;
        T time;
    } cases[] = {
        {"3 25/12/11 9:05:00", {0, 5, 9, 3, 25, 12, 11}},
        {"3 25/12/11 9:05:00 ", {0, 5, 9, 3, 25, 12, 11}},
        {"x 1/2/3", {}},                     // no leading digit: all zero
        {"31/2/3", {}},                      // a digit not followed by a space
        {"", {}},
        {"1   7/8/9 23:59:58", {58, 59, 23, 1, 7, 8, 9}},
        {"2 1/2/3/99 4:5:6", {6, 5, 4, 2, 1, 2, 3}},   // digits past the year are ignored
        {"5 300/1/1", {0, 0, 0, 5, 44, 1, 1}},          // 300 kept modulo 256
        {"6 1/1/1 1:2:3:4", {34, 2, 1, 6, 1, 1, 1}},    // ':' never goes below seconds
        {"0 1a/b2/3 1:2:3", {3, 2, 1, 0, 1, 2, 3}},     // other characters are ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseEntryTime(c.text), c.time);
    }
}

TEST(EntryTime, TextReadsBackUnchanged)
{
    std::array<uint8_t, 64> e{};
    const uint8_t time[7] = {59, 7, 23, 6, 31, 12, 99};
    // The time's seven bytes, 35 to 41, follow the name field directly.
    std::copy(time, time + 7, e.begin() + 35);
    const std::string text = EntryTimeText(e.data());
    // Minutes are padded to two digits and the text ends in a space, so the parser has to accept
    // that space for the round trip to hold.
    EXPECT_EQ(text, "6 31/12/99 23:07:59 ");
    const std::array<uint8_t, 7> back = ParseEntryTime(text);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), time));
}

TEST(FatEntryName, TypedNamesArePaddedAndEndedAsTheBoardDoes)
{
    std::array<uint8_t, 64> e{};
    FatEntry view(e.data());
    view.SetNameAsTyped("Manic");
    // The explicit length keeps the NUL in the expected string; a plain literal would stop before
    // it.
    EXPECT_EQ(std::string(e.begin() + 3, e.begin() + 9), std::string("Manic\0", 6));
    EXPECT_EQ(e[9], ' ');                    // spaces after the NUL
    EXPECT_EQ(view.RawName(), "Manic");
    view.SetNameAsTyped(std::string(40, 'A'));
    EXPECT_EQ(view.RawName(), std::string(32, 'A'));   // exactly fills the field, no NUL
    // Byte 35 holds the seconds, so a name of 40 characters must be cut at 32 or it would change
    // the entry's time.
    EXPECT_EQ(e[35], 0);                     // the byte after the field is untouched
    // The field is still full of A's from the step before, so the 29 zeros after "Pic" show that
    // the old name is cleared to the end of the field.
    view.SetNameZeroFilled("Pic");
    EXPECT_EQ(std::vector<uint8_t>(e.begin() + 6, e.begin() + 35), std::vector<uint8_t>(29, 0));
}

// The name is the slot in four digits, the entry's name without trailing spaces, then the type's
// suffix. The suffix brings its own space, which is why an empty name leaves "[0012] (16K).mmc"
// with a single one. Each unwanted byte becomes one underscore, so two bytes above ASCII give two.
TEST(MmcFileName, FromTheEntry)
{
    struct Case {
        const char* why;
        int slot;
        std::array<uint8_t, 64> entry;
        std::string name;
    } cases[] = {
        {"16K snapshot", 12, Entry(1, "Manic"), "[0012] Manic (16K).mmc"},
        {"trailing padding removed", 12, Entry(2, "Jet Set   ", false), "[0012] Jet Set (48K).mmc"},
        {"128K", 7, Entry(8, "Game"), "[0007] Game (128K).mmc"},
        {"512K item", 20, Entry(4, "Ram"), "[0020] Ram (512K).mmc"},
        {"raw data has no extension", 40, Entry(3, "Scan"), "[0040] Scan"},
        {"unknown type has no extension", 40, Entry(200, "X"), "[0040] X"},
        {"empty name loses its space", 12, Entry(1, ""), "[0012] (16K).mmc"},
        {"empty raw name", 40, Entry(3, ""), "[0040]"},
        {"32 characters without NUL", 1, Entry(1, std::string(32, 'Z')),
         "[0001] " + std::string(32, 'Z') + " (16K).mmc"},
        // Hostile names stay inside the folder: no separator, no control
        // characters, no bytes that are not text.
        {"slash", 3, Entry(1, "../../etc/passwd"), "[0003] .._.._etc_passwd (16K).mmc"},
        {"dot dot alone", 3, Entry(1, ".."), "[0003] .. (16K).mmc"},
        {"control characters", 3, Entry(1, "a\nb\tc\x7f"), "[0003] a_b_c_ (16K).mmc"},
        {"bytes above ASCII", 3, Entry(1, "caf\xe9\xff"), "[0003] caf__ (16K).mmc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string name = MmcFileName(c.slot, c.entry.data());
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(name.find('/'), std::string::npos);
        // Byte 2 is the type. The table's types 3 and 200 get no .mmc ending, so IsMmcFileOf would
        // not accept their names.
        if (c.entry[2] != 3 && c.entry[2] < 10) {
            EXPECT_TRUE(IsMmcFileOf(name, c.slot));
        }
    }
}

// Only the slot prefix and the ending count, so a backup whose middle part was renamed is still
// found for its slot.
TEST(MmcFileName, FoundBySlotPrefixAndEnding)
{
    EXPECT_TRUE(IsMmcFileOf("[0012] Anything at all.mmc", 12));
    EXPECT_TRUE(IsMmcFileOf("[0012].mmc", 12));
    EXPECT_FALSE(IsMmcFileOf("[0012] Scan", 12));
    EXPECT_FALSE(IsMmcFileOf("[0013] Manic (16K).mmc", 12));
    EXPECT_FALSE(IsMmcFileOf("[0012] Manic (16K).mmc.bak", 12));
    EXPECT_EQ(MmcPattern(14), "[0014]*.mmc");
}

TEST(SlotLogs, LineForms)
{
    // A log line is joined from pieces: the prefix ends in a space and Saved begins with one, so
    // callers add none.
    EXPECT_EQ(SlotLog::SlotPrefix(12) + "Manic (16K).mmc" + SlotLog::Saved(32),
              "[0012] Manic (16K).mmc 32 Blocks successfully Saved\r\n");
    EXPECT_EQ(SlotLog::SlotPrefix(13) + SlotLog::kEmpty, "[0013] Slot is empty.\r\n");
    EXPECT_EQ(SlotLog::NoFilesFound(14), "[0014]*.mmc - no files found\r\n");
    EXPECT_EQ(SlotLog::UnableToOpen("[0012] X.mmc"), "[0012] X.mmc - unable to open file\r\n");
    EXPECT_EQ(SlotLog::Restored(96), " 96 Blocks successfully Restored\r\n");
    EXPECT_EQ(SlotLog::Verified(32, true, true, ""), ", 32 Blocks: FAT OK, Data OK.\r\n");
    // The detail carries its own leading space and goes before the line end.
    EXPECT_EQ(SlotLog::Verified(32, false, false, " (detail)"), ", 32 Blocks: FAT Error, Data Error! (detail)\r\n");
    EXPECT_EQ(SlotLog::VerifiedStatus(false, false), "FAT [Error], Data [Error]");
    // The status splits the file name after the slot number and puts the rest behind a CR; a name
    // that is only the number gets no CR.
    EXPECT_EQ(SlotLog::SlotStatus("Saving", "[0012] Manic (16K).mmc"), "Saving slot number [0012]\rManic (16K).mmc");
    EXPECT_EQ(SlotLog::SlotStatus("Saving", "[0040]"), "Saving slot number [0040]");
}

TEST(CompareReport, LineForms)
{
    // 0x41 on the card against 0x0A in the file, byte 0x10 of sector 3, range from sector 2.
    EXPECT_EQ(CompareLine(3 * 512 + 0x10, 1 * 512 + 0x10, 0x41, 0x0A),
              "Card Absolute $000610     Offset $000210     Card = 41 [A]     File = 0A [ ]\r\n");
    // Six hex digits are a minimum, so a longer address is not cut. 7E is the last byte shown as a
    // character; 7F, like 0A above, shows as a blank.
    EXPECT_EQ(CompareLine(0x12345678, 0x7F, 0x7E, 0x7F),
              "Card Absolute $12345678     Offset $00007F     Card = 7E [~]     File = 7F [ ]\r\n");
    EXPECT_EQ(CompareTotalLine(3), "\r\nTotal Mismatches = 3\r\n");
}

namespace {
// A 320 x 256 view, bottom row first, blue-green-red.
std::vector<uint8_t> View(uint8_t r, uint8_t g, uint8_t b)
{
    // A line is 320 * 3 = 960 bytes with no padding, the stride SetPixel counts with.
    std::vector<uint8_t> v(320 * 256 * 3);
    for (size_t i = 0; i < v.size(); i += 3) {
        v[i] = b;
        v[i + 1] = g;
        v[i + 2] = r;
    }
    return v;
}
void SetPixel(std::vector<uint8_t>& v, int x, int yFromTop, uint8_t r, uint8_t g, uint8_t b)
{
    uint8_t* p = v.data() + (255 - yFromTop) * 960 + x * 3;
    p[0] = b;
    p[1] = g;
    p[2] = r;
}
}  // namespace

TEST(CardImage, Nibbles)
{
    // Blue adds 1, red 2 and green 4, each from 180 upward; 179 adds nothing. Bright adds 8 only
    // at a red of 255, so pure red is 2 + 8 = 0xA while cyan stays 4 + 1 = 5.
    struct Case {
        uint8_t r, g, b, nibble;
    } cases[] = {
        {0, 0, 0, 0x0},     {255, 255, 255, 0xF}, {180, 0, 0, 0x2},   {255, 0, 0, 0xA},
        {0, 0, 255, 0x1},   {0, 255, 0, 0x4},     {179, 179, 179, 0}, {180, 180, 180, 0x7},
        {254, 0, 0, 0x2},   {0, 255, 255, 0x5},   // bright bit from red alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
        EXPECT_EQ(CardImage::PixelNibble(c.r, c.g, c.b), c.nibble);
    }
}

TEST(CardImage, SectorsHoldThreeLinesFromTheTopAndZerosAfter)
{
    const std::vector<uint8_t> white = View(255, 255, 255);
    // First, middle and last of the 85 sectors. Each packs three lines of 320 pixels, two to a
    // byte, into 480 bytes and leaves 32 zeros.
    for (int k : {0, 42, 84}) {
        const Card::Sector s = CardImage::PackSector(white.data(), k);
        EXPECT_EQ(std::vector<uint8_t>(s.begin(), s.begin() + 480), std::vector<uint8_t>(480, 0xFF));
        EXPECT_EQ(std::vector<uint8_t>(s.begin() + 480, s.end()), std::vector<uint8_t>(32, 0));
    }

    std::vector<uint8_t> view = View(0, 0, 0);
    SetPixel(view, 0, 0, 180, 0, 0);         // the 0x21 example
    SetPixel(view, 1, 0, 0, 0, 255);
    SetPixel(view, 319, 2, 255, 255, 255);   // last pixel of the sector's third line
    SetPixel(view, 2, 3, 0, 180, 0);         // first line of the next sector
    SetPixel(view, 0, 255, 255, 255, 255);   // the bottom line is never sent
    const Card::Sector s0 = CardImage::PackSector(view.data(), 0);
    EXPECT_EQ(s0[0], 0x21);
    EXPECT_EQ(s0[479], 0x0F);
    const Card::Sector s1 = CardImage::PackSector(view.data(), 1);
    EXPECT_EQ(s1[1], 0x40);
    const Card::Sector last = CardImage::PackSector(view.data(), 84);   // lines 252..254
    EXPECT_EQ(std::vector<uint8_t>(last.begin(), last.end()), std::vector<uint8_t>(512, 0));
}
