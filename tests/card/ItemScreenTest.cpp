// SPDX-License-Identifier: GPL-3.0-or-later
// The screen of each kind of item, from a slot's entry and data, a .mmc, a
// .snap or a .scr file: each row's tile must be, byte for byte, what the
// view shows when the same 6,912 bytes are drawn by "RX block" (the screen
// taken from the wrong bank or offset, or drawn by a second renderer that
// drifted, fails it). Items without a screen and broken ones give a plain
// tile with their text or reason.

#include "app/CompanionDlg.h"
#include "card/formats/ItemScreen.h"
#include "screen/ViewState.h"
#include "screen/commands/ScreenHandlers.h"
#include "support/Bench.h"
#include "support/Bytes.h"
#include "support/ScriptedFrontEnd.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {
using Kind = CItemScreen::Kind;
constexpr int kScreen = ItemScreen::kScreenBytes;
constexpr int kBank = ItemScreen::kBankBytes;

// What the main window's view shows of `screen` drawn at buffer offset 0:
// its 256 x 192 centre, rows bottom-up as the tiles keep them.
Bytes ViewTile(const Bytes& screen)
{
    CScriptedFrontEnd ui;
    CCompanionDlg session{ui};
    session.Transfer().buffer.assign(kTransferBufferSize, 0);
    ViewState(session).displayPixels.assign(kPixelBufferSize, 0x5A);
    std::copy(screen.begin(), screen.end(), session.Transfer().buffer.begin());
    session.Controls().bufferAddress = "0";
    RenderScreen(session);
    const Bytes& view = ViewState(session).displayPixels;
    Bytes tile;
    for (int row = 0; row < ItemScreen::kTileHeight; ++row) {
        const auto start = view.begin() + (row + 32) * kViewRowBytes + 32 * 3;
        tile.insert(tile.end(), start, start + ItemScreen::kTileRowBytes);
    }
    return tile;
}

Bytes TileOf(const CItemScreen& screen)
{
    Bytes tile(ItemScreen::kTileBytes, 0x77);
    DrawTile(screen, tile.data());
    return tile;
}

Bytes Entry(uint8_t type, uint8_t reg7FFD = 0)
{
    Bytes entry = Pattern(64, 9);
    entry[FatEntry::kType] = type;
    entry[FatEntry::k7FFD] = reg7FFD;
    return entry;
}

// `size` bytes of one pattern with `screen` laid at `at`: a screen read
// from anywhere else shows.
Bytes With(size_t size, size_t at, const Bytes& screen)
{
    Bytes data = Pattern(size, 3);
    std::copy(screen.begin(), screen.end(), data.begin() + long(at));
    return data;
}

// A .snap file: version byte, memory image, register block with this $7FFD.
Bytes Snap(size_t memory, size_t at, const Bytes& screen, uint8_t reg7FFD = 0, uint8_t version = 18,
           size_t registers = 18)
{
    Bytes regs = Pattern(registers, 5);
    if (registers > 11)
        regs[11] = reg7FFD;
    return B({version}) + With(memory, at, screen) + regs;
}

struct ScreenRow {
    const char* name;
    Bytes file;                              // a .mmc's, .snap's or .scr's bytes
    ScreenFileKind kind;
    Bytes screen;                            // the screen memory it must show
};

}  // namespace

TEST(ItemScreen, EachSnapshotShowsTheScreenTheViewShows)
{
    const Bytes screen = Pattern(kScreen, 21);
    const Bytes mmc16 = Entry(1) + With(32 * 512, 0, screen);
    const ScreenRow rows[] = {
        {"16K slot", mmc16, ScreenFileKind::Mmc, screen},
        {"48K slot", Entry(2) + With(96 * 512, 0, screen), ScreenFileKind::Mmc, screen},
        {"128K slot, screen 0: bank 5", Entry(8, 0x10) + With(256 * 512, 5 * kBank, screen), ScreenFileKind::Mmc,
         screen},
        {"128K slot, screen 1: bank 7", Entry(8, 0x08) + With(256 * 512, 7 * kBank, screen), ScreenFileKind::Mmc,
         screen},
        // Bank 7 paged at $C000 is not the screen shown: bits 0-2 say nothing of it.
        {"128K slot, bank 7 paged, screen 0", Entry(8, 0x07) + With(256 * 512, 5 * kBank, screen),
         ScreenFileKind::Mmc, screen},
        {"16K .snap", Snap(16384, 0, screen), ScreenFileKind::Snap, screen},
        {"48K .snap", Snap(49152, 0, screen), ScreenFileKind::Snap, screen},
        {"128K .snap, screen 0", Snap(131072, 5 * kBank, screen, 0x17), ScreenFileKind::Snap, screen},
        {"128K .snap, screen 1", Snap(131072, 7 * kBank, screen, 0x18), ScreenFileKind::Snap, screen},
        // Version 14 wrote four register bytes fewer; the kind follows the length.
        {"16K .snap of version 14", Snap(16384, 0, screen, 0, 14, 14), ScreenFileKind::Snap, screen},
        // Up to 49,200 bytes after the version byte a file is still a 48K snapshot.
        {"48K .snap with more after it", Snap(49152, 0, screen) + Bytes(30, 1), ScreenFileKind::Snap, screen},
        {".scr", screen, ScreenFileKind::Scr, screen},
    };
    for (const ScreenRow& row : rows) {
        SCOPED_TRACE(row.name);
        const CItemScreen shown = ScreenOfFileBytes(row.kind, row.file.data(), row.file.size());
        ASSERT_EQ(shown.kind, Kind::Screen) << shown.text;
        EXPECT_EQ(Bytes(shown.bytes), row.screen);
        EXPECT_EQ(TileOf(shown), ViewTile(row.screen));
    }
    // A slot's entry and data give what its backup file gives.
    const CItemScreen slot = ScreenOfItem(mmc16.data(), mmc16.data() + 64, mmc16.size() - 64);
    EXPECT_EQ(Bytes(slot.bytes), screen);
}

