// SPDX-License-Identifier: GPL-3.0-or-later
#include "card/commands/SlotRun.h"

#include "base/TextUtil.h"
#include "card/CardState.h"
#include "card/commands/CardHandlers.h"
#include "card/formats/SlotLogs.h"
#include "link/Session.h"
#include "link/commands/LinkTexts.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
constexpr int kFatReads = 11;                // a FAT sector is read up to eleven times
constexpr int kItemPauseMs = 200;            // after each item saved or restored
constexpr const char* kBackupFolder = "mmc-backup";
constexpr const char* kHeaderNotStored =
    "\r\nThe layout header (next snapshot slot, signature) could not be stored on the card.";

// An empty problem text means that no link or board fault was found for the sector, so the reason
// given is the card's own '#' answer. The count is the number of calls really made, taken from
// `given`.
std::string GiveUpLine(const CSectorCalls& given, int64_t sector, int slot, int block, const char* whatNext)
{
    const char* problem = SectorProblemText(given.result);
    const std::string why = *problem ? problem : "the card answered '#'";
    return Format(" - card sector %lld (slot %d, block %d) failed (%s) %d times: given up; %s; "
                  "going on with the next slot\r\n",
                  static_cast<long long>(sector), slot, block, why.c_str(), given.calls, whatNext);
}
}  // namespace

// Members are initialised in the order of their declaration, not of this list. `m_folder` has to
// be declared before `m_logPath`, and `m_slotBytes` and `m_sectorBytes` before `m_long`, because
// EstimateBytes reads both for the first total of the progress bar. The card base and the kind of
// connection are taken once here and hold for the whole run.
CSlotRun::CSlotRun(CSession& session, const char* title, const char* logName, int first, int last, long slotBytes,
                   long sectorBytes)
    : m_session(session), m_base(CardState(session).m_cardBase), m_first(first), m_last(last),
      m_folder(session.Config().startDirectory + "/" + kBackupFolder), m_logPath(m_folder + "/" + logName),
      m_slotBytes(slotBytes), m_sectorBytes(sectorBytes), m_long(session, title, EstimateBytes(first, last)),
      m_throughBoard(CardState(session).ThroughBoard())
{
}

CSlotRun::~CSlotRun()
{
    // A run left early still leaves what it logged.
    std::string why;
    // Only a log that is already open gets the remaining text: the file is not created from here.
    // A failed append stays silent, as `why` is dropped.
    if (!m_logFailed && m_logFile.IsOpen())
        m_logFile.Append(m_log, why);
}

// Runs `item` over the range and returns nothing when the range was passed through, so that the
// caller goes on to its own ending. A returned outcome means that the run is over, by cancel, by
// the item's own end or by a lost board. An empty range (last below first) never calls `item`.
std::optional<Outcome> CSlotRun::EachSlot(const char* cancelled, const std::function<CSlotStep(int slot)>& item)
{
    for (int slot = m_first; slot <= m_last;) {
        if (Cancelled())
            return CancelledAt(slot, cancelled);
        // The whole run's size as it becomes known: the slots not yet met
        // count as full ones until their entries say what they hold.
        m_long.SetTotal(m_long.Done() + EstimateBytes(slot, m_last));
        // The loop has no increment of its own: the item says how many slots it used. With `slots`
        // 4 at slot 8 the next item is slot 12; a step of 0 without an end would repeat the same
        // slot.
        const CSlotStep step = item(slot);
        // The item's own end goes before `m_gone`: an item that ended through FatError has closed
        // the log and told the user, and StoppedAt would report the same failure twice.
        if (step.end)
            return step.end;
        if (m_gone)
            return StoppedAt(slot, cancelled);
        slot += step.slots;
    }
    return std::nullopt;
}

// Calls `item` only with a file that is open. A slot without one, or with one that cannot be
// opened, counts in its own tally and the run goes on; OpenSlotFile has already logged why.
std::optional<Outcome> CSlotRun::EachSlotFile(const char* cancelled, int& unopened, const SlotFileItem& item)
{
    return EachSlot(cancelled, [&](int slot) {
        std::string name;
        CFileReader reader;
        const SlotFile found = OpenSlotFile(slot, name, reader);
        unopened += found == SlotFile::Unopened;
        m_withoutFile += found == SlotFile::None;
        return found == SlotFile::Opened ? item(slot, name, reader) : CSlotStep::Next();
    });
}

