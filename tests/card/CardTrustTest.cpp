// SPDX-License-Identifier: GPL-3.0-or-later
// The card through a reader or an image earns the same trust as through the
// board: nothing counts as done before the card holds it, one program at a
// time on a card, nothing written where no store was found or where the
// card may not be written, and one current backup file a slot.

#include "CardImage.h"
#include "base/TextUtil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every item backed up into its file, then wiped from the image.
void BackUpAndWipe(CImageBench& run)
{
    LayItems(run.image);
    ASSERT_EQ(RunSlots(run.bench.ui, run.bench.session, CBackupDlg::kBackup, 1, 9), Outcome::Done);
    PutSectors(run.image, kBase + Card::FirstDataSectorOf(1), Bytes(size_t(12) * 256 * 512, 0));
    for (const CItem& item : kItems)
        ClearEntry(run.image, kBase, item.slot);
    run.bench.ui.Clear();
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string LogOf(const CImageBench& run, const char* name)
{
    return Text(ReadFileBytes(BackupPath(run.bench.dir, name)));
}

// A run through the dialog at a store offset of the user's choice.
Outcome RunAt(CImageBench& run, CBackupDlg::Action action, int offsetMb, int first, int last)
{
    run.bench.ui.dialogs.push_back(AnswerAs<CBackupDlg>([=](CBackupDlg& d) {
        d.m_firstText = std::to_string(first);
        d.m_lastText = std::to_string(last);
        d.m_nextText = "7";
        d.m_offsetMb = offsetMb;
        d.OnActionButton(action);
        return true;
    }));
    return BackupRestoreVerify(run.bench.session);
}

// A tmpfs of a few MB, mounted for the test where it may mount one.
class CSmallTmpfs {
public:
    explicit CSmallTmpfs(const std::string& where) : path(where)
    {
        fs::create_directories(path);
        mounted = ::mount("tarvic-test", path.c_str(), "tmpfs", 0, "size=4m") == 0;
    }
    ~CSmallTmpfs()
    {
        if (mounted)
            ::umount2(path.c_str(), MNT_DETACH);
    }
    std::string path;
    bool mounted = false;
};

}  // namespace

// ---- nothing is done before it is on the card -------------------------------------------

TEST(CardOnImage, NothingCountsAsRestoredBeforeTheCardHoldsIt)
{
    // Each item is flushed twice (its FAT sector, its data), then the header.
    const struct {
        int failingFlush;
        const char* summary;
        const char* logSays;
    } cases[] = {
        {3, "4 Items restored.\r\n1 Items failed: see the log.",
         "[0002] ABCDEFGHIJKLMNOPQRSTUVWXYZ012345 (48K).mmc - the card did not store the item"},
        {11,
         "5 Items restored.\r\nThe layout header (next snapshot slot, signature) could not be stored on the "
         "card.\r\nThe next snapshot slot did not reach card sector 524288: the system reported an I/O error "
         "when it was flushed to the card.",
         "did not reach card sector 524288"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failingFlush);
        CImageBench run;
        ASSERT_TRUE(run.used);
        BackUpAndWipe(run);
        PutSectors(run.image, kBase, Bytes(512, 0));   // the header holds another next slot
        int calls = 0;
        const int failing = c.failingFlush;
        CardState(run.bench.session).m_file->SetFlushCall([&calls, failing](int fd) {
            if (++calls != failing)
                return ::fdatasync(fd);
            errno = EIO;
            return -1;
        });
        EXPECT_EQ(RunSlots(run.bench.ui, run.bench.session, CBackupDlg::kRestore, 1, 9), Outcome::Failed);
        EXPECT_EQ(run.bench.ui.Messages().back(), c.summary);
        const std::string log = LogOf(run, SlotLog::kRestoreLog);
        EXPECT_TRUE(Has(log, c.logSays)) << log;
    }
}

