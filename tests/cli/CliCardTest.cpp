// SPDX-License-Identifier: GPL-3.0-or-later
// Card commands end to end: tarvic-cli against tarvic-sim's card, with the
// exit status following each command's outcome.

#include "CliFixture.h"

#include "app/CompanionDlg.h"
#include "card/formats/CardLayout.h"
#include "screen/commands/ScreenHandlers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {
// A white 320 x 256 picture.
void WriteWhitePicture(const std::string& path)
{
    BitmapInfoHeader info;
    const std::vector<uint8_t> pixels(kViewImageSize, 0xFF);
    ASSERT_TRUE(WriteBmpFile(path, info, pixels.data()));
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
        // Values the entry would have stored as zeros, as an impossible time
        // or cut short without a word.
        {{"fat-set", "3", "--time", "garbage"}, "--time must be \"W DD/MM/YY H:MM:SS\""},
        {{"fat-set", "3", "--time", "3 25/12/11 9:05:99"}, "99 is out of range"},
        {{"fat-set", "3", "--time", "8 25/12/11 9:05:00"}, "8 is out of range"},
        {{"fat-set", "3", "--time", "3 25/13/11 9:05:00"}, "13 is out of range"},
        {{"fat-set", "3", "--time", "3 25/12/11 9:05"}, "--time must be"},
        {{"fat-set", "3", "--name", std::string(33, 'n')}, "--name holds at most 32 characters, not 33"},
        {{"raw-read", "zero.bin", "0", "0"}, "LENGTH must not be 0"},
        {{"raw-write", "zero.bin", "1M", "0K"}, "LENGTH must not be 0"},
        {{"raw-compare", "zero.bin", "1M", "0"}, "LENGTH must not be 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const CProcessResult r = RunCli(dir, c.args);
        EXPECT_EQ(r.exitCode, 2) << Shown(r);
        EXPECT_THAT(r.err, HasSubstr(c.says));
        EXPECT_FALSE(fs::exists(dir.File("zero.bin")));
        EXPECT_FALSE(fs::exists(dir.File("Tarvic.cfg"))) << "started up";
    }
    // The longest name and a good time still pass.
    CSimBoard board(dir, {"--format-card", "0"});
    ASSERT_TRUE(board.Ready());
    const CProcessResult r =
        RunCli(dir, {"fat-set", "3", "--name", std::string(32, 'n'), "--time", "7 31/12/99 23:59:59", "+", "fat", "0"});
    EXPECT_EQ(r.exitCode, 0) << Shown(r);
    EXPECT_THAT(r.out, HasSubstr("Slot # 3  \"" + std::string(32, 'n') + "\""));
    EXPECT_THAT(r.out, HasSubstr("7 31/12/99 23:59:59"));
}