void CSlotRun::PlanItem(int slot, long itemBytes, bool spansFourSlots)
{
    // Swaps the full-slot guess for this item's real size. Item bytes already advanced are in
    // Done(), so `itemBytes` has to be what is still to come. At slot 5 with four slots and a last
    // slot of 20, the guess covers slots 9 to 20; at slot 19 it would start at 23, which
    // EstimateBytes counts as nothing.
    m_long.SetTotal(m_long.Done() + itemBytes + EstimateBytes(slot + (spansFourSlots ? 4 : 1), m_last));
}

// Moves the buffered text to the file, which is opened by the first save that gets here. The first
// failure is shown to the user and sets `m_logFailed`; from then on calls return false without a
// further message, and the run itself continues without a log.
bool CSlotRun::SaveLog()
{
    std::string why;
    const bool saved = !m_logFailed && (m_logFile.IsOpen() || m_logFile.Open(m_logPath, why)) &&
                       m_logFile.Append(m_log, why);
    // The buffer is emptied even after a failure, so text that could not be written is lost rather
    // than piled up or written twice.
    m_log.clear();
    if (saved || m_logFailed)
        return saved;
    m_session.Message(Format("Unable to write the log %s: %s", m_logPath.c_str(), why.c_str()));
    m_logFailed = true;
    return false;
}

// The log's last words appended and the whole of it put on disk.
bool CSlotRun::CloseLog()
{
    // A false result has already been reported by SaveLog, so no second message is needed.
    if (!SaveLog())
        return false;
    std::string why;
    if (m_logFile.Close(why))
        return true;
    m_session.Message(Format("Unable to write the log %s: %s", m_logPath.c_str(), why.c_str()));
    m_logFailed = true;
    return false;
}

void CSlotRun::Status(const std::string& text)
{
    m_status = text;
    m_session.ShowStatusText(m_status);
}

void CSlotRun::Pause(int ms)
{
    // Without a board in between there is nothing to wait for, and the run goes on at once.
    if (m_throughBoard)
        m_session.Clock().SleepMs(ms);
}

bool CSlotRun::ReadFat(int slot, Card::Sector& sector)
{
    const int64_t number = m_base + Card::FatSectorOf(slot);
    // Neighbouring slots share a FAT sector, so the last one read can serve the next slot. It is
    // handed out only while `m_keepFat` is set, costs no card access and does not move the
    // progress bar.
    if (m_keepFat && m_keptFatNumber == number) {
        sector = m_keptFat;
        return true;
    }
    for (int read = 0; read < kFatReads; ++read) {
        const CSectorResult result = ReadSectorSilently(m_session, number, sector.data());
        if (result.ok()) {
            m_long.Advance(kSectorReadLineBytes);
            m_keptFat = sector;
            m_keptFatNumber = number;
            return true;
        }
        // Has to run before the break, so that EachSlot finds `m_gone` set once the item returns.
        // Further tries make sense only through a board whose line is still up; otherwise the
        // first failure is final.
        NoteGone(result, slot, number, false);
        if (result.boardGone || m_session.Link().port.LineLost() || !m_throughBoard)
            break;
    }
    return false;
}

// Where the run stands: item k of the range, sector i of the item.
void CSlotRun::Progress(int slot, int i, int extent)
{
    // Slots are shown by their number and by their place in the range, both places counted from 1:
    // slot 12 of a run from 10 to 19 with `i` 0 reads "slot 12 (3 of 10), sector 1".
    m_long.Part(Format("slot %d (%d of %d), sector %d of %d", slot, slot - m_first + 1, m_last - m_first + 1,
                       i + 1, extent));
}

CSectorCalls CSlotRun::ReadData(int slot, int i, int extent, uint8_t* data, int64_t untilMs, const char* whatNext)
{
    Progress(slot, i, extent);
    return Counted(ReadDataSector(m_session, DataSector(slot, i), data, untilMs), slot, i, kSectorReadLineBytes,
                   whatNext, false);
}

CSectorCalls CSlotRun::WriteData(int slot, int i, int extent, const uint8_t* data, int64_t untilMs,
                                 const char* whatNext)
{
    Progress(slot, i, extent);
    return Counted(WriteDataSector(m_session, DataSector(slot, i), data, untilMs), slot, i, kSectorWriteLineBytes,
                   whatNext, true);
}

