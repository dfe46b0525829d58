// SPDX-License-Identifier: GPL-3.0-or-later
// Backup, restore and verify runs, the raw transfers and the image sequence
// against the simulated board's card, byte for byte.

#include "CardSim.h"
#include "card/commands/CardHandlers.h"
#include "card/formats/SlotLogs.h"
#include "screen/ViewState.h"
#include "screen/commands/ScreenHandlers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string LogText(const CCardSim& sim, const char* log)
{
    const Bytes b = ReadFileBytes(sim.bench.dir.File(std::string("mmc-backup/") + log));
    return std::string(b.begin(), b.end());
}

std::string Backup(const CCardSim& sim, const char* name)
{
    return sim.bench.dir.File(std::string("mmc-backup/") + name);
}

// The store as a user left it: items of every kind of extent, a name of 32
// characters, an empty name, an empty slot. Each slot's data differs, and
// so does the sector after each item, which must not be copied.
struct CStore {
    struct Item {
        int slot;
        uint8_t type;
        std::string name;
        int extent;
    };
    std::vector<Item> items = {
        {1, 1, "Manic", 32},
        {2, 2, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 96},
        {3, 3, "Scan", 256},
        {4, 4, "Ram", 1024},
        {8, 8, "", 256},
    };

    void Lay(const CCardSim& sim) const
    {
        for (const Item& item : items) {
            Bytes entry = MakeEntry(item.type, item.name, item.slot);
            if (item.slot % 8 == 0) {        // the first entry of a sector holds its header
                const Bytes fat = sim.Sector(sim.base + item.slot / 8);
                std::copy_n(fat.begin(), 2, entry.begin());
            }
            sim.PutEntry(item.slot, entry);
            sim.Put(sim.DataSector(item.slot), Pattern(size_t(item.extent + 1) * 512, item.slot + 50));
        }
    }
    Bytes Data(int slot) const
    {
        for (const Item& item : items)
            if (item.slot == slot)
                return Pattern(size_t(item.extent) * 512, slot + 50);
        return {};
    }
};

Outcome RunSlots(CCardSim& sim, CBackupDlg::Action action, int first, int last, int next = 7)
{
    sim.bench.ui.dialogs.push_back(AnswerAs<CBackupDlg>([=](CBackupDlg& d) {
        d.m_firstText = std::to_string(first);
        d.m_lastText = std::to_string(last);
        d.m_nextText = std::to_string(next);
        d.OnActionButton(action);
        return true;
    }));
    return BackupRestoreVerify(sim.bench.session);
}

void Wipe(const CCardSim& sim, int slots)
{
    sim.Put(sim.base + 0, Bytes(512, 0));
    sim.Put(sim.base + 2, Bytes(512 * 2, 0));
    sim.Put(sim.DataSector(0), Bytes(size_t(slots) * 256 * 512, 0));
    Bytes signature(512, 0);
    signature[0] = 0x55;
    signature[1] = 0xAA;
    sim.Put(sim.base + 1, signature);
}

}  // namespace

TEST(SlotRuns, BackupWipeRestoreVerifyByteForByte)
{
    CCardSim sim;
    ASSERT_TRUE(sim.ready);
    const CStore store;
    store.Lay(sim);
    CScriptedFrontEnd& ui = sim.bench.ui;

    EXPECT_EQ(RunSlots(sim, CBackupDlg::kBackup, 1, 9, 77), Outcome::Done);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"5 Items saved."});
    const std::string name32 = "[0002] ABCDEFGHIJKLMNOPQRSTUVWXYZ012345 (48K).mmc";
    EXPECT_EQ(LogText(sim, "MMCBackup-log.txt"),
              "[0001] Manic (16K).mmc 32 Blocks successfully Saved\r\n"
              "[0002] ABCDEFGHIJKLMNOPQRSTUVWXYZ012345 (48K).mmc 96 Blocks successfully Saved\r\n"
              "[0003] Scan 256 Blocks successfully Saved\r\n"
              "[0004] Ram (512K).mmc 1024 Blocks successfully Saved\r\n"
              "[0008] (128K).mmc 256 Blocks successfully Saved\r\n"
              "[0009] Slot is empty.\r\n");
    EXPECT_EQ(ui.documentsOpened, std::vector<std::string>{Backup(sim, "MMCBackup-log.txt")});
    EXPECT_EQ(ReadFileBytes(Backup(sim, "[0001] Manic (16K).mmc")), sim.Entry(1) + store.Data(1));
    EXPECT_EQ(ReadFileBytes(Backup(sim, name32.c_str())), sim.Entry(2) + store.Data(2));
    EXPECT_EQ(ReadFileBytes(Backup(sim, "[0003] Scan")), sim.Entry(3) + store.Data(3));
    EXPECT_EQ(ReadFileBytes(Backup(sim, "[0004] Ram (512K).mmc")), sim.Entry(4) + store.Data(4));
    EXPECT_EQ(ReadFileBytes(Backup(sim, "[0008] (128K).mmc")), sim.Entry(8) + store.Data(8));
    EXPECT_EQ(sim.Sector(sim.base)[0], 77);  // the next snapshot-save slot is stored
    const Bytes entries[] = {sim.Sector(sim.base), sim.Sector(sim.base + 1)};

    Wipe(sim, 10);
    ui.Clear();
    ui.documentsOpened.clear();
    EXPECT_EQ(RunSlots(sim, CBackupDlg::kRestore, 1, 9), Outcome::Done);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"5 Items restored."});
    EXPECT_EQ(LogText(sim, "MMCRestore-log.txt"),
              "[0001] Manic (16K).mmc 32 Blocks successfully Restored\r\n" + name32 +
                  " 96 Blocks successfully Restored\r\n"
                  "[0003] Scan 256 Blocks successfully Restored\r\n"
                  "[0004] Ram (512K).mmc 1024 Blocks successfully Restored\r\n"
                  "[0008] (128K).mmc 256 Blocks successfully Restored\r\n"
                  "[0009]*.mmc - no files found\r\n");
    for (int slot : {1, 2, 3, 4, 8}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(sim.Sectors(sim.DataSector(slot), store.Data(slot).size() / 512), store.Data(slot));
    }
    EXPECT_EQ(sim.Sectors(sim.DataSector(1, 32), 1), Bytes(512, 0));   // nothing past the extent
    // The item saved without a suffix ("[0003] Scan") is found and comes back too.
    Bytes expected0 = entries[0];
    expected0[0] = 7;                        // the dialog's next slot
    expected0[1] = 0;
    EXPECT_EQ(sim.Sector(sim.base), expected0);
    EXPECT_EQ(sim.Sector(sim.base + 1), entries[1]);

    ui.Clear();
    EXPECT_EQ(RunSlots(sim, CBackupDlg::kVerify, 1, 9), Outcome::Done);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"5 Items OK, 0 Bad FAT, 0 Bad Data.\r\n1 Slots had no backup file."});
    EXPECT_EQ(LogText(sim, "MMCVerify-log.txt"),
              "[0001] Manic (16K).mmc, 32 Blocks: FAT OK, Data OK.\r\n" + name32 +
                  ", 96 Blocks: FAT OK, Data OK.\r\n"
                  "[0003] Scan, 256 Blocks: FAT OK, Data OK.\r\n"
                  "[0004] Ram (512K).mmc, 1024 Blocks: FAT OK, Data OK.\r\n"
                  "[0008] (128K).mmc, 256 Blocks: FAT OK, Data OK.\r\n"
                  "[0009]*.mmc - no files found\r\n");

    // One byte of slot 2's data and one of slot 1's entry change on the card;
    // bytes 0-1 of slot 8's entry (FAT sector 1's signature) are not compared.
    Bytes sector = sim.Sector(sim.DataSector(2, 12));
    sector[0x1F0] ^= 0xFF;
    sim.Put(sim.DataSector(2, 12), sector);
    Bytes entry1 = sim.Entry(1);
    entry1[40] ^= 1;
    entry1[0] ^= 0xFF;                       // bytes 0-1 belong to the sector: not compared
    entry1[1] ^= 0xFF;
    sim.PutEntry(1, entry1);
    ui.Clear();
    EXPECT_EQ(RunSlots(sim, CBackupDlg::kVerify, 1, 2), Outcome::Failed);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"0 Items OK, 1 Bad FAT, 1 Bad Data."});
    EXPECT_EQ(LogText(sim, "MMCVerify-log.txt"),
              "[0001] Manic (16K).mmc, 32 Blocks: FAT Error, Data OK. (FAT bytes differ at 40)\r\n" + name32 +
                  ", 96 Blocks: FAT OK, Data Error! (first difference: sector 12, byte $1F0)\r\n");
}

