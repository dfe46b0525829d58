// SPDX-License-Identifier: GPL-3.0-or-later
// "SnapShot Backup / Restore / Verify", Backup: each slot's item copied from
// the card into its .mmc file in "mmc-backup", named after its entry.

#include "base/Files.h"
#include "base/TextUtil.h"
#include "card/commands/CardHandlers.h"
#include "card/commands/SlotRun.h"
#include "card/formats/SlotLogs.h"
#include "link/Session.h"

#include <algorithm>

namespace {

struct CBackupCounts {
    int saved = 0, failed = 0, unchanged = 0;
};

// The file already holds what was just read from the card: entry (from byte
// 2) and data alike. Only where reading the card is cheap is it read to know.
bool FileHolds(const std::string& path, const std::vector<uint8_t>& item)
{
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadFileStart(path, item.size() + 1, bytes, why) || bytes.size() != item.size())
        return false;
    return std::equal(bytes.begin() + FatEntry::kType, bytes.end(), item.begin() + FatEntry::kType);
}

// The slot's backup file is already what a backup would write: it exists
// under the name the card's entry gives, its size is the entry's and the
// item's, and its entry matches the card's (bytes 0-1 belong to the FAT
// sector, not to the item, and are not compared).
bool BackupUnchanged(const std::string& path, const uint8_t* entry, int extent)
{
    if (KindOfPath(path) != PathKind::Regular)
        return false;
    CFileReader reader;
    std::string why;
    if (!reader.Open(path, why) || reader.Size() != uint64_t(Card::kEntrySize) + uint64_t(extent) * Card::kSectorSize)
        return false;
    uint8_t fileEntry[Card::kEntrySize];
    if (reader.ReadAt(0, fileEntry, sizeof fileEntry, why) != int64_t(sizeof fileEntry))
        return false;
    return std::equal(fileEntry + FatEntry::kType, fileEntry + Card::kEntrySize, entry + FatEntry::kType);
}

// The item's data sectors after its entry, written to its file. A sector
// given up or a file not written is logged and counted, and the run goes on.
// `compareFirst`: a file that already holds the item is left as it is.
CSlotStep SaveItem(CSlotRun& run, int n, const uint8_t* entry, const std::string& name, bool compareFirst,
                   CBackupCounts& counts)
{
    const SlotType type{entry[FatEntry::kType]};
    const int extent = type.Extent();
    std::vector<uint8_t> file(entry, entry + Card::kEntrySize);
    file.reserve(Card::kEntrySize + size_t(extent) * Card::kSectorSize);
    const int64_t untilMs = ItemDeadline(run.Session(), extent, kSectorReadLineBytes);
    bool whole = true;
    for (int i = 0; i < extent && whole; ++i) {
        if (run.Cancelled())
            return CSlotStep::End(run.CancelledAt(n, "its file was not written"));
        Card::Sector data;
        whole = run.ReadData(n, i, extent, data.data(), untilMs, "no file written").ok();
        if (whole)
            file.insert(file.end(), data.begin(), data.end());
    }
    const std::string path = run.Folder() + "/" + name;
    if (whole && compareFirst && FileHolds(path, file)) {
        run.Log(SlotLog::kUnchangedData);
        run.SetAsideOlderFiles(n, name);
        ++counts.unchanged;
        return CSlotStep::Next(type.SpansFourSlots());
    }
    std::string why;
    if (whole && !WriteWholeFile(path, {{file.data(), file.size()}}, why)) {
        run.Log(Format(" - unable to write the file (%s); going on with the next slot\r\n", why.c_str()));
        whole = false;
    }
    if (whole)
        run.SetAsideOlderFiles(n, name);
    return run.ItemEnd(whole, SlotLog::Saved(extent), type.SpansFourSlots(), counts.saved, counts.failed);
}

CSlotStep BackupSlot(CSlotRun& run, int n, bool changedOnly, CBackupCounts& counts)
{
    run.Log(SlotLog::SlotPrefix(n));
    Card::Sector fat;
    if (!run.ReadFat(n, fat))
        return CSlotStep::End(run.FatError(SlotLog::kFatReadError));
    const uint8_t* entry = fat.data() + Card::EntryOffsetOf(n);
    const SlotType type{entry[FatEntry::kType]};
    if (type.Empty()) {
        run.Log(SlotLog::kEmpty);
        run.SaveLog();
        return CSlotStep::Next();
    }
    const std::string name = MmcFileName(n, entry);
    run.Log(name.substr(std::min(name.size(), SlotLog::SlotPrefix(n).size())));
    const int extent = type.Extent();
    run.PlanItem(n, extent * run.SectorBytes(), type.SpansFourSlots());
    // Through the board, nothing is read of an item whose file has its entry
    // and size: an interrupted run started again goes on where it stopped,
    // and the log says the data was not compared. An image or card reader
    // is read and compared, so that "unchanged" is true. The log line waits
    // for the next saved item or the end of the run.
    const bool sameEntryAndSize = changedOnly && BackupUnchanged(run.Folder() + "/" + name, entry, extent);
    if (sameEntryAndSize && run.ThroughBoard()) {
        run.Log(SlotLog::kUnchanged);
        run.Advance(long(extent) * run.SectorBytes());
        run.SetAsideOlderFiles(n, name);
        ++counts.unchanged;
    } else {
        run.Status(SlotLog::SlotStatus("Saving", name));
        const CSlotStep step = SaveItem(run, n, entry, name, sameEntryAndSize, counts);
        if (step.end)
            return step;
    }
    if (type.SpansFourSlots())
        run.NoteCoveredSlots(n, fat);
    return CSlotStep::Next(type.SpansFourSlots());
}
}  // namespace

Outcome BackupSlots(CSession& session, int first, int last, int next, bool changedOnly)
{
    if (const Outcome allowed = SlotRunAllowed(session, first, last); allowed != Outcome::Done)
        return allowed;
    CSlotRun run(session, "SnapShot Backup", SlotLog::kBackupLog, first, last, kSectorReadLineBytes,
                 kSectorReadLineBytes);
    if (changedOnly)
        run.KeepFat();
    CBackupCounts counts;
    const std::optional<Outcome> ended = run.EachSlot(
        "the slots before it are saved", [&](int n) { return BackupSlot(run, n, changedOnly, counts); });
    if (ended)
        return *ended;
    const int saved = counts.saved, failed = counts.failed, unchanged = counts.unchanged;
    if (failed)
        run.Log(Format("\r\n%d Items failed.\r\n", failed));
    // Through the board only the entry and size were compared: said so.
    const bool board = run.ThroughBoard();
    std::string unchangedNote, unchangedWords;
    if (changedOnly && board) {
        unchangedNote = Format("\r\n%d Items skipped (entry and size match; data not compared).", unchanged);
        unchangedWords = Format(", %d skipped (data not compared)", unchanged);
    } else if (changedOnly) {
        unchangedNote = Format("\r\n%d Items unchanged.", unchanged);
        unchangedWords = Format(", %d unchanged", unchanged);
    }
    return run.Finish(next,
                      Format("%d Items saved.", saved) + unchangedNote + CSlotRun::Failures(failed) +
                          run.CoveredSlotsNote(),
                      Format("%d Items saved", saved) + unchangedWords + (failed ? Format(", %d failed", failed) : ""),
                      failed == 0, CSlotRun::Header::Store);
}