// A data sector's calls: on the progress bar when it went, in the log when
// it was given up.
CSectorCalls CSlotRun::Counted(const CSectorCalls& calls, int slot, int i, long lineBytes, const char* whatNext,
                               bool writing)
{
    if (calls) {
        Advance(lineBytes);
        return calls;
    }
    // Comes before the log line because GoneCause takes its text from `m_gone`. A sector that
    // failed does not move the bar.
    NoteGone(calls.result, slot, DataSector(slot, i), writing);
    if (calls.result.boardGone || m_session.Link().port.LineLost())
        Log(Format(" - card sector %lld (slot %d, block %d) failed: %s; %s\r\n",
                   static_cast<long long>(DataSector(slot, i)), slot, i, GoneCause().c_str(), whatNext));
    else
        Log(GiveUpLine(calls, DataSector(slot, i), slot, i, whatNext));
    return calls;
}

void CSlotRun::NoteGone(const CSectorResult& result, int slot, int64_t sector, bool writing)
{
    // Only the first loss is kept: later failures are its consequences and would name the wrong
    // sector. A plain card error leaves `m_gone` unset, and the run goes on.
    if (m_gone || !(result.boardGone || m_session.Link().port.LineLost()))
        return;
    // A hung-up line is named in preference to a silent board, since a lost line silences the
    // board as well.
    const std::string cause = m_session.Link().port.LineLost() ? LineHungUpText(m_session.Config().comPort)
                                                           : BoardSilentText(m_session.Config().comPort);
    m_gone = CGone{cause, slot, sector, writing};
}

std::string CSlotRun::GoneCause() const
{
    // An empty result means that neither the line nor the board is known to be gone; FatError
    // relies on this to leave the cause out.
    if (m_gone)
        return m_gone->cause;
    return m_session.Link().port.LineLost() ? LineHungUpText(m_session.Config().comPort) : "";
}

// Every later sector would fail at once, and the next FAT sector's error
// would hide where it happened.
Outcome CSlotRun::StoppedAt(int slot, const char* doneBefore)
{
    // `m_gone` must be set, as EachSlot checks before calling. `slot` is where the loop stands,
    // while `gone.slot` is where the access failed: they differ when NoteCoveredSlots loses the
    // board at one of the following slots.
    const CGone& gone = *m_gone;
    Log(Format("\r\nThe run stopped at slot %d: %s The layout header was not updated.\r\n", slot,
               gone.cause.c_str()));
    CloseLog();
    m_session.Message(Format("Card sector %lld (slot %d) could not be %s.\n%s\nThe run stopped there; %s.",
                         static_cast<long long>(gone.sector), gone.slot, gone.writing ? "written" : "read",
                         gone.cause.c_str(), doneBefore));
    return Outcome::Failed;
}

// `logLine` is used for a whole item only. The log is saved after either result, so that a run
// broken off later still has its finished items on disk.
CSlotStep CSlotRun::ItemEnd(bool whole, const std::string& logLine, bool spansFourSlots, int& good, int& failed)
{
    if (whole) {
        Log(logLine);
        AppendStatus("\r\n\r\n[OK]");
        Pause(kItemPauseMs);
        ++good;
    } else {
        ++failed;
    }
    SaveLog();
    return CSlotStep::Next(spansFourSlots);
}

Outcome CSlotRun::FatError(const char* text)
{
    const std::string cause = GoneCause();
    Log(cause.empty() ? std::string(text) : std::string(text) + "\r\n" + cause);
    CloseLog();
    m_session.Message(cause.empty() ? std::string(text) : std::string(text) + "\n" + cause);
    return Outcome::Failed;
}

Outcome CSlotRun::CancelledAt(int slot, const char* verb)
{
    Log(Format("\r\nCancelled by the user at slot %d; %s. The layout header was not updated.\r\n", slot, verb));
    CloseLog();
    m_session.Message(Format("Cancelled at slot %d.", slot), MsgIcon::Information);
    return Outcome::Cancelled;
}

