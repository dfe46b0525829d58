// Card commands end to end: tarvic-cli against tarvic-sim's card, with the
// exit status following each command's outcome.

#include "CliFixture.h"

#include "app/CompanionDlg.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {
// A white 320 x 256 picture.
void WriteWhitePicture(const std::string& path)
{
    BitmapInfoHeader info;
    const std::vector<uint8_t> pixels(kViewImageSize, 0xFF);
    ASSERT_TRUE(CCompanionDlg::WriteBmpFile(path, info, pixels.data()));
}
}  // namespace

TEST(CliCard, FatSetThenFatShowsTheEntry)
{
    CStartDir dir;
    CSimBoard board(dir, {"--format-card", "256"});
    ASSERT_TRUE(board.Ready());
    const CProcessResult r = RunCli(dir, {"fat-set", "12", "--name", "Manic", "--type", "1", "--time",
                                          "3 25/12/11 9:05:00", "+", "fat", "1"});
    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    EXPECT_THAT(r.out, HasSubstr("Card Global Offset: 256MB."));
    EXPECT_THAT(r.out, HasSubstr("43605  (Signature ($AA55 = 43605))"));
    EXPECT_THAT(r.out, HasSubstr("Slot # 12  \"Manic\"  Type: [1] - 16K Snapshot  3 25/12/11 9:05:00"));
    EXPECT_THAT(r.out, HasSubstr("First data sector = 4096 (2048KB offset)"));
}

TEST(CliCard, BackupVerifyAndAChangedCard)
{
    CStartDir dir;
    CSimBoard board(dir, {"--format-card", "0"});
    ASSERT_TRUE(board.Ready());
    const CProcessResult r = RunCli(dir, {"--verbose", "fat-set", "3", "--name", "Jet", "--type", "2", "+",
                                          "backup", "2", "3", "--next", "5", "+", "verify", "3", "3"});
    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    EXPECT_THAT(r.out, HasSubstr("1 Items saved.\n"));
    EXPECT_THAT(r.out, HasSubstr("Log: " + dir.File("mmc-backup/MMCBackup-log.txt")));
    EXPECT_THAT(r.out, HasSubstr("[0002] Slot is empty.\n[0003] Jet (48K).mmc 96 Blocks successfully Saved\n"));
    EXPECT_THAT(r.out, HasSubstr("1 Items OK, 0 Bad FAT, 0 Bad Data.\n"));
    EXPECT_EQ(ReadBytes(dir.File("mmc-backup/[0003] Jet (48K).mmc")).size(), 64u + 96 * 512);

    // Slot 3's data begins at sector 1792, 896 KB: one changed sector there.
    WriteBytes(dir.File("one.bin"), Bytes(512, 0x77));
    const CProcessResult changed = RunCli(dir, {"raw-write", "one.bin", "896K", "1K", "+", "verify", "3", "3"});
    EXPECT_EQ(changed.exitCode, 1) << Shown(changed);
    EXPECT_THAT(changed.out, HasSubstr("0 Items OK, 0 Bad FAT, 1 Bad Data."));
    EXPECT_THAT(ReadText(dir.File("mmc-backup/MMCVerify-log.txt")),
                HasSubstr("Data Error! (first difference: sector 0, byte $000)"));
}

TEST(CliCard, RawWriteCompareAndAShortFile)
{
    CStartDir dir;
    CSimBoard board(dir);
    ASSERT_TRUE(board.Ready());
    WriteBytes(dir.File("data.bin"), Pattern(2048));
    const CProcessResult r = RunCli(dir, {"raw-write", "data.bin", "1M", "2K", "+", "raw-compare", "data.bin",
                                          "1M", "2K", "+", "raw-read", "back.bin", "1024K", "2K"});
    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    EXPECT_THAT(r.out, HasSubstr("No Mismatch."));
    EXPECT_EQ(ReadBytes(dir.File("back.bin")), Pattern(2048));

    WriteBytes(dir.File("short.bin"), Pattern(1000));
    const CProcessResult shorter = RunCli(dir, {"raw-compare", "short.bin", "1M", "2K"});
    EXPECT_EQ(shorter.exitCode, 1) << Shown(shorter);
    EXPECT_THAT(shorter.out, HasSubstr("Log: " + dir.File("CardCompare.txt")));
    EXPECT_THAT(shorter.out, Not(HasSubstr("No Mismatch.")));
    EXPECT_THAT(ReadText(dir.File("CardCompare.txt")), HasSubstr("Total Mismatches = 1048\r\n"));
}

TEST(CliCard, RangesBeyondTheCardAreRefusedBeforeAnyByte)
{
    CStartDir dir;
    CSimBoard board(dir);
    ASSERT_TRUE(board.Ready());
    const CProcessResult r = RunCli(dir, {"raw-read", "x.bin", "8192M", "1K"});
    EXPECT_EQ(r.exitCode, 1) << Shown(r);
    EXPECT_THAT(r.out, HasSubstr("sectors 0 to 16777215"));
    EXPECT_FALSE(fs::exists(dir.File("x.bin")));
    EXPECT_EQ(board.ReceivedStream(), " ");   // not even a log-in
}

TEST(CliCard, UsageErrors)
{
    CStartDir dir;
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"raw-read", "x.bin", "1000", "1K"}, "whole KB"},
        {{"raw-read", "x.bin", "1K"}, "LENGTH is missing"},
        {{"backup", "1", "2", "--offset-mb", "100"}, "multiple of 256"},
        {{"backup", "1", "9000"}, "LAST must be"},
        {{"fat", "9000"}, "SECTOR must be"},
        {{"image-seq"}, "FIRST_SLOT is missing"},
        {{"image-seq", "3", "--current", "--current"}, "given twice"},
        {{"fat-set", "3", "--type", "256"}, "--type must be"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const CProcessResult r = RunCli(dir, c.args);
        EXPECT_EQ(r.exitCode, 2) << Shown(r);
        EXPECT_THAT(r.err, HasSubstr(c.says));
    }
}

TEST(CliCard, ImageSequenceFromTheLoadedPicturesFolder)
{
    CStartDir dir;
    CSimBoard board(dir, {"--format-card", "0"});
    ASSERT_TRUE(board.Ready());
    const CProcessResult none = RunCli(dir, {"image-seq", "40"});
    EXPECT_EQ(none.exitCode, 1) << Shown(none);
    EXPECT_THAT(none.out, HasSubstr("You should first load a single image."));

    fs::create_directory(dir.File("pics"));
    WriteWhitePicture(dir.File("pics/a.bmp"));
    WriteWhitePicture(dir.File("pics/b.bmp"));
    const CProcessResult r = RunCli(dir, {"load-image", "pics/a.bmp", "+", "image-seq", "40", "+", "image-seq",
                                          "50", "--current", "+", "fat", "5", "+", "fat", "6"});
    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    EXPECT_THAT(r.out, HasSubstr("Slot # 40  \"a.bmp\"  Type: [3] - Raw data (128K)"));
    EXPECT_THAT(r.out, HasSubstr("Slot # 41  \"b.bmp\"  Type: [3] - Raw data (128K)"));
    EXPECT_THAT(r.out, HasSubstr("Slot # 42  \"\"  Type: [0] - Free"));
    EXPECT_THAT(r.out, HasSubstr("Slot # 50  \"RAW Image Data\"  Type: [3] - Raw data (128K)"));
}
