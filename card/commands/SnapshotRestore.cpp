// SPDX-License-Identifier: GPL-3.0-or-later
// "SnapShot Backup / Restore / Verify", Restore: each slot's .mmc file from
// "mmc-backup" written back to the card, its entry into the FAT sector
// first, each written sector read back when asked for.

#include "base/Files.h"
#include "base/TextUtil.h"
#include "card/commands/CardHandlers.h"
#include "card/commands/SlotRun.h"
#include "card/formats/SlotLogs.h"
#include "link/Session.h"

#include <algorithm>

namespace {

struct CRestoreCounts {
    int restored = 0, failed = 0;
};

// Only the entry and the item's own sectors are read from the file: a file
// of any size costs no more than the largest item. `needed` is what the
// entry's extent asks for; `file` may hold less. False on a read error.
bool ReadItemFile(CFileReader& reader, std::vector<uint8_t>& file, size_t& needed)
{
    const bool headerRead = ReadStart(reader, Card::kEntrySize, file);
    const int extent = file.size() >= size_t(Card::kEntrySize) ? SlotType{file[FatEntry::kType]}.Extent() : 0;
    needed = Card::kEntrySize + size_t(extent) * Card::kSectorSize;
    return headerRead && ReadStart(reader, needed, file);
}

// How a part of a restored item went: on the card; not (logged: the item
// failed, the run goes on); or the run ends here.
enum class Written { Whole, Failed, Stop };

// The slot's entry into its FAT sector, read back at once when asked for.
// Stop: the FAT sector could not be written.
Written WriteEntry(CSlotRun& run, int n, Card::Sector& fat, const uint8_t* entry, bool verifyWrites,
                   int64_t untilMs)
{
    std::copy_n(entry, Card::kEntrySize, fat.begin() + Card::EntryOffsetOf(n));
    const int64_t fatSector = run.Base() + Card::FatSectorOf(n);
    if (!WriteCardSector(run.Session(), fatSector, fat.data()).ok())
        return Written::Stop;
    run.Advance(kSectorWriteLineBytes);
    if (!verifyWrites)
        return Written::Whole;
    const SectorReadBack back = CheckWrittenSector(run.Session(), fatSector, fat.data(), untilMs);
    if (back == SectorReadBack::Same)
        return Written::Whole;
    run.Log(Format(" - the FAT sector: %s; nothing else written; going on with the next slot\r\n",
                   ReadBackText(back, fatSector).c_str()));
    run.SaveLog();
    return Written::Failed;
}

// The item's data sectors, each read back at once when asked for. Stop: the
// user cancelled.
Written WriteItem(CSlotRun& run, int n, const std::vector<uint8_t>& file, bool verifyWrites, int64_t untilMs)
{
    const int extent = SlotType{file[FatEntry::kType]}.Extent();
    for (int i = 0; i < extent; ++i) {
        if (run.Cancelled())
            return Written::Stop;
        const uint8_t* data = file.data() + Card::kEntrySize + size_t(i) * Card::kSectorSize;
        if (!run.WriteData(n, i, extent, data, untilMs, "the slot is only partly written"))
            return Written::Failed;
        if (!verifyWrites)
            continue;
        const SectorReadBack back = CheckWrittenSector(run.Session(), run.DataSector(n, i), data, untilMs);
        if (back != SectorReadBack::Same) {
            run.Log(Format(" - %s (slot %d, block %d); the slot is only partly written; going on with "
                           "the next slot\r\n",
                           ReadBackText(back, run.DataSector(n, i)).c_str(), n, i));
            return Written::Failed;
        }
    }
    return Written::Whole;
}

// The item is on the card before it counts: an image or card reader's device
// is flushed, and a failed flush fails the item. Its sectors are then read
// back when asked for, from the card rather than from the cache the writes
// went through. (The board stores each sector before it answers, and its
// sectors were read back one by one as they went.)
Written OnTheCard(CSlotRun& run, int n, const Card::Sector& fat, const std::vector<uint8_t>& file,
                  bool verifyWrites, int64_t untilMs)
{
    if (run.ThroughBoard())
        return Written::Whole;
    const int extent = SlotType{file[FatEntry::kType]}.Extent();
    const int64_t fatSector = run.Base() + Card::FatSectorOf(n);
    CSectorResult flushed = FlushCardSectors(run.Session(), fatSector, 1);
    if (flushed.ok())
        flushed = FlushCardSectors(run.Session(), run.DataSector(n, 0), extent);
    if (!flushed.ok()) {
        run.Log(Format(" - the card did not store the item (an I/O error when it was flushed to the card): its "
                       "FAT sector %lld and card sectors %lld-%lld may not hold it; going on with the next slot\r\n",
                       static_cast<long long>(fatSector),
                       static_cast<long long>(run.DataSector(n, 0)),
                       static_cast<long long>(run.DataSector(n, extent - 1))));
        return Written::Failed;
    }
    if (!verifyWrites)
        return Written::Whole;
    const SectorReadBack back = CheckWrittenSector(run.Session(), fatSector, fat.data(), untilMs);
    if (back != SectorReadBack::Same) {
        run.Log(Format(" - the FAT sector: %s; going on with the next slot\r\n", ReadBackText(back, fatSector).c_str()));
        return Written::Failed;
    }
    for (int i = 0; i < extent; ++i) {
        const uint8_t* data = file.data() + Card::kEntrySize + size_t(i) * Card::kSectorSize;
        const SectorReadBack item = CheckWrittenSector(run.Session(), run.DataSector(n, i), data, untilMs);
        if (item != SectorReadBack::Same) {
            run.Log(Format(" - %s (slot %d, block %d); going on with the next slot\r\n",
                           ReadBackText(item, run.DataSector(n, i)).c_str(), n, i));
            return Written::Failed;
        }
    }
    return Written::Whole;
}

CSlotStep RestoreSlot(CSlotRun& run, int n, const std::string& name, CFileReader& reader, bool verifyWrites,
                      CRestoreCounts& counts)
{
    std::vector<uint8_t> file;
    size_t needed = 0;
    if (!ReadItemFile(reader, file, needed)) {
        run.Log(SlotLog::UnableToOpen(name));
        run.SaveLog();
        ++counts.failed;
        return CSlotStep::Next();
    }
    run.Log(name);
    Card::Sector fat;
    if (!run.ReadFat(n, fat))
        return CSlotStep::End(run.FatError(SlotLog::kFatReadErrorShort));

    // A file too short for its entry's extent would put stale or made-up
    // bytes on the card: such an item is not written at all.
    if (file.size() < needed) {
        run.Log(Format(" - the file holds %llu bytes, its entry needs %zu: nothing written; going on with "
                       "the next slot\r\n",
                       static_cast<unsigned long long>(reader.Size()), needed));
        run.SaveLog();
        ++counts.failed;
        return CSlotStep::Next();
    }
    // Bytes after the item are no part of it: a verify would call such a
    // file no copy of the item, and a restore does not take it for one.
    if (reader.Size() > needed) {
        run.Log(Format(" - the file is longer than the item: %llu bytes, the item %zu; nothing written; going "
                       "on with the next slot\r\n",
                       static_cast<unsigned long long>(reader.Size()), needed));
        run.SaveLog();
        ++counts.failed;
        return CSlotStep::Next();
    }
    const SlotType type{file[FatEntry::kType]};
    run.PlanItem(n, kSectorWriteLineBytes + type.Extent() * run.SectorBytes(), type.SpansFourSlots());
    const int64_t untilMs = ItemDeadline(run.Session(), type.Extent() + 1,
                                         kSectorWriteLineBytes + (verifyWrites ? kSectorReadLineBytes : 0));
    // The board's sectors are read back as they go; an image's once flushed.
    const bool checkEach = verifyWrites && run.ThroughBoard();
    const Written entry = WriteEntry(run, n, fat, file.data(), checkEach, untilMs);
    if (entry == Written::Stop)
        return CSlotStep::End(run.FatError(SlotLog::kFatWriteError));
    if (entry == Written::Failed) {
        ++counts.failed;
        return CSlotStep::Next();
    }
    run.Status(SlotLog::SlotStatus("Restoring", name));

    Written item = WriteItem(run, n, file, checkEach, untilMs);
    if (item == Written::Stop)
        return CSlotStep::End(run.CancelledAt(n, "this slot's data is only partly written"));
    if (item == Written::Whole)
        item = OnTheCard(run, n, fat, file, verifyWrites, untilMs);
    const CSlotStep step = run.ItemEnd(item == Written::Whole, SlotLog::Restored(type.Extent()),
                                       type.SpansFourSlots(), counts.restored, counts.failed);
    if (type.SpansFourSlots())
        run.NoteCoveredSlots(n, fat);
    return step;
}
}  // namespace