// The backup files of `slot` in the folder, by name: "[NNNN]*.mmc", and the
// names of types saved without a suffix. An entry that cannot be examined (a
// loop of links) is listed: its open fails and the log says so, and the run
// goes on.
std::vector<std::string> CSlotRun::FindFiles(int slot) const
{
    // The folder is read once and the sorted names are kept, which spares a directory scan for
    // each slot. Files created afterwards are not seen, and a folder that cannot be read gives an
    // empty list.
    if (!m_folderNames) {
        m_folderNames.emplace();
        std::error_code error;
        fs::directory_iterator it(m_folder, error), end;
        for (; !error && it != end; it.increment(error)) {
            std::error_code statError;
            if (!it->is_directory(statError))
                m_folderNames->push_back(it->path().filename().string());
        }
        std::sort(m_folderNames->begin(), m_folderNames->end());
    }
    // Every name of the slot begins "[NNNN]": the sorted list holds them together.
    const std::string prefix = Format("[%04d]", slot);
    // For slot 12 the prefix is "[0012]": lower_bound lands on the first name not below it, and
    // the loop ends at the first name with another prefix, such as "[0013]". The two checks then
    // drop names that merely share the prefix.
    std::vector<std::string> names;
    for (auto it = std::lower_bound(m_folderNames->begin(), m_folderNames->end(), prefix);
         it != m_folderNames->end() && it->compare(0, prefix.size(), prefix) == 0; ++it)
        if (IsMmcFileOf(*it, slot) || IsSuffixlessBackupOf(*it, slot))
            names.push_back(*it);
    return names;
}

// The backup file a restore or verify takes for `slot`, chosen and opened.
CSlotRun::SlotFile CSlotRun::OpenSlotFile(int slot, std::string& name, CFileReader& reader)
{
    const std::vector<std::string> names = FindFiles(slot);
    if (names.empty()) {
        Log(SlotLog::NoFilesFound(slot));
        SaveLog();
        return SlotFile::None;
    }
    if (names.size() > 1) {
        std::string others;
        for (size_t i = 1; i < names.size(); ++i)
            others += (i > 1 ? ", " : "") + names[i];
        Log(Format("%s - %zu files match this slot: the first by name is taken; not taken: %s\r\n",
                   MmcPattern(slot).c_str(), names.size(), others.c_str()));
        // Remembered for SeveralFilesNote, so that the closing summary can point to the log.
        m_severalFiles = true;
    }
    name = names.front();
    std::string why;
    if (reader.Open(m_folder + "/" + name, why))
        return SlotFile::Opened;
    Log(SlotLog::UnableToOpen(name));
    SaveLog();
    return SlotFile::Unopened;
}

// Moves the slot's other backup files into a subfolder and deletes none. FindFiles returns a copy
// of the names, which is why the kept list may be changed inside the loop.
void CSlotRun::SetAsideOlderFiles(int slot, const std::string& current)
{
    const std::string replaced = m_folder + "/replaced";
    for (const std::string& name : FindFiles(slot)) {
        if (name == current)
            continue;
        std::error_code error;
        // A failure here is not tested on its own: the rename below then fails too, and its error
        // is the one logged.
        fs::create_directories(replaced, error);
        // A name already set aside earlier is kept too: the newcomer gets a number.
        std::string target = replaced + "/" + name;
        // On POSIX a rename silently replaces an existing file, so a free name is looked for
        // first: "a.mmc", then "a.mmc (2)", then "a.mmc (3)". symlink_status makes a dangling link
        // count as taken.
        for (int n = 2; fs::exists(fs::symlink_status(target, error)); ++n)
            target = replaced + "/" + Format("%s (%d)", name.c_str(), n);
        fs::rename(m_folder + "/" + name, target, error);
        // Keeps the cached list in step with the folder, or a later FindFiles would still offer
        // the moved file.
        if (!error)
            m_folderNames->erase(std::find(m_folderNames->begin(), m_folderNames->end(), name));
        if (error)
            Log(Format(" - an older backup file of this slot, %s, could not be moved to replaced/ (%s)\r\n",
                       name.c_str(), error.message().c_str()));
        else
            Log(Format(" - the older backup file of this slot, %s, was moved to replaced/%s\r\n", name.c_str(),
                       fs::path(target).filename().c_str()));
    }
}

void CSlotRun::NoteCoveredSlots(int slot, const Card::Sector& fat)
{
    // Looks at the three slots after the item's first, cut off at the last slot of the card.
    // Nothing is changed on the card or in the folder; the findings only go to the log and into
    // the closing note.
    for (int covered = slot + 1; covered <= std::min(slot + 3, kLastSlot); ++covered) {
        Card::Sector sector = fat;
        const bool sameSector = Card::FatSectorOf(covered) == Card::FatSectorOf(slot);
        // The caller's FAT sector is reused where it also holds the covered slot, and another is
        // read only past its end. If that read fails, the slot counts as having no entry, and only
        // its files are reported.
        const bool fatRead = sameSector || ReadFat(covered, sector);
        const bool hasEntry = fatRead && !SlotType{sector[Card::EntryOffsetOf(covered) + FatEntry::kType]}.Empty();
        const size_t files = FindFiles(covered).size();
        if (!hasEntry && files == 0)
            continue;
        std::string what = hasEntry ? "an entry on the card" : "";
        if (files)
            what += (hasEntry ? " and " : "") + Format("%zu backup file(s)", files);
        Log(Format("%s - covered by the item of slot %d, yet it has %s of its own: they were left alone\r\n",
                   SlotLog::SlotPrefix(covered).c_str(), slot, what.c_str()));
        m_coveredSlots = true;
    }
}

