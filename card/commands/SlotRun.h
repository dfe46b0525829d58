// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the three runs of "SnapShot Backup / Restore / Verify" share: the walk
// over the slots, the log appended after each item so that a run that stops
// anywhere leaves a readable log (and put on disk once, at the end), the
// progress and Cancel, the FAT sectors, the backup files and the common ending.

#include "base/Files.h"
#include "base/Outcome.h"
#include "card/commands/CardSectors.h"
#include "card/formats/CardLayout.h"
#include "link/LongCommand.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CSession;

// What one slot of a run came to: the run goes on after `slots` slots (four
// for an item that fills four), or ends at once with `end`.
struct CSlotStep {
    int slots = 1;
    std::optional<Outcome> end;

    static CSlotStep Next(bool spansFourSlots = false) { return {spansFourSlots ? 4 : 1, std::nullopt}; }
    static CSlotStep End(Outcome outcome) { return {1, outcome}; }
};

class CSlotRun {
public:
    // `slotBytes`: what the line carries for a slot besides its data sectors
    // (its FAT sector); `sectorBytes`: for each data sector.
    CSlotRun(CSession& session, const char* title, const char* logName, int first, int last, long slotBytes,
             long sectorBytes);
    ~CSlotRun();

    // Each slot first..last in turn through `item`, with Cancel looked at
    // before each: the run's end when an item or the user ended it early,
    // nothing when it went through. `cancelled` finishes the log's line for a
    // run the user stopped: "the slots before it are saved". A run whose
    // board went out of reach (the line hung up, the board silent) stops
    // after the item where it happened, and says so with the sector.
    std::optional<Outcome> EachSlot(const char* cancelled, const std::function<CSlotStep(int slot)>& item);
    // The same for a restore or verify: each slot with its backup file chosen
    // and opened. A slot without one is logged and passed over; one whose
    // file cannot be read (a FIFO, no rights, a loop of links) is logged and
    // counted in `unopened`. When several files match, the first by name is
    // taken and the others are named in the log; the summary warns once.
    // Slots without any file are counted (WithoutFile).
    using SlotFileItem = std::function<CSlotStep(int slot, const std::string& name, CFileReader& reader)>;
    std::optional<Outcome> EachSlotFile(const char* cancelled, int& unopened, const SlotFileItem& item);

    // Once a slot's entry is read: `itemBytes` still to move for it, and the
    // slots after it (three more skipped for an item of four slots).
    void PlanItem(int slot, long itemBytes, bool spansFourSlots);
    long SectorBytes() const { return m_sectorBytes; }

    CSession& Session() { return m_session; }
    // The board, not an image file or a card reader's device.
    bool ThroughBoard() const { return m_throughBoard; }
    const std::string& Folder() const { return m_folder; }
    int64_t Base() const { return m_base; }
    int64_t DataSector(int slot, int i) const { return m_base + Card::FirstDataSectorOf(slot) + i; }

    void Log(const std::string& text) { m_log += text; }
    // What was logged since is appended to the log file. False (told to the
    // user, once a run) when the log could not be written.
    bool SaveLog();

    void Status(const std::string& text);
    void AppendStatus(const std::string& text) { Status(m_status + text); }
    void Advance(long bytes) { m_long.Advance(bytes); }
    bool Cancelled() { return m_long.Cancelled(); }
    // The board is given its pause between items; an image or reader needs none.
    void Pause(int ms);

    // The slot's FAT sector, read up to eleven times (once on a line that hung
    // up, or from an image or card reader), silently: the caller tells a
    // failure once. With KeepFat, a sector read for one slot serves the
    // next slots of the same sector.
    bool ReadFat(int slot, Card::Sector& sector);
    // For a run that writes no FAT sector: each is read once, not once a slot.
    void KeepFat() { m_keepFat = true; }

    // Data sector i of the slot's item, read or written again while it keeps
    // failing (ReadDataSector, WriteDataSector), with the progress. A sector
    // given up is logged, with `whatNext` for the rest of the item.
    CSectorCalls ReadData(int slot, int i, int extent, uint8_t* data, int64_t untilMs, const char* whatNext);
    CSectorCalls WriteData(int slot, int i, int extent, const uint8_t* data, int64_t untilMs,
                           const char* whatNext);