// A 16K and a 128K item: the bar's total follows the items as their entries
// are read, never falls behind what is done, and ends full; the result in
// words names the counts and the log.
TEST(SlotRuns, ProgressTotalsFollowTheRealItemsAndEndFull)
{
    CCardSim sim;
    ASSERT_TRUE(sim.ready);
    CStore store;
    store.items = {{1, 1, "Manic", 32}, {2, 8, "", 256}};
    store.Lay(sim);
    struct Case {
        CBackupDlg::Action action;
        long sectorBytes, slotBytes;
        std::string words;
    } cases[] = {
        {CBackupDlg::kBackup, kSectorReadLineBytes, kSectorReadLineBytes,
         "2 Items saved – log: " + Backup(sim, "MMCBackup-log.txt")},
        {CBackupDlg::kRestore, kSectorWriteLineBytes, kSectorReadLineBytes + kSectorWriteLineBytes,
         "2 Items restored – log: " + Backup(sim, "MMCRestore-log.txt")},
        {CBackupDlg::kVerify, kSectorReadLineBytes, kSectorReadLineBytes,
         "2 Items OK, 0 Bad FAT, 0 Bad Data – log: " + Backup(sim, "MMCVerify-log.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        sim.bench.ui.Clear();
        ASSERT_EQ(RunSlots(sim, c.action, 1, 2), Outcome::Done);
        const std::vector<CProgress>& seen = sim.bench.ui.progress;
        ASSERT_FALSE(seen.empty());
        for (const CProgress& p : seen)
            EXPECT_LE(p.done, p.total);
        EXPECT_EQ(seen.back().total, 2 * c.slotBytes + (32 + 256) * c.sectorBytes);
        EXPECT_EQ(seen.back().done, seen.back().total);
        EXPECT_EQ(sim.bench.ui.results, std::vector<std::string>{c.words});
    }
}

TEST(SlotRuns, FirstAfterLastVisitsNothingButStillStoresTheHeader)
{
    CCardSim sim;
    ASSERT_TRUE(sim.ready);
    EXPECT_EQ(RunSlots(sim, CBackupDlg::kBackup, 5, 4, 300), Outcome::Done);
    EXPECT_EQ(sim.bench.ui.Messages(), std::vector<std::string>{"0 Items saved."});
    EXPECT_EQ(LogText(sim, "MMCBackup-log.txt"), "");
    EXPECT_EQ(sim.Sector(sim.base)[0] | sim.Sector(sim.base)[1] << 8, 300);
}

// The header's write is refused on every attempt (the seventh block: four
// sector reads find the store and its header, two more read the header
// again at the end): the summary and the log say so, so a failed run does
// not show only good news.
TEST(SlotRuns, AHeaderThatCannotBeStoredIsSaid)
{
    CCardSim sim(256, {"--fault", "bad-sum:7", "--fault", "bad-sum:8", "--fault", "bad-sum:9"});
    ASSERT_TRUE(sim.ready);
    EXPECT_EQ(RunSlots(sim, CBackupDlg::kBackup, 5, 4, 300), Outcome::Failed);
    const std::string notStored =
        "\r\nThe layout header (next snapshot slot, signature) could not be stored on the card.";
    EXPECT_EQ(sim.bench.ui.Messages(),
              (std::vector<std::string>{"Communication Error.", "0 Items saved." + notStored}));
    EXPECT_EQ(LogText(sim, "MMCBackup-log.txt"), notStored);
    EXPECT_EQ(sim.Sector(sim.base)[0] | sim.Sector(sim.base)[1] << 8, 0);
}

TEST(SlotRuns, AnItemOfFourSlotsEndsTheRunPastItsLast)
{
    CCardSim sim;
    ASSERT_TRUE(sim.ready);
    sim.PutEntry(20, MakeEntry(5, "Flash", 1));
    sim.PutEntry(22, MakeEntry(1, "Hidden", 2));   // inside the item: never visited, but named
    EXPECT_EQ(RunSlots(sim, CBackupDlg::kBackup, 20, 21), Outcome::Done);
    EXPECT_EQ(LogText(sim, "MMCBackup-log.txt"),
              "[0020] Flash (512K).mmc 1024 Blocks successfully Saved\r\n"
              "[0022]  - covered by the item of slot 20, yet it has an entry on the card of its own: they were "
              "left alone\r\n");
}

TEST(SlotRuns, HostileNamesStayInTheBackupFolderAndComeBack)
{
    CCardSim sim;
    ASSERT_TRUE(sim.ready);
    const Bytes entry = MakeEntry(1, "../../x\x01/\xff", 4);
    sim.PutEntry(6, entry);
    sim.Put(sim.DataSector(6), Pattern(32 * 512, 9));
    EXPECT_EQ(RunSlots(sim, CBackupDlg::kBackup, 6, 6), Outcome::Done);
    const std::string name = "[0006] .._.._x___ (16K).mmc";
    EXPECT_EQ(ReadFileBytes(Backup(sim, name.c_str())), entry + Pattern(32 * 512, 9));
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(sim.bench.dir.Path()))
        files += e.path().filename().string().find(".mmc") != std::string::npos;
    EXPECT_EQ(files, 1);

    Wipe(sim, 8);
    EXPECT_EQ(RunSlots(sim, CBackupDlg::kRestore, 6, 6), Outcome::Done);
    EXPECT_EQ(sim.Entry(6), entry);          // the entry's bytes exactly as they were
}

TEST(SlotRuns, ShortFileIsNotRestoredAndCountsAsBadDataInAVerify)
{
    CCardSim sim;
    ASSERT_TRUE(sim.ready);
    const Bytes entry = MakeEntry(1, "Short", 4);
    WriteFileBytes(Backup(sim, "[0005] Short (16K).mmc"), entry + Pattern(100, 3));
    sim.PutEntry(5, MakeEntry(1, "Short", 4));
    const Bytes before = sim.Sectors(sim.DataSector(5), 1);

    EXPECT_EQ(RunSlots(sim, CBackupDlg::kRestore, 5, 5), Outcome::Failed);
    EXPECT_EQ(LogText(sim, "MMCRestore-log.txt"),
              "[0005] Short (16K).mmc - the file holds 164 bytes, its entry needs 16448: nothing written; "
              "going on with the next slot\r\n\r\n1 Items failed.\r\n");
    EXPECT_EQ(sim.bench.ui.Messages(), std::vector<std::string>{"0 Items restored.\r\n1 Items failed: see the log."});
    EXPECT_EQ(sim.Sectors(sim.DataSector(5), 1), before);

    sim.Put(sim.DataSector(5), Pattern(100, 3));
    sim.bench.ui.Clear();
    EXPECT_EQ(RunSlots(sim, CBackupDlg::kVerify, 5, 5), Outcome::Failed);
    EXPECT_EQ(LogText(sim, "MMCVerify-log.txt"),
              "[0005] Short (16K).mmc, 32 Blocks: FAT OK, Data Error! (the file ends at sector 0, byte $064)\r\n");
}

TEST(SlotRuns, SectorsThatAlwaysFailAreGivenUpAndTheRunGoesOn)
{
    // Slot 1's block 5 lies in a bad band: '#' every time.
    const int64_t bad = 256 * 2048 + (1 + 4) * 256 + 5;
    CCardSim sim(256, {"--fault", "card-band:" + std::to_string(bad) + "-" + std::to_string(bad)});
    ASSERT_TRUE(sim.ready);
    sim.PutEntry(1, MakeEntry(1, "Bad", 1));
    sim.PutEntry(2, MakeEntry(1, "Good", 2));
    EXPECT_EQ(RunSlots(sim, CBackupDlg::kBackup, 1, 2), Outcome::Failed);
    // How many calls fit in the item's few seconds of retries depends on the
    // clock: the log says how many were made.
    std::string log = LogText(sim, "MMCBackup-log.txt");
    const size_t times = log.find(" times: given up");
    ASSERT_NE(times, std::string::npos) << log;
    const size_t count = log.rfind(' ', times - 1) + 1;
    EXPECT_GE(std::stoi(log.substr(count, times - count)), 1);
    log.replace(count, times - count, "N");
    EXPECT_EQ(log, "[0001] Bad (16K).mmc - card sector " + std::to_string(bad) +
                       " (slot 1, block 5) failed (the card answered '#') N times: given up; no file written; "
                       "going on with the next slot\r\n"
                       "[0002] Good (16K).mmc 32 Blocks successfully Saved\r\n\r\n1 Items failed.\r\n");
    EXPECT_FALSE(fs::exists(Backup(sim, "[0001] Bad (16K).mmc")));
    // Told once, in the summary and the log: no box for each try.
    EXPECT_EQ(sim.bench.ui.Messages(), std::vector<std::string>{"1 Items saved.\r\n1 Items failed: see the log."});
}

// The line hangs up in the middle of a backup of slots 1 to 3 (a 16K item
// each). The run stops where it happened and says so: a sector of slot 2's
// data is not told as slot 3's FAT sector failing, and a FAT read that
// finds the line gone says why under its own words. Blocks 1 to 4 find the
// store and its header; each slot then takes its FAT sector and 32 data
// sectors.
TEST(SlotRuns, ALineThatHangsUpStopsTheRunAndSaysWhere)
{
    const std::string hungUp = "The line on COM1 hung up: connect the board, then choose Options > \"Reconnect\".";
    struct Case {
        const char* name;
        int block;                           // the block in whose middle the line hangs up
        std::string box;
        bool firstSaved;
    } cases[] = {
        {"in slot 2's third data sector", 5 + 33 + 3, "", true},
        {"in slot 2's FAT sector", 5 + 33, "Error reading FAT data.\n" + hungUp, true},
        {"in slot 1's first data sector", 6, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCardSim sim(256, {"--fault", "hangup:" + std::to_string(c.block)});
        ASSERT_TRUE(sim.ready);
        for (int slot = 1; slot <= 3; ++slot)
            sim.PutEntry(slot, MakeEntry(1, "Item" + std::to_string(slot), slot));
        EXPECT_EQ(RunSlots(sim, CBackupDlg::kBackup, 1, 3), Outcome::Failed);

        // The sector the line went in: the block's place among the data.
        const int slot = c.block > 5 + 33 ? 2 : 1;
        const int64_t sector = sim.DataSector(slot, c.block - 5 - 33 * (slot - 1) - 1);
        const std::string box = !c.box.empty() ? c.box
                                               : "Card sector " + std::to_string(sector) + " (slot " +
                                                     std::to_string(slot) + ") could not be read.\n" + hungUp +
                                                     "\nThe run stopped there; the slots before it are saved.";
        EXPECT_EQ(sim.bench.ui.Messages(), std::vector<std::string>{box});
        const std::string log = LogText(sim, "MMCBackup-log.txt");
        EXPECT_NE(log.find(hungUp), std::string::npos) << log;
        EXPECT_EQ(log.find("[0003]"), std::string::npos) << "the run went on past the hang-up:\n" << log;
        EXPECT_EQ(fs::exists(Backup(sim, "[0001] Item1 (16K).mmc")), c.firstSaved);
        EXPECT_FALSE(fs::exists(Backup(sim, "[0002] Item2 (16K).mmc")));
        EXPECT_TRUE(sim.bench.ui.documentsOpened.empty());
    }
}

TEST(SlotRuns, ARestoreGivesUpASectorThatNeverTakesAWrite)
{
    // Slot 3's block 2 refuses every write; any name between "[0003]" and ".mmc" is taken.
    const int64_t bad = 256 * 2048 + (3 + 4) * 256 + 2;
    CCardSim sim(256, {"--fault", "card-band:" + std::to_string(bad) + "-" + std::to_string(bad)});
    ASSERT_TRUE(sim.ready);
    WriteFileBytes(Backup(sim, "[0003] not its entry's name.mmc"), MakeEntry(1, "X", 1) + Pattern(32 * 512, 8));
    EXPECT_EQ(RunSlots(sim, CBackupDlg::kRestore, 3, 3), Outcome::Failed);
    EXPECT_EQ(LogText(sim, "MMCRestore-log.txt"),
              "[0003] not its entry's name.mmc - card sector " + std::to_string(bad) +
                  " (slot 3, block 2) failed (Communication Error.) 10 times: given up; the slot is only partly "
                  "written; going on with the next slot\r\n\r\n1 Items failed.\r\n");
    // Ten calls of three attempts, each answered "Communication Error.": told
    // once, in the summary and the log.
    EXPECT_EQ(sim.bench.ui.Messages(), std::vector<std::string>{"0 Items restored.\r\n1 Items failed: see the log."});
}

TEST(SlotRuns, AnUnreadableFatSectorEndsTheRunThere)
{
    // FAT sector 2 (slots 16..23) never reads: eleven reads, then the run stops.
    const int64_t fat = 256 * 2048 + 2;
    CCardSim sim(256, {"--fault", "card-band:" + std::to_string(fat) + "-" + std::to_string(fat)});
    ASSERT_TRUE(sim.ready);
    const Bytes header = sim.Sector(sim.base);
    EXPECT_EQ(RunSlots(sim, CBackupDlg::kBackup, 15, 17, 99), Outcome::Failed);
    EXPECT_EQ(LogText(sim, "MMCBackup-log.txt"), "[0015] Slot is empty.\r\n[0016] Error reading FAT data.");
    EXPECT_EQ(sim.bench.ui.Messages(), std::vector<std::string>{"Error reading FAT data."});
    EXPECT_TRUE(sim.bench.ui.documentsOpened.empty());
    EXPECT_EQ(sim.Sector(sim.base), header);   // no layout header at the end
}

TEST(SlotRuns, AWriteTheCardDroppedIsCaughtByVerify)
{
    // Write 1 is the entry's FAT sector, 2 and 3 the first data sectors.
    CCardSim sim(256, {"--fault", "card-lie:3"});
    ASSERT_TRUE(sim.ready);
    WriteFileBytes(Backup(sim, "[0001] Lie (16K).mmc"), MakeEntry(1, "Lie", 1) + Pattern(32 * 512, 8));
    EXPECT_EQ(RunSlots(sim, CBackupDlg::kRestore, 1, 1), Outcome::Done);
    sim.bench.ui.Clear();
    EXPECT_EQ(RunSlots(sim, CBackupDlg::kVerify, 1, 1), Outcome::Failed);
    EXPECT_EQ(sim.bench.ui.Messages(), std::vector<std::string>{"0 Items OK, 0 Bad FAT, 1 Bad Data."});
    EXPECT_NE(LogText(sim, "MMCVerify-log.txt").find("Data Error! (first difference: sector 1, byte $000)"),
              std::string::npos);
}

TEST(SlotRuns, CancelBetweenSectorsLeavesNoFileAndNoHeader)
{
    CCardSim sim;
    ASSERT_TRUE(sim.ready);
    sim.PutEntry(1, MakeEntry(8, "Long", 1));
    Bytes zero = sim.Sector(sim.base);
    sim.bench.ui.cancelAfter = 20;
    EXPECT_EQ(RunSlots(sim, CBackupDlg::kBackup, 1, 3, 99), Outcome::Cancelled);
    EXPECT_FALSE(fs::exists(Backup(sim, "[0001] Long (128K).mmc")));
    EXPECT_EQ(sim.Sector(sim.base), zero);   // the header was not updated
    EXPECT_EQ(LogText(sim, "MMCBackup-log.txt"),
              "[0001] Long (128K).mmc\r\nCancelled by the user at slot 1; its file was not written. "
              "The layout header was not updated.\r\n");
}

TEST(SlotRuns, SlotsBeyondTheFatAreRefused)
{
    CCardSim sim;
    ASSERT_TRUE(sim.ready);
    EXPECT_EQ(RunSlots(sim, CBackupDlg::kBackup, 8000, 9000), Outcome::Refused);
    EXPECT_EQ(sim.bench.ui.Messages(), std::vector<std::string>{kSlotRangeMessage});
}

// ---- raw transfers -------------------------------------------------------------

namespace {
Outcome Raw(CCardSim& sim, Outcome (*handler)(CSession&), const std::string& position, int positionUnit,
            const std::string& length, int lengthUnit, const std::string& file)
{
    sim.bench.ui.dialogs.push_back(AnswerAs<CRawCardDlg>([=](CRawCardDlg& d) {
        d.m_positionText = position;
        d.m_positionUnit = positionUnit;
        d.m_lengthText = length;
        d.m_lengthUnit = lengthUnit;
        return true;
    }));
    if (!file.empty()) {
        if (handler == ReadRawCardData)
            sim.bench.ui.saveFiles.push_back(file);
        else
            sim.bench.ui.openFiles.push_back(file);
    }
    return handler(sim.bench.session);
}
constexpr int KB = CRawCardDlg::kKb, MB = CRawCardDlg::kMb;
}  // namespace

TEST(RawCardData, WritesFromAbsolutePositionsWithAZeroPaddedLastBlock)
{
    CCardSim sim;
    ASSERT_TRUE(sim.ready);
    sim.Put(2047, Bytes(5 * 512, 0xFF));
    const std::string file = sim.bench.dir.File("zx-data/k1.bin");

    // 1 MB / 1 KB: sectors 2048 and 2049.
    WriteFileBytes(file, Pattern(1024, 2));
    EXPECT_EQ(Raw(sim, WriteRawCardData, "1", MB, "1", KB, file), Outcome::Done);
    EXPECT_EQ(sim.bench.ui.Messages(), std::vector<std::string>{"Transfer Completed."});
    EXPECT_EQ(sim.Sectors(2047, 4), Bytes(512, 0xFF) + Pattern(1024, 2) + Bytes(512, 0xFF));

    // 1,000 bytes with 1 MB: two sectors, the rest of the second one zero.
    sim.bench.ui.Clear();
    WriteFileBytes(file, Pattern(1000, 3));
    EXPECT_EQ(Raw(sim, WriteRawCardData, "1", MB, "1", MB, file), Outcome::Done);
    EXPECT_EQ(sim.bench.ui.Messages(),
              (std::vector<std::string>{"End of file reached after sending 1.0 KBytes.", "Transfer Completed."}));
    EXPECT_EQ(sim.Sectors(2048, 3), Pattern(1000, 3) + Bytes(24, 0) + Bytes(512, 0xFF));

    // 2,048 bytes with 1 KB: the length limits the transfer.
    sim.bench.ui.Clear();
    WriteFileBytes(file, Pattern(2048, 4));
    EXPECT_EQ(Raw(sim, WriteRawCardData, "1024", KB, "1", KB, file), Outcome::Done);
    EXPECT_EQ(sim.bench.ui.Messages(), std::vector<std::string>{"Transfer Completed."});
    EXPECT_EQ(sim.Sectors(2048, 3), Pattern(1024, 4) + Bytes(512, 0xFF));
}

TEST(RawCardData, ReadsAndComparesWithTheReport)
{
    CCardSim sim;
    ASSERT_TRUE(sim.ready);
    const Bytes card = Pattern(4 * 512, 6);
    sim.Put(2, card);
    const std::string file = sim.bench.dir.File("zx-data/read.bin");
    EXPECT_EQ(Raw(sim, ReadRawCardData, "1", KB, "2", KB, file), Outcome::Done);
    EXPECT_EQ(ReadFileBytes(file), card);

    // Identical: no mismatch, an empty report.
    sim.bench.ui.Clear();
    EXPECT_EQ(Raw(sim, CompareRawCardData, "1", KB, "2", KB, file), Outcome::Done);
    EXPECT_EQ(sim.bench.ui.Messages(), std::vector<std::string>{"No Mismatch."});
    EXPECT_EQ(sim.bench.ui.results, std::vector<std::string>{"no mismatch"});
    EXPECT_EQ(ReadFileBytes(sim.bench.dir.File("zx-data/CardCompare.txt")), Bytes{});

    // 0x41 on the card against 0x0A in the file at byte 0x10 of sector 3.
    Bytes sector3 = sim.Sector(3);
    sector3[0x10] = 0x41;
    sim.Put(3, sector3);
    Bytes changed = card;
    changed[512 + 0x10] = 0x0A;
    WriteFileBytes(file, changed);
    sim.bench.ui.Clear();
    EXPECT_EQ(Raw(sim, CompareRawCardData, "1", KB, "2", KB, file), Outcome::Failed);
    // No box: the count is in the result, where a script that sees the failure reads it.
    EXPECT_TRUE(sim.bench.ui.Messages().empty());
    ASSERT_FALSE(sim.bench.ui.results.empty());
    EXPECT_EQ(sim.bench.ui.results.back().rfind("1 mismatch – report: ", 0), 0u) << sim.bench.ui.results.back();
    const std::string report = sim.bench.dir.File("zx-data/CardCompare.txt");
    EXPECT_EQ(sim.bench.ui.documentsOpened, std::vector<std::string>{report});
    // Differences found read apart from a command that failed.
    EXPECT_EQ(sim.bench.ui.results, std::vector<std::string>{"1 mismatch – report: " + report});
    const Bytes text = ReadFileBytes(report);
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "Card Absolute $000610     Offset $000210     Card = 41 [A]     File = 0A [ ]\r\n"
              "\r\nTotal Mismatches = 1\r\n");
}

// Sector 3 of 2..5 never reads: the read writes no file that would look like
// the whole range (an older one of that name stays as it was), and the
// compare's report says where it stopped instead of reading as a clean one.
TEST(RawCardData, AnUnreadableSectorLeavesNoPartFileAndAReportThatSaysWhereItStopped)
{
    CCardSim sim(256, {"--fault", "card-band:3-3"});
    ASSERT_TRUE(sim.ready);
    const std::string file = sim.bench.dir.File("zx-data/read.bin");
    WriteFileBytes(file, B("older"));
    EXPECT_EQ(Raw(sim, ReadRawCardData, "1", KB, "2", KB, file), Outcome::Failed);
    EXPECT_EQ(sim.bench.ui.Messages(),
              std::vector<std::string>{"Error reading SD/MMC. File Closed.\r\nCard sector 3 (2 of 4) could not be "
                                       "read: " + file + " was not written."});
    EXPECT_EQ(ReadFileBytes(file), B("older"));

    sim.bench.ui.Clear();
    WriteFileBytes(file, Bytes(2048, 0));
    EXPECT_EQ(Raw(sim, CompareRawCardData, "1", KB, "2", KB, file), Outcome::Failed);
    EXPECT_EQ(sim.bench.ui.Messages(), std::vector<std::string>{"Error reading SD/MMC. File Closed."});
    const Bytes text = ReadFileBytes(sim.bench.dir.File("zx-data/CardCompare.txt"));
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "\r\nCompare stopped: card sector 3 could not be read; sectors 3 to 5 were not compared.\r\n");
}