// A loop device over a tmpfs that runs out of room: the writes are taken
// into the cache, and the card refuses them only when they are flushed.
TEST(CardDevice, ARestoreOntoACardThatRunsOutOfRoomCountsOnlyWhatItHolds)
{
    CTempDir dir;
    CSmallTmpfs tmpfs(dir.File("small"));
    if (!tmpfs.mounted)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const std::string image = tmpfs.path + "/card.img";
    MakeImage(image, 300, 0);
    CLoop loop(image);
    if (loop.device.empty())
        GTEST_SKIP() << "no loop device can be made here";

    CImageBench run(16, 0);
    ASSERT_TRUE(run.used);
    // Twelve items of 512 KB: 6 MB for a card that holds under 4.
    for (int slot = 0; slot < 48; slot += 4) {
        // The first entry of a FAT sector carries the sector's own two bytes:
        // the next slot in sector 0, the store's signature in sector 1.
        Bytes entry = MakeEntry(4, "Big" + std::to_string(slot), slot);
        entry[0] = slot == 8 ? 0x55 : 0;
        entry[1] = slot == 8 ? 0xAA : 0;
        WriteFileBytes(BackupPath(run.bench.dir, Format("[%04d] Big%d (512K).mmc", slot, slot)),
                       entry + Pattern(1024 * 512, slot));
    }
    std::string why;
    ASSERT_TRUE(UseCardFile(run.bench.session, loop.device, why)) << why;
    run.bench.ui.Clear();
    // The flush catches most of it; the last page that did not fit can be
    // lost without the flush saying so, and the read-back from the card
    // (not from the cache) catches that.
    CardState(run.bench.session).backupDlg.m_verifyWrites = 1;
    EXPECT_EQ(RunAt(run, CBackupDlg::kRestore, 0, 0, 47), Outcome::Failed);
    const std::string summary = run.bench.ui.Messages().back();
    int restored = -1;
    ASSERT_EQ(std::sscanf(summary.c_str(), "%d Items restored.", &restored), 1) << summary;
    EXPECT_LT(restored, 12) << summary;

    // A verify through the device afresh finds as many good items as the
    // restore counted: none was counted that the card does not hold.
    UseBoardCard(run.bench.session);
    ASSERT_TRUE(UseCardFile(run.bench.session, loop.device, why)) << why;
    run.bench.ui.Clear();
    RunAt(run, CBackupDlg::kVerify, 0, 0, 47);
    int good = -1;
    ASSERT_FALSE(run.bench.ui.Messages().empty());
    ASSERT_EQ(std::sscanf(run.bench.ui.Messages().back().c_str(), "%d Items OK", &good), 1)
        << ::testing::PrintToString(run.bench.ui.Messages());
    EXPECT_EQ(good, restored) << run.bench.ui.Messages().back() << "\n"
                              << LogOf(run, SlotLog::kRestoreLog) << "\n"
                              << LogOf(run, SlotLog::kVerifyLog);
}

// ---- one program at a time ---------------------------------------------------------------

TEST(CardFile, OneProgramAtATimeOnAnImage)
{
    CTempDir dir;
    const std::string image = dir.File("card.img");
    MakeImage(image, 300);
    std::string why;
    std::unique_ptr<CCardFile> first = OpenCardFile(image, CCardSystemPaths{}, why);
    ASSERT_NE(first, nullptr) << why;
    EXPECT_EQ(OpenCardFile(image, CCardSystemPaths{}, why), nullptr);
    EXPECT_TRUE(Has(why, "is in use (mounted, or open in another program)")) << why;

    // The simulated board is refused the card a reader holds ...
    CChildProcess sim;
    ASSERT_TRUE(sim.Start({TARVIC_SIM, "--dir", dir.Path(), "--card", image}, dir.Path()));
    EXPECT_NE(sim.Wait(10000).value_or(0), 0);
    first.reset();

    // ... and holds it while it runs.
    CChildProcess board;
    ASSERT_TRUE(board.Start({TARVIC_SIM, "--dir", dir.Path(), "--card", image}, dir.Path()));
    const std::optional<std::string> ready = board.ReadLine(10000);
    ASSERT_TRUE(ready && ready->rfind("ready", 0) == 0);
    EXPECT_EQ(OpenCardFile(image, CCardSystemPaths{}, why), nullptr);
    EXPECT_TRUE(Has(why, "in use")) << why;
    board.Stop(2000);
    EXPECT_NE(OpenCardFile(image, CCardSystemPaths{}, why), nullptr) << why;
}