    // The run ends at once: the log ends with the text, the text is shown;
    // with why, when the board went out of reach.
    Outcome FatError(const char* text);
    // The user stopped the run at `slot`; `verb` says what became of it.
    Outcome CancelledAt(int slot, const char* verb);

    // The end of an item a backup saved or a restore wrote: when whole, its
    // log line ("32 Blocks successfully Saved"), [OK] in the status and the
    // pause, counted in `good`; else counted in `failed`. The log is saved,
    // and the run goes on past the item.
    CSlotStep ItemEnd(bool whole, const std::string& logLine, bool spansFourSlots, int& good, int& failed);

    // The summary's warning when some slot had several files.
    std::string SeveralFilesNote() const;
    // Slots of the range for which no backup file was found.
    int WithoutFile() const { return m_withoutFile; }

    // The backup files of `slot` in the folder, by name.
    std::vector<std::string> FindFiles(int slot) const;
    // The backup files of `slot` other than `current` moved into the folder's
    // "replaced" folder (nothing is deleted), and said in the log, so that a
    // restore or verify finds the one current file of the slot.
    void SetAsideOlderFiles(int slot, const std::string& current);
    // The three slots after an item of four slots: any that has an entry on
    // the card or a backup file of its own is logged, and the summary warns
    // once (CoveredSlotsNote). `fat` holds the item's own FAT sector.
    void NoteCoveredSlots(int slot, const Card::Sector& fat);
    std::string CoveredSlotsNote() const;

    // The common ending of a run that went through its range: the layout
    // header stored (not for a verify, which writes nothing), the summary.
    // `words`: the summary on one line, for the status bar.
    enum class Header { Store, StoreAndReadBack, Leave };
    Outcome Finish(int next, const std::string& summary, std::string words, bool allGood, Header header);
    static std::string Failures(int failed);

private:
    long EstimateBytes(int first, int last) const;
    void Progress(int slot, int i, int extent);
    CSectorCalls Counted(const CSectorCalls& calls, int slot, int i, long lineBytes, const char* whatNext,
                         bool writing);
    // A sector call found the board out of reach: noted once, with why.
    void NoteGone(const CSectorResult& result, int slot, int64_t sector, bool writing);
    std::string GoneCause() const;
    // The run ends after the item where the board went: the log and the
    // user are told which sector it was and why.
    Outcome StoppedAt(int slot, const char* doneBefore);
    enum class SlotFile { Opened, None, Unopened };
    SlotFile OpenSlotFile(int slot, std::string& name, CFileReader& reader);
    bool CloseLog();

    CSession& m_session;
    int64_t m_base;
    int m_first, m_last;
    std::string m_folder;
    std::string m_logPath;
    long m_slotBytes, m_sectorBytes;
    CLongCommand m_long;
    std::string m_log;                       // logged, not yet appended to the file
    CAppendingFile m_logFile;
    std::string m_status;
    bool m_logFailed = false;
    bool m_severalFiles = false;
    bool m_coveredSlots = false;
    int m_withoutFile = 0;
    // The folder's backup files, read once a run: a run over thousands of
    // slots would read the folder once a slot otherwise.
    mutable std::optional<std::vector<std::string>> m_folderNames;
    bool m_throughBoard;
    bool m_keepFat = false;
    Card::Sector m_keptFat{};
    int64_t m_keptFatNumber = -1;
    struct CGone {
        std::string cause;                   // "The line on COM1 hung up: ..."
        int slot = -1;
        int64_t sector = -1;
        bool writing = false;
    };
    std::optional<CGone> m_gone;             // where the board went out of reach
};

// The backup folder takes the files and the log: a run that cannot store
// what it reads is not started. Failed, with the message, otherwise.
Outcome BackupFolderUsable(CSession& session);
// The checks before a run: slots within the FAT (Refused with the message
// otherwise), then the backup folder.
Outcome SlotRunAllowed(CSession& session, int first, int last);

// The first `length` bytes of an opened file (fewer where it ends); false on
// a read error.
bool ReadStart(CFileReader& reader, size_t length, std::vector<uint8_t>& bytes);