TEST(RawCardData, AShorterFileNeverComparesClean)
{
    CCardSim sim;
    ASSERT_TRUE(sim.ready);
    sim.Put(2, Bytes(1024, 0));
    const std::string file = sim.bench.dir.File("zx-data/short.bin");
    WriteFileBytes(file, Bytes(600, 0));     // the card holds zeros: only the end differs
    EXPECT_EQ(Raw(sim, CompareRawCardData, "1", KB, "1", KB, file), Outcome::Failed);
    EXPECT_TRUE(sim.bench.ui.Messages().empty());
    const Bytes text = ReadFileBytes(sim.bench.dir.File("zx-data/CardCompare.txt"));
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "File ends at Offset $000258 (Card Absolute $000658): the remaining 424 bytes of the range count "
              "as mismatches.\r\n\r\nTotal Mismatches = 424\r\n");
}

// A sector the card will not take ends the write with its number and the
// count of those before it that were written.
TEST(RawCardData, AWriteThatFailsNamesItsSectorAndTheCountWritten)
{
    CCardSim sim(256, {"--fault", "card-band:2050-2050"});
    ASSERT_TRUE(sim.ready);
    const std::string file = sim.bench.dir.File("zx-data/four.bin");
    WriteFileBytes(file, Pattern(2048, 8));
    EXPECT_EQ(Raw(sim, WriteRawCardData, "1", MB, "2", KB, file), Outcome::Failed);
    ASSERT_FALSE(sim.bench.ui.Messages().empty());
    EXPECT_EQ(sim.bench.ui.Messages().back(),
              "Error Writing to SD/MMC.\r\nCard sector 2050 could not be written: 2 sectors of 4 were written.");
    EXPECT_EQ(sim.Sectors(2048, 2), Pattern(1024, 8));
}