// ---- what may not be written ---------------------------------------------------------------

TEST(CardOnImage, AReadOnlyImageIsNeverWrittenYetBacksUpAndVerifies)
{
    CImageBench run;
    ASSERT_TRUE(run.used);
    LayItems(run.image);
    ASSERT_EQ(RunSlots(run.bench.ui, run.bench.session, CBackupDlg::kBackup, 1, 9), Outcome::Done);
    UseBoardCard(run.bench.session);
    ::chmod(run.image.c_str(), 0444);
    const Bytes before = GetSectors(run.image, kBase, int(Card::FirstDataSectorOf(10)));

    // Root may open it for writing; it is taken for reading all the same.
    std::string why;
    ASSERT_TRUE(UseCardFile(run.bench.session, run.image, why)) << why;
    EXPECT_TRUE(CardState(run.bench.session).m_file->ReadOnly());
    run.bench.ui.Clear();
    // The header already holds the next slot: nothing to write, and both succeed.
    EXPECT_EQ(RunSlots(run.bench.ui, run.bench.session, CBackupDlg::kBackup, 1, 9), Outcome::Done);
    EXPECT_EQ(RunSlots(run.bench.ui, run.bench.session, CBackupDlg::kVerify, 1, 9), Outcome::Done);
    run.bench.ui.Clear();
    EXPECT_EQ(RunSlots(run.bench.ui, run.bench.session, CBackupDlg::kRestore, 1, 9), Outcome::Failed);
    EXPECT_EQ(run.bench.ui.Messages().front(), "The card image is open for reading only: nothing was written.");
    EXPECT_EQ(GetSectors(run.image, kBase, int(Card::FirstDataSectorOf(10))), before);
}

TEST(CardOnImage, VerifyWritesNothingAndNoHeaderGoesWhereNoStoreIs)
{
    CImageBench run;
    ASSERT_TRUE(run.used);
    BackUpAndWipe(run);
    LayItems(run.image);
    Bytes header = GetSectors(run.image, kBase, 1);
    header[0] = 0;                           // next slot 0; the dialog says 7
    PutSectors(run.image, kBase, header);
    const Bytes store = GetSectors(run.image, kBase, 2);
    EXPECT_EQ(RunSlots(run.bench.ui, run.bench.session, CBackupDlg::kVerify, 1, 9), Outcome::Done);
    EXPECT_EQ(GetSectors(run.image, kBase, 2), store);

    // A partition table where the user moved the offset to, with no store:
    // neither the next slot nor a signature is written over it.
    Bytes table(1024, 0);
    table[510] = 0x55;
    table[511] = 0xAA;
    std::copy_n("EFI PART", 8, table.begin() + 512);
    PutSectors(run.image, 0, table);
    for (CBackupDlg::Action action : {CBackupDlg::kVerify, CBackupDlg::kBackup}) {
        run.bench.ui.Clear();
        RunAt(run, action, 0, 0, 0);
        EXPECT_EQ(GetSectors(run.image, 0, 2), table) << int(action);
    }
    EXPECT_TRUE(Has(run.bench.ui.Messages().back(), "No snapshot store at card sector 0")) << run.bench.ui.Messages().back();
}

// ---- one current file a slot, and what a run says of it -------------------------------------

