// SPDX-License-Identifier: GPL-3.0-or-later
// tarvic-cli screens and screen end to end: the screens of the card's slots
// through tarvic-sim and through --card-image, a file's screen without a
// board, and fat --json's has_screen.

#include "CliFixture.h"

using ::testing::HasSubstr;

namespace {
constexpr int kScreenBytes = 6912;

// The sector reads ('Z') the board was asked for since burst `from`.
int SectorReads(const CSimBoard& board, size_t from)
{
    const std::vector<std::string> received = board.Received();
    int reads = 0;
    for (size_t i = from; i < received.size(); ++i)
        reads += received[i] == "5A" || received[i] == "5a" ? 1 : 0;
    return reads;
}

Bytes RealScreen()
{
    return ReadBytes(std::string(TARVIC_TESTDATA) + "/misifu-intro.scr");
}

// Slot 3 (data at 896 KB of a store at 0) a 48K snapshot whose screen is the
// real one; slot 5 raw data; the rest free. Through the board in `dir`.
CProcessResult LaySlots(const CStartDir& dir)
{
    Bytes data = RealScreen();
    data.resize(7 * 1024, 0x11);
    WriteBytes(dir.File("screen.bin"), data);
    WriteBytes(dir.File("raw.bin"), Pattern(1024, 4));
    // Slot 5's data begins at (5 + 4) x 128 KB.
    return RunCli(dir, {"fat-set", "3", "--name", "Jet/Pac", "--type", "2", "+", "fat-set", "5", "--name", "Raw",
                        "--type", "3", "+", "raw-write", "screen.bin", "896K", "7K", "+", "raw-write", "raw.bin",
                        "1152K", "1K"});
}
}  // namespace

TEST(CliScreens, ScreensOfTheBoardsCardAndHasScreen)
{
    CStartDir dir;
    CSimBoard board(dir, {"--format-card", "0"});
    ASSERT_TRUE(board.Ready());
    const Bytes screen = RealScreen();
    ASSERT_EQ(screen.size(), size_t(kScreenBytes)) << "the real screen files are in tests/data";
    const CProcessResult laid = LaySlots(dir);
    ASSERT_EQ(laid.exitCode, 0) << Shown(laid);

    const size_t start = board.Received().size();
    const CProcessResult r = RunCli(dir, {"screens", "0", "7", "out", "--scr", "+", "fat", "0", "--json"});
    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    // Only what a screen needs: the store's signature and the FAT sector,
    // 14 sectors of the 48K slot's screen, the first of the raw slot's; then
    // for the FAT view the signature, the FAT sector and the raw slot's first.
    EXPECT_EQ(SectorReads(board, start), 1 + 1 + 14 + 1 + 3);
    // Slots without a screen are passed over and counted; the name is made
    // safe for a file name.
    EXPECT_THAT(r.err, HasSubstr("1 screens written to " + dir.File("out") + ".\n7 without a screen memory passed over."));
    EXPECT_EQ(ReadBytes(dir.File("out/[0003] Jet_Pac.scr")), screen);
    std::vector<std::string> hasScreen;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        hasScreen.push_back(line.find("\"has_screen\": true") != std::string::npos ? "yes" : "no");
    EXPECT_EQ(hasScreen, (std::vector<std::string>{"no", "no", "no", "yes", "no", "no", "no", "no"}));

    // A second run reads the screen from the cache: only the FAT's sector
    // goes over the line for the snapshot's slot, no data sector.
    const size_t before = board.Received().size();
    const CProcessResult again = RunCli(dir, {"screens", "3", "3", "again"});
    ASSERT_EQ(again.exitCode, 0) << Shown(again);
    const Bytes png = ReadBytes(dir.File("again/[0003] Jet_Pac.png"));
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 4), B({0x89, 'P', 'N', 'G'}));
    // The store's search (its signature sector), the FAT sector: nothing of slot 3's data.
    EXPECT_EQ(SectorReads(board, before), 2);
}

TEST(CliScreens, ScreensOfACardImage)
{
    CStartDir dir;
    {
        CSimBoard board(dir, {"--card", dir.File("card.img"), "--card-mb", "300", "--format-card", "0"});
        ASSERT_TRUE(board.Ready());
        const CProcessResult laid = LaySlots(dir);
        ASSERT_EQ(laid.exitCode, 0) << Shown(laid);
    }
    const CProcessResult r = RunCli(dir, {"--card-image", "card.img", "screens", "3", "5", "shots"});
    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    EXPECT_THAT(r.out, HasSubstr("1 screens written to " + dir.File("shots") + ".\n2 without a screen passed over."));
    EXPECT_TRUE(fs::exists(dir.File("shots/[0003] Jet_Pac.png")));
    EXPECT_FALSE(fs::exists(dir.File("shots/[0005] Raw.png")));
    // An image is read faster than a cache would be written: none is kept.
    EXPECT_FALSE(fs::exists(dir.File("mmc-backup/screens")));

    const CProcessResult backwards = RunCli(dir, {"--card-image", "card.img", "screens", "5", "3", "shots"});
    EXPECT_EQ(backwards.exitCode, 2) << Shown(backwards);
    EXPECT_THAT(backwards.err, HasSubstr("FIRST (5) is after LAST (3)"));
}

// A file's screen needs no board: no simulated board runs here.
TEST(CliScreens, ScreenOfAFile)
{
    CStartDir dir;
    const Bytes screen = RealScreen();
    ASSERT_EQ(screen.size(), size_t(kScreenBytes));
    Bytes snap = B({18}) + Pattern(49152 + 18, 6);
    std::copy(screen.begin(), screen.end(), snap.begin() + 1);
    WriteBytes(dir.File("game.snap"), snap);
    Bytes shortMmc(64, 0);
    shortMmc[2] = 1;                         // a 16K snapshot's entry ...
    shortMmc.resize(64 + 5000, 0x22);        // ... and 5,000 bytes of its 16 KB
    WriteBytes(dir.File("[0007] Cut (16K).mmc"), shortMmc);

    struct Row {
        std::vector<std::string> args;
        int exit;
        std::string said;                    // on stdout, or in the cause on stderr
        std::string file;                    // written, when the run succeeds
    };
    const Row rows[] = {
        {{"screen", "game.snap", "game.scr"}, 0, "1 screen written to " + dir.File("game.scr"), "game.scr"},
        {{"screen", std::string(TARVIC_TESTDATA) + "/misifu-intro.scr", "intro"}, 0, "", "intro.png"},
        {{"screen", "[0007] Cut (16K).mmc", "cut.png"}, 1, "The item ends 5000 bytes into its screen", ""},
        {{"screen", "game.snap"}, 2, "OUT", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args[1]);
        const CProcessResult r = RunCli(dir, row.args);
        EXPECT_EQ(r.exitCode, row.exit) << Shown(r);
        EXPECT_THAT(r.out + r.err, HasSubstr(row.said));
        if (!row.file.empty()) {
            EXPECT_TRUE(fs::exists(dir.File(row.file)));
        }
    }
    EXPECT_EQ(ReadBytes(dir.File("game.scr")), screen);
    EXPECT_FALSE(fs::exists(dir.File("cut.png")));
}