std::string CSlotRun::CoveredSlotsNote() const
{
    return m_coveredSlots ? "\r\nSome slots covered by an item of four slots have entries or backup files of "
                            "their own (see the log)."
                          : "";
}

std::string CSlotRun::SeveralFilesNote() const
{
    return m_severalFiles ? "\r\nSome slots have more than one backup file: the first by name was taken "
                            "(see the log)."
                          : "";
}

Outcome CSlotRun::Finish(int next, const std::string& summary, std::string words, bool allGood, Header stage)
{
    m_long.SetTotal(m_long.Done());          // every item is through: the bar ends full
    // The items' lines go to disk before the header is touched, so they are kept whatever happens
    // there.
    SaveLog();
    std::string why;
    // Header::Leave counts as success without any card access. Otherwise `next` is stored, and
    // `why` may bring a reason for the message.
    const bool header = stage == Header::Leave ||
                        UpdateLayoutHeader(m_session, next, stage == Header::StoreAndReadBack, &why) == Outcome::Done;
    // The items may all be good while the header is not: said, so that a
    // failed run never shows only good news.
    const std::string headerText = header ? "" : kHeaderNotStored + (why.empty() ? "" : "\r\n" + why + ".");
    if (!header) {
        Log(headerText);
        words += ", layout header not stored";
    }
    // The log has to be closed before `m_logFailed` is tested, since a failing close sets it too;
    // the path is then neither shown nor opened.
    CloseLog();
    if (!m_logFailed)
        words += " – log: " + m_logPath;
    m_session.Ui().ShowResult(words);
    m_session.Message(summary + headerText, MsgIcon::Information);
    if (!m_logFailed)
        m_session.Ui().OpenDocument(m_logPath);
    // Good items alone are not enough: a missing header or log also makes the run Failed.
    return allGood && header && !m_logFailed ? Outcome::Done : Outcome::Failed;
}

std::string CSlotRun::Failures(int failed)
{
    return failed == 0 ? "" : Format("\r\n%d Items failed: see the log.", failed);
}

long CSlotRun::EstimateBytes(int first, int last) const
{
    // Both ends count, so slots 10 to 14 make five; a range whose last slot lies before its first
    // makes zero instead of a negative size.
    const long slots = std::max(0, last - first + 1);
    return slots * (Card::kSlotSectors * m_sectorBytes + m_slotBytes);
}

Outcome SlotRunAllowed(CSession& session, int first, int last)
{
    // `last` is checked only when it is not below `first`: 5 to 4 is accepted as an empty run,
    // while a `first` outside the card is refused either way.
    if (first < 0 || first > kLastSlot || (last >= first && last > kLastSlot)) {
        session.Message(kSlotRangeMessage);
        return Outcome::Refused;
    }
    return BackupFolderUsable(session);
}

// Meant to be asked before the card is touched, since the message states that nothing was read or
// written.
Outcome BackupFolderUsable(CSession& session)
{
    std::string why;
    if (FolderWritable(session.Config().startDirectory + "/" + kBackupFolder, why))
        return Outcome::Done;
    session.Message(Format("The backup folder cannot be used: %s.\r\nNothing was read from or written to the card.",
                       why.c_str()));
    return Outcome::Failed;
}

// Reads at most `length` bytes from the start of the file. A shorter file is no error: 300 bytes
// with a `length` of 512 give true and 300 bytes, so the caller has to check the size it got.
bool ReadStart(CFileReader& reader, size_t length, std::vector<uint8_t>& bytes)
{
    // The comparison is made in 64 bits, so a very large file size is not cut down before it is
    // limited to `length`.
    bytes.assign(std::min<uint64_t>(reader.Size(), length), 0);
    std::string why;
    const int64_t got = reader.ReadAt(0, bytes.data(), bytes.size(), why);
    if (got < 0)
        return false;
    bytes.resize(size_t(got));
    return true;
}
