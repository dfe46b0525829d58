// SPDX-License-Identifier: GPL-3.0-or-later
// "SnapShot Backup / Restore / Verify": a range of slots copied to .mmc files
// in "mmc-backup", written back from them or compared with them, each run
// with its log, the layout header stored at the end, and a summary.

#include "link/Session.h"
#include "app/Files.h"
#include "link/LongCommand.h"
#include "app/TextUtil.h"
#include "card/CardState.h"
#include "card/commands/CardCommands.h"
#include "card/formats/SlotLogs.h"
#include "link/Bytes.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {
constexpr int kFatReads = 11;                // a FAT sector is read up to eleven times
constexpr int kItemPauseMs = 200;
constexpr int kVerifyPauseMs = 500;
constexpr const char* kBackupFolder = "mmc-backup";
constexpr const char* kHeaderNotStored =
    "\r\nThe layout header (next snapshot slot, signature) could not be stored on the card.";

// The state of one run: the log, rewritten whole after each item so that a
// run that stops anywhere leaves a readable log; the progress and Cancel.
class CSlotRun {
public:
    // `slotBytes`: what the line carries for a slot besides its data sectors
    // (its FAT sector); `sectorBytes`: for each data sector.
    CSlotRun(CSession& dlg, const char* title, const char* logName, int first, int last, long slotBytes,
             long sectorBytes)
        : m_dlg(dlg), m_base(CardState(dlg).m_cardBase), m_first(first), m_last(last),
          m_folder(dlg.m_startDirectory + "/" + kBackupFolder), m_logPath(m_folder + "/" + logName),
          m_slotBytes(slotBytes), m_sectorBytes(sectorBytes),
          m_long(dlg, title, EstimateBytes(first, last)), m_throughBoard(CardState(dlg).ThroughBoard())
    {
    }

    // The whole run's size as it becomes known: the slots not yet met count
    // as full ones until their entries say what they hold. At the start of
    // slot `slot`:
    void Plan(int slot) { m_long.SetTotal(m_long.Done() + EstimateBytes(slot, m_last)); }
    // Once its entry is read: `itemBytes` still to move for it, and the
    // slots after it (three more skipped for an item of four slots).
    void PlanItem(int slot, long itemBytes, bool spansFourSlots)
    {
        m_long.SetTotal(m_long.Done() + itemBytes + EstimateBytes(slot + (spansFourSlots ? 4 : 1), m_last));
    }
    long SectorBytes() const { return m_sectorBytes; }

    CSession& Dlg() { return m_dlg; }
    const std::string& Folder() const { return m_folder; }
    const std::string& LogPath() const { return m_logPath; }
    int64_t Base() const { return m_base; }

    void Log(const std::string& text) { m_log += text; }
    // False (told to the user) when the log could not be written.
    bool SaveLog()
    {
        std::string why;
        if (WriteWholeFile(m_logPath, {{reinterpret_cast<const uint8_t*>(m_log.data()), m_log.size()}}, why))
            return true;
        if (!m_logFailed)
            m_dlg.Message(Format("Unable to write the log %s: %s", m_logPath.c_str(), why.c_str()));
        m_logFailed = true;
        return false;
    }

    void Status(const std::string& text)
    {
        m_status = text;
        m_dlg.ShowStatusText(m_status);
    }
    void AppendStatus(const std::string& text) { Status(m_status + text); }

    // Where the run stands: item k of the range, sector i of the item.
    void Progress(int slot, int sector, int extent)
    {
        m_long.Part(Format("slot %d (%d of %d), sector %d of %d", slot, slot - m_first + 1,
                           m_last - m_first + 1, sector + 1, extent));
    }
    void Advance(long bytes) { m_long.Advance(bytes); }
    bool Cancelled() { return m_long.Cancelled(); }