TEST(CardOnImage, ARenamedSlotSetsItsOlderFileAsideAndRestoreTakesTheNewOne)
{
    CImageBench run;
    ASSERT_TRUE(run.used);
    LayItems(run.image);
    ASSERT_EQ(RunSlots(run.bench.ui, run.bench.session, CBackupDlg::kBackup, 1, 1), Outcome::Done);
    const Bytes renamed = MakeEntry(1, "Miner", 1);
    PutEntry(run.image, kBase, 1, renamed);
    ASSERT_EQ(RunSlots(run.bench.ui, run.bench.session, CBackupDlg::kBackup, 1, 1), Outcome::Done);

    EXPECT_TRUE(fs::exists(BackupPath(run.bench.dir, "[0001] Miner (16K).mmc")));
    EXPECT_FALSE(fs::exists(BackupPath(run.bench.dir, "[0001] Manic (16K).mmc")));
    EXPECT_TRUE(fs::exists(BackupPath(run.bench.dir, "replaced/[0001] Manic (16K).mmc")));
    EXPECT_TRUE(Has(LogOf(run, SlotLog::kBackupLog), "[0001] Manic (16K).mmc, was moved to replaced/"));

    ClearEntry(run.image, kBase, 1);
    run.bench.ui.Clear();
    ASSERT_EQ(RunSlots(run.bench.ui, run.bench.session, CBackupDlg::kRestore, 1, 1), Outcome::Done);
    EXPECT_EQ(run.bench.ui.Messages().back(), "1 Items restored.");
    EXPECT_EQ(EntryOf(run.image, kBase, 1), renamed);
}

TEST(CardOnImage, WhatARunFindsOddIsCountedAndSaid)
{
    CImageBench run;
    ASSERT_TRUE(run.used);
    BackUpAndWipe(run);
    // Slot 4's item covers slots 5-7: slot 5 has an entry, slot 6 a file.
    PutEntry(run.image, kBase, 5, MakeEntry(1, "Hidden", 5));
    WriteFileBytes(BackupPath(run.bench.dir, "[0006] Stray (16K).mmc"), MakeEntry(1, "Stray", 6) + Pattern(32 * 512, 6));
    // Slot 2's file is longer than its item.
    const std::string file2 = ImageNames(run.bench.dir, 2);
    WriteFileBytes(file2, ReadFileBytes(file2) + Bytes(512, 0x77));

    EXPECT_EQ(RunSlots(run.bench.ui, run.bench.session, CBackupDlg::kRestore, 1, 12), Outcome::Failed);
    EXPECT_EQ(run.bench.ui.Messages().back(),
              "4 Items restored.\r\n1 Items failed: see the log.\r\nSome slots covered by an item of four slots "
              "have entries or backup files of their own (see the log).");
    const std::string log = LogOf(run, SlotLog::kRestoreLog);
    EXPECT_TRUE(Has(log, "the file is longer than the item: 49728 bytes, the item 49216; nothing written")) << log;
    EXPECT_TRUE(Has(log, "[0005]  - covered by the item of slot 4, yet it has an entry on the card")) << log;
    EXPECT_TRUE(Has(log, "[0006]  - covered by the item of slot 4, yet it has 1 backup file(s)")) << log;
    EXPECT_EQ(EntryOf(run.image, kBase, 2), Bytes(64, 0));

    run.bench.ui.Clear();
    RunSlots(run.bench.ui, run.bench.session, CBackupDlg::kVerify, 1, 12);
    EXPECT_TRUE(Has(run.bench.ui.Messages().back(), "\r\n4 Slots had no backup file.")) << run.bench.ui.Messages().back();

    run.bench.ui.Clear();
    RunSlots(run.bench.ui, run.bench.session, CBackupDlg::kBackup, 4, 4);
    EXPECT_TRUE(Has(run.bench.ui.Messages().back(), "Some slots covered by an item of four slots"));
}