TEST(RawCardData, RangesOutsideTheCardsSectorNumbersAreRefusedFirst)
{
    CCardSim sim;
    ASSERT_TRUE(sim.ready);
    struct Case {
        const char* why;
        std::string position;
        int positionUnit;
        std::string length;
        int lengthUnit;
        const char* message;
    } cases[] = {
        {"zero length", "0", KB, "0", MB, "You should specify a nonzero Length."},
        {"not a number", "0", KB, "abc", KB, "You should specify a nonzero Length."},
        {"beyond 8 GB", "8192", MB, "1", KB, nullptr},
        {"ending beyond 8 GB", "8191", MB, "2", MB, nullptr},
        {"negative position", "-1", KB, "1", KB, nullptr},
        {"negative length", "0", KB, "-4", KB, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        sim.bench.ui.Clear();
        sim.bench.ui.fileQueries.clear();
        EXPECT_EQ(Raw(sim, ReadRawCardData, c.position, c.positionUnit, c.length, c.lengthUnit, ""),
                  Outcome::Refused);
        ASSERT_EQ(sim.bench.ui.Messages().size(), 1u);
        if (c.message) {
            EXPECT_EQ(sim.bench.ui.Messages()[0], c.message);
        } else {
            EXPECT_NE(sim.bench.ui.Messages()[0].find("16777215"), std::string::npos);
        }
        EXPECT_TRUE(sim.bench.ui.fileQueries.empty());   // before any file dialog
    }
    // A range that ends at the last sector the line can name goes on to the
    // file dialog (cancelled here).
    sim.bench.ui.Clear();
    sim.bench.ui.saveFiles.push_back("");
    EXPECT_EQ(Raw(sim, ReadRawCardData, "8388607", KB, "1", KB, ""), Outcome::Cancelled);
    EXPECT_TRUE(sim.bench.ui.Messages().empty());
}

// ---- image sequence ----------------------------------------------------------------

namespace {
void WritePicture(const std::string& path, uint8_t r, uint8_t g, uint8_t b)
{
    BitmapInfoHeader info;
    std::vector<uint8_t> pixels(kViewImageSize);
    for (size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = b;
        pixels[i + 1] = g;
        pixels[i + 2] = r;
    }
    ASSERT_TRUE(WriteBmpFile(path, info, pixels.data()));
}

Outcome ImageSeq(CCardSim& sim, int first, bool current)
{
    sim.bench.ui.dialogs.push_back(AnswerAs<CImageSeqDlg>([=](CImageSeqDlg& d) {
        d.m_firstBlockText = std::to_string(first);
        if (current)
            d.OnSendCurrent();
        return true;
    }));
    return SendImageSequence(sim.bench.session);
}
}  // namespace

TEST(SendImageSequence, ThreePicturesFromSlot40)
{
    CCardSim sim;
    ASSERT_TRUE(sim.ready);
    const std::string dir = sim.bench.dir.File("pics");
    fs::create_directory(dir);
    const std::string longName = std::string(36, 'l') + ".bmp";   // 40 characters
    WritePicture(dir + "/a.bmp", 255, 255, 255);
    WritePicture(dir + "/b.bmp", 0, 0, 0);
    WritePicture(dir + "/" + longName, 255, 255, 255);
    WriteFileBytes(dir + "/notes.txt", B("not a picture"));
    fs::create_directory(dir + "/sub.dir");
    const Bytes kept = MakeEntry(1, "Old", 3);
    sim.PutEntry(41, kept);
    ViewState(sim.bench.session).picturePath = dir + "/a.bmp";

    EXPECT_EQ(ImageSeq(sim, 40, false), Outcome::Done);
    EXPECT_TRUE(sim.bench.ui.Messages().empty());
    const std::pair<int, std::string> entries[] = {{40, "a.bmp"}, {41, "b.bmp"}, {42, std::string(32, 'l')}};
    for (const auto& [slot, name] : entries) {
        SCOPED_TRACE(slot);
        const Bytes entry = sim.Entry(slot);
        EXPECT_EQ(entry[2], 3);
        Bytes expectedName(32, 0);
        std::copy(name.begin(), name.end(), expectedName.begin());
        EXPECT_EQ(Bytes(entry.begin() + 3, entry.begin() + 35), expectedName);
    }
    const Bytes entry41 = sim.Entry(41);     // only the name and the type change
    EXPECT_EQ(Bytes(entry41.begin() + 35, entry41.end()), Bytes(kept.begin() + 35, kept.end()));
    const Bytes white = sim.Sectors(sim.DataSector(40), 85);
    for (int k = 0; k < 85; ++k) {
        EXPECT_EQ(Bytes(white.begin() + k * 512, white.begin() + k * 512 + 480), Bytes(480, 0xFF));
        EXPECT_EQ(Bytes(white.begin() + k * 512 + 480, white.begin() + (k + 1) * 512), Bytes(32, 0));
    }
    EXPECT_EQ(sim.Sectors(sim.DataSector(41), 85), Bytes(85 * 512, 0));
    EXPECT_EQ(sim.Entry(43)[2], 0);          // nothing else was sent
}

TEST(SendImageSequence, SendCurrentNamesTheEntryRawImageData)
{
    CCardSim sim;
    ASSERT_TRUE(sim.ready);
    WritePicture(sim.bench.dir.File("one.bmp"), 255, 255, 255);
    ViewState(sim.bench.session).picturePath = sim.bench.dir.File("one.bmp");
    ASSERT_TRUE(LoadPicture(sim.bench.session, ViewState(sim.bench.session).picturePath));
    EXPECT_EQ(ImageSeq(sim, 9, true), Outcome::Done);
    const Bytes entry = sim.Entry(9);
    EXPECT_EQ(std::string(entry.begin() + 3, entry.begin() + 17), "RAW Image Data");
    EXPECT_EQ(entry[17], 0);
    EXPECT_EQ(sim.Sector(sim.DataSector(9))[0], 0xFF);
}

TEST(SendImageSequence, ASectorThatNeverTakesAWriteStopsTheSequence)
{
    const int64_t bad = 256 * 2048 + (40 + 4) * 256 + 3;
    CCardSim sim(256, {"--fault", "card-band:" + std::to_string(bad) + "-" + std::to_string(bad)});
    ASSERT_TRUE(sim.ready);
    WritePicture(sim.bench.dir.File("one.bmp"), 255, 255, 255);
    WritePicture(sim.bench.dir.File("two.bmp"), 255, 255, 255);
    ViewState(sim.bench.session).picturePath = sim.bench.dir.File("one.bmp");
    EXPECT_EQ(ImageSeq(sim, 40, false), Outcome::Failed);
    // The tries are silent; the ending tells the sector once.
    const std::vector<std::string> boxes = sim.bench.ui.Messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Card sector " + std::to_string(bad) + " (slot 40) could not be written after ", 0), 0u)
        << boxes[0];
    EXPECT_NE(boxes[0].find("the sequence stops here."), std::string::npos);
    EXPECT_EQ(sim.Entry(41)[2], 0);          // the second picture was not sent
}

// The entry's FAT sector answers '#' (no message of its own): the pictures
// still go, the user is told which slots do not name theirs, and the
// sequence does not end as done.
TEST(SendImageSequence, AnEntryThatCannotBeWrittenIsToldAndFailsTheSequence)
{
    const int64_t fat = 256 * 2048 + 40 / 8;
    CCardSim sim(256, {"--fault", "card-band:" + std::to_string(fat) + "-" + std::to_string(fat)});
    ASSERT_TRUE(sim.ready);
    WritePicture(sim.bench.dir.File("one.bmp"), 255, 255, 255);
    WritePicture(sim.bench.dir.File("two.bmp"), 255, 255, 255);
    ViewState(sim.bench.session).picturePath = sim.bench.dir.File("one.bmp");
    EXPECT_EQ(ImageSeq(sim, 40, false), Outcome::Failed);
    const std::vector<std::string> boxes = sim.bench.ui.Messages();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "The FAT entry of slot 41 could not be written: the picture goes to its data area, but "
                        "the slot does not name it.");
    EXPECT_EQ(sim.Sector(sim.DataSector(41))[0], 0xFF) << "the second picture went";
}