TEST(ItemScreen, RealScreensMatchTheView)
{
    for (const char* name : {"misifu-LOVE.scr", "misifu-intro.scr", "misifu-menu.scr", "misifu-screen.scr"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(TARVIC_TESTDATA) + "/" + name;
        if (!std::filesystem::exists(path))
            GTEST_SKIP() << path << " is absent: the real screen files are in tests/data (see its README)";
        const Bytes bytes = ReadFileBytes(path);
        const CItemScreen shown = ReadScreenFile(path);
        ASSERT_EQ(shown.kind, Kind::Screen) << shown.text;
        EXPECT_EQ(TileOf(shown), ViewTile(Bytes(bytes.begin(), bytes.begin() + kScreen)));
    }
}

// The picture Send Image Sequence packs from the view comes back in the
// view's own colours: each nibble is a Spectrum colour (green, red, blue)
// with its brightness on top.
TEST(ItemScreen, ImageSequencePictureIsDecodedBack)
{
    // A view of eight colour bands, each pixel as the thresholds leave it (0, 180 or 255).
    Bytes view(kViewImageSize, 0);
    auto put = [&](int x, int y, uint8_t b, uint8_t g, uint8_t r) {
        uint8_t* p = view.data() + size_t(kViewHeight - 1 - y) * kViewRowBytes + 3 * x;
        p[0] = b, p[1] = g, p[2] = r;
    };
    for (int y = 0; y < kViewHeight; ++y)
        for (int x = 0; x < kViewWidth; ++x) {
            const int band = (x / 40 + y / 32) % 8;
            put(x, y, band & 1 ? 180 : 0, band & 4 ? 180 : 0, band & 2 ? (y % 2 ? 255 : 180) : 0);
        }
    Bytes item = Entry(3);
    for (int k = 0; k < CardImage::kSectors; ++k) {
        const Card::Sector sector = CardImage::PackSector(view.data(), k);
        item.insert(item.end(), sector.begin(), sector.end());
    }
    item.resize(64 + 256 * 512, 0);

    const CItemScreen shown = ScreenOfMmcBytes(item.data(), item.size());
    ASSERT_EQ(shown.kind, Kind::Picture) << shown.text;
    const CScreenPicture picture = DrawScreenOf(shown);
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 256);
    for (int y : {0, 31, 32, 127, 254, 255})
        for (int x : {0, 1, 39, 40, 200, 319}) {
            SCOPED_TRACE(::testing::Message() << "x " << x << " y " << y);
            const int band = (x / 40 + y / 32) % 8;
            const uint8_t level = band & 2 && y % 2 ? 255 : 220;
            const uint8_t* p = picture.pixels.data() + size_t(255 - y) * 960 + 3 * x;
            if (y == 255) {                  // the card keeps no line 255
                EXPECT_EQ(Bytes(p, p + 3), Bytes(3, 0));
                continue;
            }
            EXPECT_EQ(Bytes(p, p + 3), B({band & 1 ? level : 0, band & 4 ? level : 0, band & 2 ? level : 0}));
        }
    // The tile is the whole picture scaled down: its corners are the picture's.
    const Bytes tile = TileOf(shown);
    const uint8_t* topLeft = tile.data() + size_t(191) * ItemScreen::kTileRowBytes;
    EXPECT_EQ(Bytes(topLeft, topLeft + 3), Bytes(picture.pixels.end() - 960, picture.pixels.end() - 957));
}

