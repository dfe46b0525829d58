// SPDX-License-Identifier: GPL-3.0-or-later
// "SnapShot Backup / Restore / Verify", Verify: each slot's .mmc file in
// "mmc-backup" compared with the card's entry and item; nothing is written
// to the card.

#include "base/Files.h"
#include "base/TextUtil.h"
#include "card/commands/CardHandlers.h"
#include "card/commands/SlotRun.h"
#include "card/formats/SlotLogs.h"
#include "link/Session.h"

namespace {
constexpr int kVerifyPauseMs = 500;          // after each item verified

struct CVerifyCounts {
    int good = 0, badFat = 0, badData = 0, unreadable = 0, unopened = 0;
};

// The entry's bytes where the file differs from the card, "3, 17"; empty
// when they match. Bytes 0-1 belong to the sector, not to the item: not
// compared.
std::string FatDifferences(const std::vector<uint8_t>& file, const uint8_t* cardEntry)
{
    std::string differences;
    for (int b = FatEntry::kType; b < Card::kEntrySize; ++b)
        if (size_t(b) >= file.size() || file[b] != cardEntry[b])
            differences += (differences.empty() ? "" : ", ") + Format("%d", b);
    return differences;
}

// Where sector i of the item first differs from the file, or empty. Where
// the file has ended, its missing bytes count as differences.
std::string SectorDifference(const std::vector<uint8_t>& file, int i, const Card::Sector& data)
{
    const size_t at = Card::kEntrySize + size_t(i) * Card::kSectorSize;
    for (int b = 0; b < Card::kSectorSize; ++b) {
        if (at + b >= file.size())
            return Format("the file ends at sector %d, byte $%03X", i, b);
        if (file[at + b] != data[b])
            return Format("first difference: sector %d, byte $%03X", i, b);
    }
    return "";
}

// The item's data compared with the file: where they first differ, or empty.
// Nothing when the user cancelled.
std::optional<std::string> DataDifference(CSlotRun& run, int n, int extent, const CFileReader& reader,
                                          const std::vector<uint8_t>& file, CVerifyCounts& counts)
{
    const int64_t untilMs = ItemDeadline(run.Session(), extent, kSectorReadLineBytes);
    for (int i = 0; i < extent; ++i) {
        if (run.Cancelled())
            return std::nullopt;
        Card::Sector data;
        if (!run.ReadData(n, i, extent, data.data(), untilMs, "the item counts as bad data")) {
            ++counts.unreadable;
            return Format("sector %d could not be read", i);
        }
        const std::string difference = SectorDifference(file, i, data);
        if (!difference.empty())
            return difference;
    }
    // Bytes after the item are no part of it: such a file is no copy of it.
    const size_t needed = Card::kEntrySize + size_t(extent) * Card::kSectorSize;
    if (reader.Size() > needed)
        return Format("the file is longer than the item: %llu bytes, the item %zu",
                      static_cast<unsigned long long>(reader.Size()), needed);
    return std::string();
}

CSlotStep VerifySlot(CSlotRun& run, int n, const std::string& name, CFileReader& reader, CVerifyCounts& counts)
{
    run.Log(name);
    Card::Sector fat;
    if (!run.ReadFat(n, fat))
        return CSlotStep::End(run.FatError(SlotLog::kFatReadErrorShort));

    // Only as much of the file is read as the card's item covers.
    const uint8_t* cardEntry = fat.data() + Card::EntryOffsetOf(n);
    const SlotType type{cardEntry[FatEntry::kType]};
    const int extent = type.Extent();
    run.PlanItem(n, extent * run.SectorBytes(), type.SpansFourSlots());
    std::vector<uint8_t> file;
    if (!ReadStart(reader, Card::kEntrySize + size_t(extent) * Card::kSectorSize, file)) {
        run.Log(SlotLog::UnableToOpen(""));
        run.SaveLog();
        ++counts.unopened;
        return CSlotStep::Next();
    }
    const std::string fatDetail = FatDifferences(file, cardEntry);
    run.Status(SlotLog::SlotStatus("Verifying", name) + "\r\n\r\n");
    const std::optional<std::string> dataDetail = DataDifference(run, n, extent, reader, file, counts);
    if (!dataDetail)
        return CSlotStep::End(run.CancelledAt(n, "this slot was not judged"));

    const bool fatOk = fatDetail.empty(), dataOk = dataDetail->empty();
    std::string detail;
    if (!fatOk)
        detail = "FAT bytes differ at " + fatDetail;
    if (!dataOk)
        detail += (detail.empty() ? "" : "; ") + *dataDetail;
    run.Log(SlotLog::Verified(extent, fatOk, dataOk, detail.empty() ? "" : " (" + detail + ")"));
    run.AppendStatus(SlotLog::VerifiedStatus(fatOk, dataOk));
    run.Pause(kVerifyPauseMs);
    counts.good += fatOk && dataOk;
    counts.badFat += !fatOk;
    counts.badData += !dataOk;
    run.SaveLog();
    return CSlotStep::Next(type.SpansFourSlots());
}
}  // namespace

Outcome VerifySlots(CSession& session, int first, int last, int next)
{
    if (const Outcome allowed = SlotRunAllowed(session, first, last); allowed != Outcome::Done)
        return allowed;
    CSlotRun run(session, "SnapShot Verify", SlotLog::kVerifyLog, first, last, kSectorReadLineBytes,
                 kSectorReadLineBytes);
    CVerifyCounts c;
    const std::optional<Outcome> ended =
        run.EachSlotFile("the slots before it are verified", c.unopened,
                         [&](int n, const std::string& name, CFileReader& reader) {
                             return VerifySlot(run, n, name, reader, c);
                         });
    if (ended)
        return *ended;
    std::string summary = Format("%d Items OK, %d Bad FAT, %d Bad Data.", c.good, c.badFat, c.badData);
    if (c.unreadable)
        summary += Format("\r\n%d Items could not be read from the card: see the log.", c.unreadable);
    if (c.unopened)
        summary += Format("\r\n%d Items failed: their files could not be opened (see the log).", c.unopened);
    if (run.WithoutFile())
        summary += Format("\r\n%d Slots had no backup file.", run.WithoutFile());
    summary += run.SeveralFilesNote();
    std::string words = Format("%d Items OK, %d Bad FAT, %d Bad Data", c.good, c.badFat, c.badData);
    if (c.unreadable)
        words += Format(", %d unreadable on the card", c.unreadable);
    if (c.unopened)
        words += Format(", %d files not opened", c.unopened);
    if (run.WithoutFile())
        words += Format(", %d slots without a file", run.WithoutFile());
    // A verify only reads: the layout header is left as it is.
    return run.Finish(next, summary, words, c.badFat == 0 && c.badData == 0 && c.unopened == 0,
                      CSlotRun::Header::Leave);
}