// Sources are read only as far as a command uses them: under an address
// space of 512 MB, a sparse 1 GB raw source and a sparse 6 GB backup (the
// 16K item first, the rest holes) are used like small ones.
TEST(CliCard, OnlyWhatIsUsedIsRead)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "an address-space limit and the address sanitizer do not go together";
    CStartDir dir;
    CSimBoard board(dir, {"--format-card", "0"});
    ASSERT_TRUE(board.Ready());
    auto sparse = [](const std::string& path, const Bytes& head, off_t size) {
        WriteBytes(path, head);
        ASSERT_EQ(::truncate(path.c_str(), size), 0);
    };
    sparse(dir.File("big.bin"), Pattern(4096, 7), off_t(1) << 30);
    fs::create_directories(dir.File("mmc-backup"));
    Bytes entry(64, 0);
    FatEntry e(entry.data());
    e.SetType(1);
    e.SetNameAsTyped("Huge");
    const std::string backup = dir.File("mmc-backup/[0005] Huge (16K).mmc");
    sparse(backup, entry + Pattern(16384, 5), off_t(6) << 30);

    const std::vector<std::string> limited = {"/bin/sh", "-c", "ulimit -v 524288 && exec \"$0\" \"$@\"",
                                              TARVIC_CLI_PATH};
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), limited.begin(), limited.end());
        return RunProcess(args, dir.Path(), kCliTimeoutMs * 3);
    };
    const CProcessResult write = run({"raw-write", "big.bin", "4M", "4K", "+", "raw-compare", "big.bin", "4M", "4K"});
    EXPECT_EQ(write.exitCode, 0) << Shown(write);
    EXPECT_THAT(write.out, HasSubstr("No Mismatch."));

    // A file longer than its item is no copy of it: neither restored nor
    // verified as one, and never read whole.
    const CProcessResult restore = run({"restore", "5", "5"});
    EXPECT_EQ(restore.exitCode, 1) << Shown(restore);
    EXPECT_THAT(restore.out, HasSubstr("0 Items restored.\n1 Items failed"));
    EXPECT_THAT(ReadText(dir.File("mmc-backup/MMCRestore-log.txt")),
                HasSubstr("the file is longer than the item: 6442450944 bytes, the item 16448; nothing written"));
    // The slot stayed empty: the file matches neither its entry nor its data.
    const CProcessResult verify = run({"verify", "5", "5"});
    EXPECT_EQ(verify.exitCode, 1) << Shown(verify);
    EXPECT_THAT(verify.out, HasSubstr("0 Items OK, 1 Bad FAT, 1 Bad Data."));
    EXPECT_THAT(ReadText(dir.File("mmc-backup/MMCVerify-log.txt")),
                HasSubstr("the file is longer than the item: 6442450944 bytes, the item 64"));
}