    // The slot's FAT sector, read up to eleven times (once on a line that hung
    // up, or from an image or card reader), silently: the caller tells a
    // failure once. With KeepFat, a sector read for one slot serves the
    // next slots of the same sector.
    bool ReadFat(int slot, Card::Sector& sector)
    {
        const int64_t number = m_base + Card::FatSectorOf(slot);
        if (m_keepFat && m_keptFatNumber == number) {
            sector = m_keptFat;
            return true;
        }
        for (int read = 0; read < kFatReads; ++read) {
            if (ReadSectorExchange(m_dlg, number, sector.data())) {
                m_long.Advance(kSectorReadLineBytes);
                m_keptFat = sector;
                m_keptFatNumber = number;
                return true;
            }
            if (m_dlg.m_link.port.LineLost() || !m_throughBoard)
                break;
        }
        return false;
    }
    // For a run that writes no FAT sector: each is read once, not once a slot.
    void KeepFat() { m_keepFat = true; }
    bool ThroughBoard() const { return m_throughBoard; }
    // The board is given its pause between items; an image or reader needs none.
    void Pause(int ms)
    {
        if (m_throughBoard)
            m_dlg.m_clock->SleepMs(ms);
    }
    // The run ends at once: the log ends with the text, the text is shown.
    Outcome FatError(const char* text)
    {
        Log(text);
        SaveLog();
        m_dlg.Message(text);
        return Outcome::Failed;
    }
    Outcome CancelledAt(int slot, const char* verb)
    {
        Log(Format("\r\nCancelled by the user at slot %d; %s. The layout header was not updated.\r\n", slot,
                   verb));
        SaveLog();
        m_dlg.Message(Format("Cancelled at slot %d.", slot), MsgIcon::Information);
        return Outcome::Cancelled;
    }

    int64_t DataSector(int slot, int i) const { return m_base + Card::FirstDataSectorOf(slot) + i; }