TEST(ItemScreen, ItemsWithoutAScreenAndBrokenOnesGiveAPlainTileAndTheirText)
{
    const Bytes screen = Pattern(kScreen, 21);
    Bytes raw = Entry(3) + Pattern(256 * 512, 4);    // bytes after the three lines: not a picture
    struct Row {
        const char* name;
        Bytes file;
        ScreenFileKind kind;
        std::string text;                    // what the tile says, in part
        bool fault;
    };
    const Row rows[] = {
        {"free slot", Entry(0), ScreenFileKind::Mmc, "Free", false},
        {"raw data", raw, ScreenFileKind::Mmc, "Raw data (128K)", false},
        {"RAM backup", Entry(4) + Bytes(1024 * 512, 0), ScreenFileKind::Mmc, "Ram backup (1 of 4)", false},
        {"flash backup", Entry(5), ScreenFileKind::Mmc, "Flash backup (1 of 4)", false},
        {"type 6", Entry(6), ScreenFileKind::Mmc, "Invalid", false},
        {"type 200", Entry(200), ScreenFileKind::Mmc, "[200] - Unknown", false},
        {"truncated 16K .mmc", Entry(1) + Bytes(5000, 1), ScreenFileKind::Mmc, "ends 5000 bytes into its screen",
         true},
        {"128K .mmc that ends before bank 5", Entry(8) + Bytes(70000, 1), ScreenFileKind::Mmc,
         "ends 0 bytes into its screen", true},
        {"picture cut after its first sector", Entry(3) + Bytes(512, 0), ScreenFileKind::Mmc,
         "ends 512 bytes into its picture", true},
        {".mmc shorter than an entry", Bytes(63, 1), ScreenFileKind::Mmc, "has 63 bytes", true},
        {"empty .snap", Bytes{}, ScreenFileKind::Snap, "empty", true},
        {"16K .snap short of its registers", Snap(16384, 0, screen, 0, 18, 10), ScreenFileKind::Snap,
         "needs 16402 bytes after the version byte, the file has 16394", true},
        {"128K .snap short of its registers", Snap(131072, 0, screen, 0, 18, 11), ScreenFileKind::Snap,
         "128K SnapShot of version 18 needs 131090", true},
        {"short .scr", Bytes(6911, 0), ScreenFileKind::Scr, "this one has 6911", true},
        {"other file", Bytes(7000, 0), ScreenFileKind::Other, ".snap, .mmc and .scr", true},
    };
    const Bytes plain(ItemScreen::kTileBytes, ItemScreen::kPlainTileLevel);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CItemScreen shown = ScreenOfFileBytes(row.kind, row.file.data(), row.file.size());
        EXPECT_EQ(shown.kind, Kind::None);
        EXPECT_NE(shown.text.find(row.text), std::string::npos) << shown.text;
        EXPECT_EQ(shown.fault, row.fault);
        EXPECT_EQ(TileOf(shown), plain);
    }
}

// The reader of files fetches the same screens as the bytes give, and names
// the kind by the file's name: a backup of a type saved without a suffix is
// a .mmc file too.
TEST(ItemScreen, FilesAreReadByTheirNames)
{
    CTempDir dir;
    const Bytes screen = Pattern(kScreen, 8);
    const Bytes snap = Snap(131072, 7 * kBank, screen, 0x08);
    const Bytes picture = Entry(3) + Bytes(256 * 512, 0);
    struct Row {
        const char* name;
        Bytes bytes;
        Kind kind;
    };
    const Row rows[] = {
        {"game.SNAP", snap, Kind::Screen},
        {"[0012] Manic (16K).mmc", Entry(1) + With(32 * 512, 0, screen), Kind::Screen},
        {"[0040] Scan", picture, Kind::Picture},
        {"title.scr", screen, Kind::Screen},
        {"notes.txt", screen, Kind::None},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteFileBytes(dir.File(row.name), row.bytes);
        const CItemScreen read = ReadScreenFile(dir.File(row.name));
        EXPECT_EQ(read.kind, row.kind) << read.text;
        const CItemScreen fromBytes =
            ScreenOfFileBytes(ScreenFileKindOf(row.name), row.bytes.data(), row.bytes.size());
        EXPECT_EQ(read.bytes, fromBytes.bytes);
        if (row.kind == Kind::Screen) {
            EXPECT_EQ(Bytes(read.bytes), screen);
        }
    }
    EXPECT_TRUE(ReadScreenFile(dir.File("missing.snap")).fault);
}

TEST(ItemScreen, PlacesAndNames)
{
    // The sectors a slot's screen is read from: at most 14 for a snapshot.
    struct Row {
        uint8_t type, reg7FFD;
        int64_t firstSector;
        int sectors;
    };
    const Row rows[] = {{1, 0, 0, 14}, {2, 0, 0, 14}, {8, 0, 160, 14}, {8, 0x08, 224, 14}, {3, 0, 0, 85},
                        {0, 0, 0, 0},  {4, 0, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.type));
        const CScreenPlace place = ScreenPlaceOfEntry(Entry(row.type, row.reg7FFD).data());
        EXPECT_EQ(place.FirstSector(), row.firstSector);
        EXPECT_EQ(place.Sectors(), row.sectors);
    }
    Bytes entry = Entry(1);
    FatEntry(entry.data()).SetNameAsTyped("A/B\x01 ");
    EXPECT_EQ(ScreenFileName(12, entry.data(), ".png"), "[0012] A_B_.png");
    FatEntry(entry.data()).SetNameAsTyped("");
    EXPECT_EQ(ScreenFileName(7, entry.data(), ".scr"), "[0007].scr");
    EXPECT_EQ(SlotOfBackupName("[0040] Scan"), 40);
    EXPECT_EQ(SlotOfBackupName("[04x0] Scan"), -1);
}