// What the user asked for is what happens to the files.
TEST(CliCard, FilesKeepTheUsersIntent)
{
    CStartDir dir;
    CSimBoard board(dir, {"--format-card", "0"});
    ASSERT_TRUE(board.Ready());

    // A name that exists without an extension is that file, not "dump.bin".
    WriteBytes(dir.File("dump"), B("old"));
    const CProcessResult read = RunCli(dir, {"raw-read", "dump", "0", "2K"});
    EXPECT_EQ(read.exitCode, 0) << Shown(read);
    EXPECT_EQ(ReadBytes(dir.File("dump")).size(), 2048u);
    EXPECT_FALSE(fs::exists(dir.File("dump.bin")));

    // A read-only target is refused, not replaced.
    WriteBytes(dir.File("kept.bin"), B("old"));
    ::chmod(dir.File("kept.bin").c_str(), 0444);
    const CProcessResult readOnly = RunCli(dir, {"raw-read", "kept.bin", "0", "1K"});
    EXPECT_EQ(readOnly.exitCode, 1) << Shown(readOnly);
    EXPECT_THAT(readOnly.out, HasSubstr(dir.File("kept.bin") + " is read-only"));
    EXPECT_EQ(ReadBytes(dir.File("kept.bin")), B("old"));

    // A backup folder that is a file: found before the card is read at all.
    fs::remove_all(dir.File("mmc-backup"));
    WriteBytes(dir.File("mmc-backup"), B("not a folder"));
    const size_t sentBefore = board.ReceivedStream().size();
    const CProcessResult backup = RunCli(dir, {"backup", "0", "3"});
    EXPECT_EQ(backup.exitCode, 1) << Shown(backup);
    // Not a byte for the card: only the start-up's and the shut-down's own.
    EXPECT_THAT(board.ReceivedStream().substr(sentBefore), Not(HasSubstr(" 5A ")));
    EXPECT_THAT(backup.out, HasSubstr("The backup folder cannot be used: " + dir.File("mmc-backup") +
                                      " is a regular file, not a folder."));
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

// ---- --card-image: the card commands on an image file, no board ---------------------------

TEST(CliCard, CardImageRunsTheCardCommandsWithoutABoard)
{
    CStartDir dir;
    // The simulated board makes the image and is gone before the runs: a
    // run that opened a port would find nothing there.
    {
        CSimBoard board(dir, {"--card", dir.File("card.img"), "--card-mb", "300", "--format-card", "0"});
        ASSERT_TRUE(board.Ready());
        const CProcessResult r = RunCli(dir, {"fat-set", "3", "--name", "Jet", "--type", "2", "+", "backup", "2", "3"});
        ASSERT_EQ(r.exitCode, 0) << Shown(r);
    }
    const Bytes throughBoard = ReadBytes(dir.File("mmc-backup/[0003] Jet (48K).mmc"));
    ASSERT_EQ(throughBoard.size(), 64u + 96 * 512);

    const CProcessResult r = RunCli(dir, {"--card-image", "card.img", "verify", "3", "3", "+", "backup", "2", "3",
                                          "--changed", "+", "fat-set", "4", "--name", "Pssst", "--type", "1",
                                          "+", "backup", "2", "4", "--changed"});
    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    EXPECT_THAT(r.out, HasSubstr("1 Items OK, 0 Bad FAT, 0 Bad Data.\n"));
    EXPECT_THAT(r.out, HasSubstr("0 Items saved.\n1 Items unchanged.\n"));
    EXPECT_THAT(r.out, HasSubstr("1 Items saved.\n1 Items unchanged.\n"));
    EXPECT_THAT(ReadText(dir.File("mmc-backup/MMCBackup-log.txt")),
                HasSubstr("[0003] Jet (48K).mmc unchanged: its file holds the card's entry and data"));
    EXPECT_EQ(ReadBytes(dir.File("mmc-backup/[0003] Jet (48K).mmc")), throughBoard);
    EXPECT_EQ(ReadBytes(dir.File("mmc-backup/[0004] Pssst (16K).mmc")).size(), 64u + 32 * 512);
}

TEST(CliCard, CardImageRefusals)
{
    CStartDir dir;
    WriteBytes(dir.File("card.img"), Bytes(1 << 20, 0));
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    } cases[] = {
        // A command for the board in the chain: a usage error, nothing runs.
        {{"--card-image", "card.img", "fat", "0", "+", "ports"}, 2, "ports needs the board"},
        {{"--card-image", "card.img", "login"}, 2, "login needs the board"},
        {{"--card-image"}, 2, "--card-image needs a value"},
        // An empty path names no image: it must not mean "the board's card".
        {{"--card-image", "", "raw-write", "card.img", "0", "1K"}, 2, "--card-image needs a path"},
        {{"--card-image=", "raw-write", "card.img", "0", "1K"}, 2, "--card-image needs a path"},
        // Only a picture may be loaded beside the card commands; the other
        // commands of the view still need the board.
        {{"--card-image", "card.img", "save-bitmap", "x.bmp"}, 2, "save-bitmap needs the board"},
        {{"--card-image", dir.Path(), "fat", "0"}, 1, "is a directory"},
        {{"--card-image", "/dev/null", "fat", "0"}, 1, "is a character device"},
        {{"--card-image", "missing.img", "fat", "0"}, 1, "No such file"},
        // An image without a store: the command fails as on a card without one.
        {{"--card-image", "card.img", "fat", "0"}, 1, "$AA55 marker was not found"},
    };
    for (const auto& c : cases) {
        const CProcessResult r = RunCli(dir, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << Shown(r);
        EXPECT_THAT(r.out + r.err, HasSubstr(c.says)) << Shown(r);
    }
    EXPECT_EQ(ReadBytes(dir.File("card.img")), Bytes(1 << 20, 0));

    // Another program holds the card (a second tarvic-cli, the window, the
    // simulated board): refused as a busy device is, nothing touched.
    const int holder = ::open(dir.File("card.img").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const CProcessResult busy = RunCli(dir, {"--card-image", "card.img", "raw-write", "card.img", "0", "1K"});
    ::close(holder);
    EXPECT_EQ(busy.exitCode, 1) << Shown(busy);
    EXPECT_THAT(busy.err, HasSubstr("is in use (mounted, or open in another program)")) << Shown(busy);
    EXPECT_EQ(ReadBytes(dir.File("card.img")), Bytes(1 << 20, 0));
}

// --card-image is a file argument like the others: relative to the shell's
// directory, --dir or not. A picture needs no board, so it can be loaded
// before an image sequence goes onto the image.
TEST(CliCard, CardImageFromTheShellsDirectoryTakesAPictureFirst)
{
    CStartDir dir;
    ASSERT_TRUE(MakeCardImage(dir, "card.img"));
    fs::create_directory(dir.File("pics"));
    WriteWhitePicture(dir.File("pics/a.bmp"));
    WriteWhitePicture(dir.File("pics/b.bmp"));
    const CProcessResult r = RunCli(dir, {"--dir", "work", "--card-image", "card.img", "load-image", "pics/a.bmp",
                                          "+", "image-seq", "40", "+", "fat", "5"});
    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    EXPECT_THAT(r.out, HasSubstr("Slot # 40  \"a.bmp\"  Type: [3] - Raw data (128K)"));
    EXPECT_THAT(r.out, HasSubstr("Slot # 41  \"b.bmp\"  Type: [3] - Raw data (128K)"));
    EXPECT_TRUE(fs::exists(dir.File("work/Tarvic.cfg")));
    EXPECT_FALSE(fs::exists(dir.File("work/card.img")));
}

// The fat view's copy of its sector, MMCSector.bin: in the start directory
// whichever folder the chain's files took the current directory to; never
// over the card in use; one that cannot be written is a warning, and the
// view still succeeds.
TEST(CliCard, TheFatViewsSideCopy)
{
    CStartDir dir;
    ASSERT_TRUE(MakeCardImage(dir, "card.img"));
    fs::create_directory(dir.File("pics"));
    WriteWhitePicture(dir.File("pics/a.bmp"));
    {
        CSimBoard board(dir, {"--card", dir.File("card.img")});
        ASSERT_TRUE(board.Ready());
        const CProcessResult r = RunCli(dir, {"load-image", "pics/a.bmp", "+", "fat", "0"});
        ASSERT_EQ(r.exitCode, 0) << Shown(r);
        EXPECT_EQ(ReadBytes(dir.File("MMCSector.bin")).size(), 512u);
        EXPECT_FALSE(fs::exists(dir.File("pics/MMCSector.bin")));
    }

    // The image itself is called MMCSector.bin.
    fs::rename(dir.File("card.img"), dir.File("MMCSector.bin"));
    const uintmax_t imageSize = fs::file_size(dir.File("MMCSector.bin"));
    const CProcessResult inUse = RunCli(dir, {"--card-image", "MMCSector.bin", "fat", "0"});
    EXPECT_EQ(inUse.exitCode, 0) << Shown(inUse);
    EXPECT_THAT(inUse.out, HasSubstr("Slot # 7  "));
    EXPECT_THAT(inUse.out, HasSubstr(dir.File("MMCSector.bin") + " is the card the commands act on"));
    EXPECT_EQ(fs::file_size(dir.File("MMCSector.bin")), imageSize);

    // A folder stands where the copy would go.
    fs::create_directories(dir.File("work/MMCSector.bin"));
    const CProcessResult blocked = RunCli(dir, {"--dir", "work", "--card-image", "MMCSector.bin", "fat", "0"});
    EXPECT_EQ(blocked.exitCode, 0) << Shown(blocked);
    EXPECT_THAT(blocked.out, HasSubstr("Slot # 7  "));
    EXPECT_THAT(blocked.out, HasSubstr("Unable to write " + dir.File("work/MMCSector.bin") + ": "));
    EXPECT_TRUE(fs::is_directory(dir.File("work/MMCSector.bin")));
}

// A name on the card is shown, never obeyed: its line ends, tabs and quotes
// are escaped, so it cannot end its line and forge the next one.
TEST(CliCard, NamesCannotForgeLinesOfTheFatView)
{
    CStartDir dir;
    ASSERT_TRUE(MakeCardImage(dir, "card.img"));
    const CProcessResult r = RunCli(dir, {"--card-image", "card.img", "fat-set", "3", "--name",
                                          "A\nSlot # 99  \"x\"\rq\t\x1b[2J", "+", "fat", "0"});
    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    EXPECT_THAT(r.out, HasSubstr("Slot # 3  \"A\\nSlot # 99  \\\"x\\\"\\rq\\t\\x1B[2J\"  Type: "));
    EXPECT_THAT(r.out, Not(HasSubstr("\nSlot # 99")));
    EXPECT_THAT(r.out, Not(HasSubstr("\r")));
}