// The line hangs up in the middle of the second picture sector (block 7: four
// reads find the store, its header and the slot's FAT sector, block 5 is the
// entry): a line that is gone is not asked nine more times, and the message
// says why under its own words.
TEST(SendImageSequence, ALineThatHungUpIsNotAskedAgain)
{
    CCardSim sim(256, {"--fault", "hangup:7"});
    ASSERT_TRUE(sim.ready);
    WritePicture(sim.bench.dir.File("one.bmp"), 255, 255, 255);
    ViewState(sim.bench.session).picturePath = sim.bench.dir.File("one.bmp");
    ASSERT_TRUE(LoadPicture(sim.bench.session, ViewState(sim.bench.session).picturePath));
    EXPECT_EQ(ImageSeq(sim, 9, true), Outcome::Failed);
    EXPECT_EQ(sim.bench.ui.Messages(),
              (std::vector<std::string>{"Card sector " + std::to_string(sim.DataSector(9) + 1) +
                                        " (slot 9) could not be written after 1 try: the sequence stops here.\n"
                                        "The line on COM1 hung up: connect the board, then choose Options > "
                                        "\"Reconnect\"."}));
}

TEST(SendImageSequence, NeedsAPictureFirst)
{
    CCardSim sim;
    ASSERT_TRUE(sim.ready);
    EXPECT_EQ(SendImageSequence(sim.bench.session), Outcome::Refused);
    EXPECT_EQ(sim.bench.ui.Messages(), std::vector<std::string>{"You should first load a single image."});
}