Outcome RestoreSlots(CSession& session, int first, int last, int next, bool verifyWrites)
{
    if (const Outcome allowed = SlotRunAllowed(session, first, last); allowed != Outcome::Done)
        return allowed;
    CSlotRun run(session, "SnapShot Restore", SlotLog::kRestoreLog, first, last,
                 kSectorReadLineBytes + kSectorWriteLineBytes, kSectorWriteLineBytes);
    CRestoreCounts counts;
    const std::optional<Outcome> ended = run.EachSlotFile(
        "the slots before it are restored", counts.failed,
        [&](int n, const std::string& name, CFileReader& reader) {
            return RestoreSlot(run, n, name, reader, verifyWrites, counts);
        });
    if (ended)
        return *ended;
    const int restored = counts.restored, failed = counts.failed;
    if (failed)
        run.Log(Format("\r\n%d Items failed.\r\n", failed));
    return run.Finish(next,
                      Format("%d Items restored.", restored) + CSlotRun::Failures(failed) + run.SeveralFilesNote() +
                          run.CoveredSlotsNote(),
                      Format("%d Items restored", restored) + (failed ? Format(", %d failed", failed) : ""),
                      failed == 0, verifyWrites ? CSlotRun::Header::StoreAndReadBack : CSlotRun::Header::Store);
}