    // The backup files of `slot` in the folder, by name: "[NNNN]*.mmc", and
    // the names of types saved without a suffix. The first is the one a run
    // takes. An entry that cannot be examined (a loop of links) is listed: its
    // open fails and the log says so, and the run goes on.
    std::vector<std::string> FindFiles(int slot) const
    {
        std::vector<std::string> names;
        std::error_code error;
        fs::directory_iterator it(m_folder, error), end;
        for (; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (!IsMmcFileOf(name, slot) && !IsSuffixlessBackupOf(name, slot))
                continue;
            std::error_code statError;
            if (!it->is_directory(statError))
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The file a restore or verify takes for `slot`, or nothing (logged).
    // When several match, the first by name is taken and the others are
    // named in the log; the summary warns once.
    std::optional<std::string> ChooseFile(int slot)
    {
        const std::vector<std::string> names = FindFiles(slot);
        if (names.empty()) {
            Log(SlotLog::NoFilesFound(slot));
            SaveLog();
            return std::nullopt;
        }
        if (names.size() > 1) {
            std::string others;
            for (size_t i = 1; i < names.size(); ++i)
                others += (i > 1 ? ", " : "") + names[i];
            Log(Format("%s - %zu files match this slot: the first by name is taken; not taken: %s\r\n",
                       MmcPattern(slot).c_str(), names.size(), others.c_str()));
            m_severalFiles = true;
        }
        return names.front();
    }

    // The summary's warning when some slot had several files.
    std::string SeveralFilesNote() const
    {
        return m_severalFiles ? "\r\nSome slots have more than one backup file: the first by name was taken "
                                "(see the log)."
                              : "";
    }

    // Opens the slot's file; false (logged as unable to open) when it cannot
    // be read: a FIFO, no rights, a loop of links.
    bool OpenFile(const std::string& name, CFileReader& reader)
    {
        std::string why;
        if (reader.Open(m_folder + "/" + name, why))
            return true;
        Log(SlotLog::UnableToOpen(name));
        SaveLog();
        return false;
    }

    // The common ending of a run that went through its range.
    // `words`: the summary on one line, for the status bar.
    Outcome Finish(int next, const std::string& summary, std::string words, bool allGood)
    {
        m_long.SetTotal(m_long.Done());      // every item is through: the bar ends full
        SaveLog();
        const bool header = UpdateLayoutHeader(m_dlg, next);
        // The items may all be good while the header is not: said, so that a
        // failed run never shows only good news.
        if (!header) {
            Log(kHeaderNotStored);
            SaveLog();
        }
        if (!header)
            words += ", layout header not stored";
        if (!m_logFailed)
            words += " – log: " + m_logPath;
        m_dlg.m_ui->ShowResult(words);
        m_dlg.Message(header ? summary : summary + kHeaderNotStored, MsgIcon::Information);
        if (!m_logFailed)
            m_dlg.m_ui->OpenDocument(m_logPath);
        return allGood && header && !m_logFailed ? Outcome::Done : Outcome::Failed;
    }

    static std::string Failures(int failed)
    {
        return failed == 0 ? "" : Format("\r\n%d Items failed: see the log.", failed);
    }

private:
    long EstimateBytes(int first, int last) const
    {
        const long slots = std::max(0, last - first + 1);
        return slots * (Card::kSlotSectors * m_sectorBytes + m_slotBytes);
    }

    CSession& m_dlg;
    int64_t m_base;
    int m_first, m_last;
    std::string m_folder;
    std::string m_logPath;
    long m_slotBytes, m_sectorBytes;
    CLongCommand m_long;
    std::string m_log;
    std::string m_status;
    bool m_logFailed = false;
    bool m_severalFiles = false;
    bool m_throughBoard;
    bool m_keepFat = false;
    Card::Sector m_keptFat{};
    int64_t m_keptFatNumber = -1;
};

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

std::string GiveUpLine(const CSectorResult& result, int64_t sector, int slot, int block, int calls,
                       const char* whatNext)
{
    const std::string why = *result.message() ? result.message() : "the card answered '#'";
    return Format(" - card sector %lld (slot %d, block %d) failed (%s) %d times: given up; %s; "
                  "going on with the next slot\r\n",
                  static_cast<long long>(sector), slot, block, why.c_str(), calls, whatNext);
}

// The backup folder must take the files and the log before anything is read
// from the card: a run that cannot store what it reads is not started.
bool BackupFolderUsable(CSession& dlg)
{
    std::string why;
    if (FolderWritable(dlg.m_startDirectory + "/" + kBackupFolder, why))
        return true;
    dlg.Message(Format("The backup folder cannot be used: %s.\r\nNothing was read from or written to the card.",
                       why.c_str()));
    return false;
}

// The first `length` bytes of an opened file (fewer where it ends); false on
// a read error.
bool ReadStart(CFileReader& reader, size_t length, std::vector<uint8_t>& bytes)
{
    bytes.assign(std::min<uint64_t>(reader.Size(), length), 0);
    std::string why;
    const int64_t got = reader.ReadAt(0, bytes.data(), bytes.size(), why);
    if (got < 0)
        return false;
    bytes.resize(size_t(got));
    return true;
}

bool SlotsInRange(CSession& dlg, int first, int last)
{
    if (first < 0 || first > kLastSlot || (last >= first && last > kLastSlot)) {
        dlg.Message(kSlotRangeMessage);
        return false;
    }
    return true;
}
}  // namespace

bool UpdateLayoutHeader(CSession& dlg, int next)
{
    const int64_t base = CardState(dlg).m_cardBase;
    Card::Sector sector;
    bool ok = true;
    if (!ReadCardSector(dlg, base, sector.data())) {
        dlg.Message("Unable to set the Next SnapShot number.");
        ok = false;
    } else {
        WriteLe16(sector.data(), static_cast<uint16_t>(next));
        ok = static_cast<bool>(WriteCardSector(dlg, base, sector.data()));
    }
    if (!ReadCardSector(dlg, base + Card::kSignatureSector, sector.data())) {
        dlg.Message("Unable to set the Valid-Data-flag on SD/MMC Card");
        return false;
    }
    if (!Card::HasSignature(sector.data())) {
        sector[0] = Card::kSignature[0];
        sector[1] = Card::kSignature[1];
        ok = WriteCardSector(dlg, base + Card::kSignatureSector, sector.data()) && ok;
    }
    return ok;
}

Outcome BackupSlots(CSession& dlg, int first, int last, int next, bool changedOnly)
{
    if (!SlotsInRange(dlg, first, last))
        return Outcome::Refused;
    if (!BackupFolderUsable(dlg))
        return Outcome::Failed;
    CSlotRun run(dlg, "SnapShot Backup", SlotLog::kBackupLog, first, last, kSectorReadLineBytes,
                 kSectorReadLineBytes);
    if (changedOnly)
        run.KeepFat();
    int saved = 0, failed = 0, unchanged = 0;
    for (int n = first; n <= last; ++n) {
        if (run.Cancelled())
            return run.CancelledAt(n, "the slots before it are saved");
        run.Plan(n);
        run.Log(SlotLog::SlotPrefix(n));
        Card::Sector fat;
        if (!run.ReadFat(n, fat))
            return run.FatError(SlotLog::kFatReadError);
        const uint8_t* entry = fat.data() + Card::EntryOffsetOf(n);
        const SlotType type{entry[FatEntry::kType]};
        if (type.Empty()) {
            run.Log(SlotLog::kEmpty);
            run.SaveLog();
            continue;
        }
        const std::string name = MmcFileName(n, entry);
        run.Log(name.substr(std::min(name.size(), SlotLog::SlotPrefix(n).size())));
        const int extent = type.Extent();
        run.PlanItem(n, extent * run.SectorBytes(), type.SpansFourSlots());
        // Nothing is read of an item whose file is already a copy of it; an
        // interrupted run started again goes on where it stopped. Its log
        // line waits for the next saved item or the end of the run.
        if (changedOnly && BackupUnchanged(run.Folder() + "/" + name, entry, extent)) {
            run.Log(SlotLog::kUnchanged);
            run.Advance(long(extent) * run.SectorBytes());
            ++unchanged;
            if (type.SpansFourSlots())
                n += 3;
            continue;
        }
        run.Status(SlotLog::SlotStatus("Saving", name));

        std::vector<uint8_t> file(entry, entry + Card::kEntrySize);
        file.reserve(Card::kEntrySize + size_t(extent) * Card::kSectorSize);
        const int64_t untilMs = ItemDeadline(dlg, extent, kSectorReadLineBytes);
        bool whole = true;
        for (int i = 0; i < extent && whole; ++i) {
            if (run.Cancelled())
                return run.CancelledAt(n, "its file was not written");
            run.Progress(n, i, extent);
            Card::Sector data;
            int calls = 0;
            const int64_t sector = run.DataSector(n, i);
            const CSectorResult result = ReadDataSector(dlg, sector, data.data(), calls, untilMs);
            if (!result) {
                run.Log(GiveUpLine(result, sector, n, i, calls, "no file written"));
                whole = false;
                break;
            }
            file.insert(file.end(), data.begin(), data.end());
            run.Advance(kSectorReadLineBytes);
        }
        if (whole) {
            std::string why;
            if (WriteWholeFile(run.Folder() + "/" + name, {{file.data(), file.size()}}, why)) {
                run.Log(SlotLog::Saved(extent));
                run.AppendStatus("\r\n\r\n[OK]");
                run.Pause(kItemPauseMs);
                ++saved;
            } else {
                run.Log(Format(" - unable to write the file (%s); going on with the next slot\r\n", why.c_str()));
                whole = false;
            }
        }
        if (!whole)
            ++failed;
        run.SaveLog();
        if (type.SpansFourSlots())
            n += 3;
    }
    if (failed)
        run.Log(Format("\r\n%d Items failed.\r\n", failed));
    const std::string unchangedNote = changedOnly ? Format("\r\n%d Items unchanged.", unchanged) : "";
    return run.Finish(next, Format("%d Items saved.", saved) + unchangedNote + CSlotRun::Failures(failed),
                      Format("%d Items saved", saved) + (changedOnly ? Format(", %d unchanged", unchanged) : "") +
                          (failed ? Format(", %d failed", failed) : ""),
                      failed == 0);
}

Outcome RestoreSlots(CSession& dlg, int first, int last, int next, bool verifyWrites)
{
    if (!SlotsInRange(dlg, first, last))
        return Outcome::Refused;
    if (!BackupFolderUsable(dlg))
        return Outcome::Failed;
    CSlotRun run(dlg, "SnapShot Restore", SlotLog::kRestoreLog, first, last,
                 kSectorReadLineBytes + kSectorWriteLineBytes, kSectorWriteLineBytes);
    int restored = 0, failed = 0;
    for (int n = first; n <= last; ++n) {
        if (run.Cancelled())
            return run.CancelledAt(n, "the slots before it are restored");
        run.Plan(n);
        const std::optional<std::string> name = run.ChooseFile(n);
        if (!name)
            continue;
        // Only the entry and the item's own sectors are read from the file:
        // a file of any size costs no more than the largest item.
        CFileReader reader;
        if (!run.OpenFile(*name, reader)) {
            ++failed;
            continue;
        }
        std::vector<uint8_t> file;
        const bool headerRead = ReadStart(reader, Card::kEntrySize, file);
        const int extent = file.size() >= size_t(Card::kEntrySize) ? SlotType{file[FatEntry::kType]}.Extent() : 0;
        const size_t needed = Card::kEntrySize + size_t(extent) * Card::kSectorSize;
        if (!headerRead || !ReadStart(reader, needed, file)) {
            run.Log(SlotLog::UnableToOpen(*name));
            run.SaveLog();
            ++failed;
            continue;
        }
        run.Log(*name);
        Card::Sector fat;
        if (!run.ReadFat(n, fat))
            return run.FatError(SlotLog::kFatReadErrorShort);

        // A file too short for its entry's extent would put stale or made-up
        // bytes on the card: such an item is not written at all.
        if (file.size() < needed) {
            run.Log(Format(" - the file holds %llu bytes, its entry needs %zu: nothing written; going on with "
                           "the next slot\r\n",
                           static_cast<unsigned long long>(reader.Size()), needed));
            run.SaveLog();
            ++failed;
            continue;
        }
        run.PlanItem(n, kSectorWriteLineBytes + extent * run.SectorBytes(),
                     SlotType{file[FatEntry::kType]}.SpansFourSlots());
        const int64_t untilMs =
            ItemDeadline(dlg, extent + 1, kSectorWriteLineBytes + (verifyWrites ? kSectorReadLineBytes : 0));
        std::copy_n(file.begin(), Card::kEntrySize, fat.begin() + Card::EntryOffsetOf(n));
        const int64_t fatSector = run.Base() + Card::FatSectorOf(n);
        if (!WriteCardSector(dlg, fatSector, fat.data()))
            return run.FatError(SlotLog::kFatWriteError);
        run.Advance(kSectorWriteLineBytes);
        if (verifyWrites) {
            const SectorReadBack back = CheckWrittenSector(dlg, fatSector, fat.data(), untilMs);
            if (back != SectorReadBack::Same) {
                run.Log(Format(" - the FAT sector: %s; nothing else written; going on with the next slot\r\n",
                               ReadBackText(back, fatSector).c_str()));
                run.SaveLog();
                ++failed;
                continue;
            }
        }
        run.Status(SlotLog::SlotStatus("Restoring", *name));

        bool whole = true;
        for (int i = 0; i < extent; ++i) {
            if (run.Cancelled())
                return run.CancelledAt(n, "this slot's data is only partly written");
            run.Progress(n, i, extent);
            const uint8_t* data = file.data() + Card::kEntrySize + size_t(i) * Card::kSectorSize;
            int calls = 0;
            const int64_t sector = run.DataSector(n, i);
            const CSectorResult result = WriteDataSector(dlg, sector, data, calls, untilMs);
            if (!result) {
                run.Log(GiveUpLine(result, sector, n, i, calls, "the slot is only partly written"));
                whole = false;
                break;
            }
            run.Advance(kSectorWriteLineBytes);
            if (verifyWrites) {
                const SectorReadBack back = CheckWrittenSector(dlg, sector, data, untilMs);
                if (back != SectorReadBack::Same) {
                    run.Log(Format(" - %s (slot %d, block %d); the slot is only partly written; going on with "
                                   "the next slot\r\n",
                                   ReadBackText(back, sector).c_str(), n, i));
                    whole = false;
                    break;
                }
            }
        }
        if (whole) {
            run.Log(SlotLog::Restored(extent));
            run.AppendStatus("\r\n\r\n[OK]");
            run.Pause(kItemPauseMs);
            ++restored;
        } else {
            ++failed;
        }
        run.SaveLog();
        if (SlotType{file[FatEntry::kType]}.SpansFourSlots())
            n += 3;
    }
    if (failed)
        run.Log(Format("\r\n%d Items failed.\r\n", failed));
    return run.Finish(next,
                      Format("%d Items restored.", restored) + CSlotRun::Failures(failed) + run.SeveralFilesNote(),
                      Format("%d Items restored", restored) + (failed ? Format(", %d failed", failed) : ""),
                      failed == 0);
}

Outcome VerifySlots(CSession& dlg, int first, int last, int next)
{
    if (!SlotsInRange(dlg, first, last))
        return Outcome::Refused;
    if (!BackupFolderUsable(dlg))
        return Outcome::Failed;
    CSlotRun run(dlg, "SnapShot Verify", SlotLog::kVerifyLog, first, last, kSectorReadLineBytes,
                 kSectorReadLineBytes);
    int good = 0, badFat = 0, badData = 0, unreadable = 0, unopened = 0;
    for (int n = first; n <= last; ++n) {
        if (run.Cancelled())
            return run.CancelledAt(n, "the slots before it are verified");
        run.Plan(n);
        const std::optional<std::string> name = run.ChooseFile(n);
        if (!name)
            continue;
        CFileReader reader;
        if (!run.OpenFile(*name, reader)) {
            ++unopened;
            continue;
        }
        run.Log(*name);
        Card::Sector fat;
        if (!run.ReadFat(n, fat))
            return run.FatError(SlotLog::kFatReadErrorShort);

        // Only as much of the file is read as the card's item covers.
        const uint8_t* cardEntry = fat.data() + Card::EntryOffsetOf(n);
        const int extent = SlotType{cardEntry[FatEntry::kType]}.Extent();
        run.PlanItem(n, extent * run.SectorBytes(), SlotType{cardEntry[FatEntry::kType]}.SpansFourSlots());
        const size_t needed = Card::kEntrySize + size_t(extent) * Card::kSectorSize;
        std::vector<uint8_t> file;
        if (!ReadStart(reader, needed, file)) {
            run.Log(SlotLog::UnableToOpen(""));
            run.SaveLog();
            ++unopened;
            continue;
        }

        // Bytes 0-1 belong to the sector, not to the item: not compared.
        std::string fatDetail;
        for (int b = FatEntry::kType; b < Card::kEntrySize; ++b)
            if (size_t(b) >= file.size() || file[b] != cardEntry[b])
                fatDetail += (fatDetail.empty() ? "" : ", ") + Format("%d", b);
        const bool fatOk = fatDetail.empty();

        run.Status(SlotLog::SlotStatus("Verifying", *name) + "\r\n\r\n");
        const int64_t untilMs = ItemDeadline(dlg, extent, kSectorReadLineBytes);
        std::string dataDetail;
        for (int i = 0; i < extent && dataDetail.empty(); ++i) {
            if (run.Cancelled())
                return run.CancelledAt(n, "this slot was not judged");
            run.Progress(n, i, extent);
            Card::Sector data;
            int calls = 0;
            const int64_t sector = run.DataSector(n, i);
            const CSectorResult result = ReadDataSector(dlg, sector, data.data(), calls, untilMs);
            if (!result) {
                run.Log(GiveUpLine(result, sector, n, i, calls, "the item counts as bad data"));
                dataDetail = Format("sector %d could not be read", i);
                ++unreadable;
                break;
            }
            run.Advance(kSectorReadLineBytes);
            // Where the file has ended, its missing bytes count as differences.
            const size_t at = Card::kEntrySize + size_t(i) * Card::kSectorSize;
            for (int b = 0; b < Card::kSectorSize; ++b)
                if (at + b >= file.size() || file[at + b] != data[b]) {
                    dataDetail = at + b >= file.size()
                                     ? Format("the file ends at sector %d, byte $%03X", i, b)
                                     : Format("first difference: sector %d, byte $%03X", i, b);
                    break;
                }
        }
        // Bytes after the item are no part of it: such a file is no copy of it.
        if (dataDetail.empty() && reader.Size() > needed)
            dataDetail = Format("the file is longer than the item: %llu bytes, the item %zu",
                                static_cast<unsigned long long>(reader.Size()), needed);
        const bool dataOk = dataDetail.empty();
        std::string detail;
        if (!fatOk)
            detail = "FAT bytes differ at " + fatDetail;
        if (!dataOk)
            detail += (detail.empty() ? "" : "; ") + dataDetail;
        run.Log(SlotLog::Verified(extent, fatOk, dataOk, detail.empty() ? "" : " (" + detail + ")"));
        run.AppendStatus(SlotLog::VerifiedStatus(fatOk, dataOk));
        run.Pause(kVerifyPauseMs);
        good += fatOk && dataOk;
        badFat += !fatOk;
        badData += !dataOk;
        run.SaveLog();
        if (SlotType{cardEntry[FatEntry::kType]}.SpansFourSlots())
            n += 3;
    }
    std::string summary = Format("%d Items OK, %d Bad FAT, %d Bad Data.", good, badFat, badData);
    if (unreadable)
        summary += Format("\r\n%d Items could not be read from the card: see the log.", unreadable);
    if (unopened)
        summary += Format("\r\n%d Items failed: their files could not be opened (see the log).", unopened);
    summary += run.SeveralFilesNote();
    std::string words = Format("%d Items OK, %d Bad FAT, %d Bad Data", good, badFat, badData);
    if (unreadable)
        words += Format(", %d unreadable on the card", unreadable);
    if (unopened)
        words += Format(", %d files not opened", unopened);
    return run.Finish(next, summary, words, badFat == 0 && badData == 0 && unopened == 0);
}

Outcome BackupRestoreVerify(CSession& dlg)
{
    if (!BackupFolderUsable(dlg))
        return Outcome::Failed;
    if (!CardReachable(dlg))
        return Outcome::Failed;
    if (!LocateStore(dlg))
        return Outcome::Failed;
    CCardState& card = CardState(dlg);
    Card::Sector sector;
    if (!ReadCardSector(dlg, card.m_cardBase + Card::kSignatureSector, sector.data())) {
        dlg.Message("Error reading SD/MMC.");
        return Outcome::Failed;
    }
    int next = 0;
    if (Card::HasSignature(sector.data())) {
        if (!ReadCardSector(dlg, card.m_cardBase, sector.data())) {
            dlg.Message("Error reading SD/MMC.");
            return Outcome::Failed;
        }
        next = ReadLe16(sector.data());
    }

    CBackupDlg& box = card.backupDlg;
    box.m_nextText = Format("%d", next);
    box.m_offsetMb = static_cast<int>(card.m_cardBase / Card::kSectorsPerMb);
    box.OnInitDialog();
    if (!dlg.m_ui->RunModal(box) || box.m_action == CBackupDlg::kNone) {
        dlg.Message("No operation.", MsgIcon::Information);
        return Outcome::Cancelled;
    }
    // The run works at the dialog's offset, which the user may have moved.
    const int64_t located = card.m_cardBase;
    card.m_cardBase = int64_t(box.m_offsetMb) * Card::kSectorsPerMb;
    if (card.m_cardBase != located) {
        // A store moved past the card's end would cost every slot its FAT
        // reads: one read of its first sector says so at once.
        const CSectorResult probe = ReadSectorExchange(dlg, card.m_cardBase, sector.data());
        if (probe.kind == CSectorResult::Kind::Refused || probe.kind == CSectorResult::Kind::PastEnd) {
            dlg.Message(Format("The offset %d MB lies beyond the card: its card sector %lld cannot be read. "
                               "Nothing was read or written.",
                               box.m_offsetMb, static_cast<long long>(card.m_cardBase)));
            return Outcome::Failed;
        }
        if (!probe) {
            dlg.Message(probe.message());
            dlg.Message("Error reading SD/MMC.");
            return Outcome::Failed;
        }
    }
    switch (box.m_action) {
    case CBackupDlg::kBackup:
        return BackupSlots(dlg, box.m_first, box.m_last, box.m_next, box.m_changedOnly != 0);
    case CBackupDlg::kRestore:
        return RestoreSlots(dlg, box.m_first, box.m_last, box.m_next, box.m_verifyWrites != 0);
    default: return VerifySlots(dlg, box.m_first, box.m_last, box.m_next);
    }
}