// ---- odd backup folders, glitches and faults -----------------------------------------

namespace {
std::string Notes(const std::string& trace)
{
    const Bytes b = ReadFileBytes(trace);
    std::string notes;
    std::istringstream in(std::string(b.begin(), b.end()));
    for (std::string line; std::getline(in, line);)
        if (line.find(" note ") != std::string::npos)
            notes += line + "\n";
    return notes;
}

// A 16K item's entry and data, as a backup file holds them.
Bytes Item16K(const std::string& name, int seed)
{
    return MakeEntry(1, name, seed) + Pattern(32 * 512, seed + 20);
}
}  // namespace

// Files a run cannot read count as failed items, a file longer than its item
// is no copy of it, and an odd entry in the folder never stops the run.
TEST(SlotRuns, WhatCannotBeReadIsAFailureAndTheRunGoesOn)
{
    struct Case {
        const char* name;
        CBackupDlg::Action action;
        std::function<void(CCardSim&)> lay;
        Outcome outcome;
        std::vector<std::string> inLog;
        std::string inSummary;
    } cases[] = {
        {"restore: a FIFO named like a backup", CBackupDlg::kRestore,
         [](CCardSim& sim) { ASSERT_EQ(::mkfifo(Backup(sim, "[0001] Fifo (16K).mmc").c_str(), 0644), 0); },
         Outcome::Failed, {"[0001] Fifo (16K).mmc - unable to open file\r\n"},
         "0 Items restored.\r\n1 Items failed: see the log."},
        {"verify: a FIFO named like a backup", CBackupDlg::kVerify,
         [](CCardSim& sim) { ASSERT_EQ(::mkfifo(Backup(sim, "[0001] Fifo (16K).mmc").c_str(), 0644), 0); },
         Outcome::Failed, {"[0001] Fifo (16K).mmc - unable to open file\r\n"},
         "0 Items OK, 0 Bad FAT, 0 Bad Data.\r\n1 Items failed: their files could not be opened (see the log)."
         "\r\n1 Slots had no backup file."},
        {"restore: a loop of links, then a good slot", CBackupDlg::kRestore,
         [](CCardSim& sim) {
             fs::create_symlink("[0001]x.mmc", Backup(sim, "[0001]x.mmc"));
             WriteFileBytes(Backup(sim, "[0002] Good (16K).mmc"), Item16K("Good", 2));
         },
         Outcome::Failed,
         {"[0001]x.mmc - unable to open file\r\n", "[0002] Good (16K).mmc 32 Blocks successfully Restored\r\n"},
         "1 Items restored.\r\n1 Items failed: see the log."},
        {"verify: a loop of links, then a good slot", CBackupDlg::kVerify,
         [](CCardSim& sim) {
             fs::create_symlink("[0001]x.mmc", Backup(sim, "[0001]x.mmc"));
             WriteFileBytes(Backup(sim, "[0002] Good (16K).mmc"), Item16K("Good", 2));
             sim.PutEntry(2, MakeEntry(1, "Good", 2));
             sim.Put(sim.DataSector(2), Pattern(32 * 512, 22));
         },
         Outcome::Failed,
         {"[0001]x.mmc - unable to open file\r\n", "[0002] Good (16K).mmc, 32 Blocks: FAT OK, Data OK.\r\n"},
         "1 Items OK, 0 Bad FAT, 0 Bad Data.\r\n1 Items failed: their files could not be opened (see the log)."},
        {"verify: 5 KB after the item", CBackupDlg::kVerify,
         [](CCardSim& sim) {
             WriteFileBytes(Backup(sim, "[0001] Long (16K).mmc"), Item16K("Long", 1) + Bytes(5120, 0));
             sim.PutEntry(1, MakeEntry(1, "Long", 1));
             sim.Put(sim.DataSector(1), Pattern(32 * 512, 21));
         },
         Outcome::Failed,
         {"[0001] Long (16K).mmc, 32 Blocks: FAT OK, Data Error! (the file is longer than the item: 21568 bytes, "
          "the item 16448)\r\n"},
         "0 Items OK, 0 Bad FAT, 1 Bad Data.\r\n1 Slots had no backup file."},
        {"restore: two files for one slot", CBackupDlg::kRestore,
         [](CCardSim& sim) {
             WriteFileBytes(Backup(sim, "[0001] a (16K).mmc"), Item16K("a", 1));
             WriteFileBytes(Backup(sim, "[0001] b (16K).mmc"), Item16K("b", 3));
         },
         Outcome::Done,
         {"[0001]*.mmc - 2 files match this slot: the first by name is taken; not taken: [0001] b (16K).mmc\r\n"
          "[0001] a (16K).mmc 32 Blocks successfully Restored\r\n"},
         "1 Items restored.\r\nSome slots have more than one backup file: the first by name was taken (see the "
         "log)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCardSim sim;
        ASSERT_TRUE(sim.ready);
        c.lay(sim);
        EXPECT_EQ(RunSlots(sim, c.action, 1, 2, 55), c.outcome);
        const std::string log =
            LogText(sim, c.action == CBackupDlg::kRestore ? SlotLog::kRestoreLog : SlotLog::kVerifyLog);
        for (const std::string& line : c.inLog)
            EXPECT_NE(log.find(line), std::string::npos) << log;
        ASSERT_FALSE(sim.bench.ui.Messages().empty());
        EXPECT_EQ(sim.bench.ui.Messages().back(), c.inSummary);
        // A restore that went to its end stored the header; a verify writes nothing.
        EXPECT_EQ(sim.Sector(sim.base)[0], c.action == CBackupDlg::kVerify ? 0 : 55) << "the header";
    }
}

// One exchange the line spoils is asked again: the item is not given up.
// The faults are placed by the board's own counts (see the trace on failure).
TEST(SlotRuns, OneGlitchCostsOneRetry)
{
    struct Case {
        const char* name;
        CBackupDlg::Action action;
        std::string fault;
    } cases[] = {
        // Commands: the log-in, the register request, three reads finding
        // the store, the slot's FAT sector; the tenth is a data read.
        {"backup: one 'Z' swallowed", CBackupDlg::kBackup, "silent:10"},
        // Replies: three of the log-in, two each of four reads; then the '*'
        // to the 'X' of the slot's FAT sector.
        {"restore: the '*' to the FAT write's 'X' dropped", CBackupDlg::kRestore, "drop-byte:12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir traceDir;
        const std::string trace = traceDir.File("sim.trace");
        CCardSim sim(256, {"--trace", trace, "--fault", c.fault});
        ASSERT_TRUE(sim.ready);
        const Bytes item = Item16K("Once", 1);
        sim.PutEntry(1, Bytes(item.begin(), item.begin() + 64));
        sim.Put(sim.DataSector(1), Bytes(item.begin() + 64, item.end()));
        if (c.action == CBackupDlg::kRestore) {
            WriteFileBytes(Backup(sim, "[0001] Once (16K).mmc"), item);
            Wipe(sim, 4);
        }
        EXPECT_EQ(RunSlots(sim, c.action, 1, 1), Outcome::Done) << Notes(trace);
        EXPECT_NE(Notes(trace).find("fault:"), std::string::npos) << "the fault never hit";
        EXPECT_EQ(ReadFileBytes(Backup(sim, "[0001] Once (16K).mmc")), item);
        EXPECT_EQ(sim.Entry(1), Bytes(item.begin(), item.begin() + 64));
        EXPECT_EQ(sim.Sectors(sim.DataSector(1), 32), Bytes(item.begin() + 64, item.end()));
    }
}

TEST(SlotRuns, AnOffsetBeyondTheCardIsSaidAtOnce)
{
    CCardSim sim;                            // 1024 MB, the store at 256 MB
    ASSERT_TRUE(sim.ready);
    const Bytes header = sim.Sector(sim.base);
    sim.bench.ui.dialogs.push_back(AnswerAs<CBackupDlg>([](CBackupDlg& d) {
        d.m_firstText = "1";
        d.m_lastText = "2";
        d.m_offsetMb = 3840;
        d.OnActionButton(CBackupDlg::kBackup);
        return true;
    }));
    EXPECT_EQ(BackupRestoreVerify(sim.bench.session), Outcome::Failed);
    EXPECT_EQ(sim.bench.ui.Messages(),
              std::vector<std::string>{"The offset 3840 MB lies beyond the card: its card sector 7864320 cannot be "
                                       "read. Nothing was read or written."});
    EXPECT_EQ(sim.Sector(sim.base), header);
}

// A card that acknowledges a write it never stored: with the read-back the
// restore and the raw write fail instead of reporting success.
TEST(SlotRuns, TheReadBackCatchesALyingCard)
{
    {
        SCOPED_TRACE("restore");
        CCardSim sim(256, {"--fault", "card-lie:3"});   // write 1 the entry's sector, 2 and 3 data
        ASSERT_TRUE(sim.ready);
        WriteFileBytes(Backup(sim, "[0001] Lie (16K).mmc"), Item16K("Lie", 1));
        sim.Card().backupDlg.m_verifyWrites = 1;
        sim.bench.ui.dialogs.push_back(AnswerAs<CBackupDlg>([](CBackupDlg& d) {
            d.m_firstText = "1";
            d.m_lastText = "1";
            d.OnActionButton(CBackupDlg::kRestore);
            return true;
        }));
        EXPECT_EQ(BackupRestoreVerify(sim.bench.session), Outcome::Failed);
        EXPECT_NE(LogText(sim, SlotLog::kRestoreLog)
                      .find(" - card sector " + std::to_string(sim.DataSector(1, 1)) +
                            " read back different from what was written: the card did not store it (slot 1, block 1)"),
                  std::string::npos)
            << LogText(sim, SlotLog::kRestoreLog);
        EXPECT_EQ(sim.bench.ui.Messages().back(), "0 Items restored.\r\n1 Items failed: see the log.");
    }
    {
        SCOPED_TRACE("raw write");
        CCardSim sim(256, {"--fault", "card-lie:2"});
        ASSERT_TRUE(sim.ready);
        const std::string file = sim.bench.dir.File("zx-data/four.bin");
        WriteFileBytes(file, Pattern(2048, 4));
        sim.Card().rawCardDlg.m_verifyWrites = 1;
        sim.bench.ui.dialogs.push_back(AnswerAs<CRawCardDlg>([](CRawCardDlg& d) {
            d.m_positionText = "1";
            d.m_positionUnit = CRawCardDlg::kMb;
            d.m_lengthText = "2";
            d.m_lengthUnit = CRawCardDlg::kKb;
            return true;
        }));
        sim.bench.ui.openFiles.push_back(file);
        EXPECT_EQ(WriteRawCardData(sim.bench.session), Outcome::Failed);
        EXPECT_EQ(sim.bench.ui.Messages(),
                  std::vector<std::string>{"Error Writing to SD/MMC: card sector 2049 read back different from what "
                                           "was written: the card did not store it.\r\n1 sectors of 4 were "
                                           "written and read back the same."});
    }
    {
        SCOPED_TRACE("layout header");
        // Writes 1-33 are the item (its FAT sector, 32 data sectors), 34 the header's next slot.
        CCardSim sim(256, {"--fault", "card-lie:34"});
        ASSERT_TRUE(sim.ready);
        WriteFileBytes(Backup(sim, "[0001] Lie (16K).mmc"), Item16K("Lie", 1));
        sim.Card().backupDlg.m_verifyWrites = 1;
        EXPECT_EQ(RunSlots(sim, CBackupDlg::kRestore, 1, 1, 9), Outcome::Failed);
        EXPECT_EQ(sim.bench.ui.Messages().back(),
                  "1 Items restored.\r\nThe layout header (next snapshot slot, signature) could not be stored on "
                  "the card.\r\ncard sector " +
                      std::to_string(sim.base) +
                      " read back different from what was written: the card did not store it.");
        EXPECT_EQ(sim.Sector(sim.base)[0], 0);
    }
}

TEST(SendImageSequence, OnlyRegularFilesAndEveryName)
{
    CCardSim sim;
    ASSERT_TRUE(sim.ready);
    const std::string dir = sim.bench.dir.File("pics");
    fs::create_directory(dir);
    WritePicture(dir + "/a.bmp", 255, 255, 255);
    ASSERT_EQ(::mkfifo((dir + "/b.bmp").c_str(), 0644), 0);   // opening it would wait for a writer
    WriteFileBytes(dir + "/c", B("no dot, no picture"));       // listed, not loadable: passed over
    WritePicture(dir + "/d.bmp", 0, 0, 0);
    ViewState(sim.bench.session).picturePath = dir + "/a.bmp";
    EXPECT_EQ(ImageSeq(sim, 40, false), Outcome::Done);
    EXPECT_EQ(sim.Entry(40)[3], 'a');
    EXPECT_EQ(sim.Entry(41)[3], 'd');
    EXPECT_EQ(sim.Entry(42)[2], 0);

    // A folder without a picture sends nothing and says so.
    const std::string empty = sim.bench.dir.File("none");
    fs::create_directory(empty);
    WriteFileBytes(empty + "/notes.txt", B("not a picture"));
    ViewState(sim.bench.session).picturePath = empty + "/gone.bmp";
    sim.bench.ui.Clear();
    EXPECT_EQ(ImageSeq(sim, 50, false), Outcome::Failed);
    EXPECT_EQ(sim.bench.ui.Messages(),
              std::vector<std::string>{"No picture was sent: " + empty + "/ holds no picture file this program can "
                                       "load."});
    EXPECT_EQ(sim.Entry(50)[2], 0);
}
