// SPDX-License-Identifier: GPL-3.0-or-later
// "Read / Write / Compare Raw Card Data": card sectors counted from the
// card's first sector, to a file, from a file, or compared with a file.

#include "link/Session.h"
#include "base/Files.h"
#include "link/LongCommand.h"
#include "base/TextUtil.h"
#include "card/CardState.h"
#include "card/commands/CardHandlers.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

namespace {
constexpr const char* kReportFile = "CardCompare.txt";

const CFileQuery kSaveRawQuery = {
    "Save Raw Card Content", {{"BIN *.bin", "*.bin"}, {"All files *.*", "*.*"}}, "zx-data", "bin", false};
const CFileQuery kOpenRawQuery = {
    "Open RawData File", {{"BIN *.bin", "*.bin"}, {"All files *.*", "*.*"}}, "zx-data", "bin", true};
const CFileQuery kCompareRawQuery = {
    "Open RawData File", {{"Binary *.bin", "*.bin"}, {"ROM *.rom", "*.rom"}}, "zx-data", "bin", true};

struct CRange {
    int64_t first = 0;                       // s
    int64_t count = 0;                       // n
};

// The dialog, the range and the card reached. Nothing goes to the board for
// a range the 24-bit sector numbers cannot reach.
Outcome AskRange(CSession& session, CRange& range)
{
    CRawCardDlg& raw = CardState(session).rawCardDlg;
    raw.OnInitDialog();
    if (!session.Ui().RunModal(raw))
        return Outcome::Cancelled;
    range = {raw.PositionSectors(), raw.LengthSectors()};
    if (range.count == 0) {
        session.Message("You should specify a nonzero Length.");
        return Outcome::Refused;
    }
    if (range.first < 0 || range.count < 0 || range.first + range.count - 1 > Card::kMaxSector) {
        session.Message(Format("The range must lie within the card's first 8 GB: sectors 0 to %lld "
                           "(24-bit sector numbers).\r\nPosition %lld and length %lld sectors reach outside it.",
                           static_cast<long long>(Card::kMaxSector), static_cast<long long>(range.first),
                           static_cast<long long>(range.count)));
        return Outcome::Refused;
    }
    return ReachCard(session);
}

// What a raw write or compare works from: the range, and the file the card's
// sectors are taken from or compared with, read a sector at a time and only
// as far as the range goes.
struct CRawSource {
    CRange range;
    std::string path;
    CFileReader file;
};

Outcome AskRangeAndFile(CSession& session, const CFileQuery& query, CRawSource& source)
{
    if (const Outcome asked = AskRange(session, source.range); asked != Outcome::Done)
        return asked;
    const std::optional<std::string> path = session.ChooseOpenFile(query);
    if (!path)
        return Outcome::Cancelled;
    source.path = *path;
    std::string why;
    if (!source.file.Open(source.path, why)) {
        session.Message("Unable to open file.");
        return Outcome::Failed;
    }
    return Outcome::Done;
}

Outcome TransferCompleted(CSession& session)
{
    session.Message("Transfer Completed.", MsgIcon::Information);
    return Outcome::Done;
}

std::string PartText(int64_t k, int64_t n)
{
    return Format("sector %lld of %lld", static_cast<long long>(k + 1), static_cast<long long>(n));
}

std::string SectorsText(int64_t first, int64_t count)
{
    return count == 1 ? Format("sector %lld", static_cast<long long>(first))
                      : Format("sectors %lld to %lld", static_cast<long long>(first),
                               static_cast<long long>(first + count - 1));
}

// What a compare found: a line for each byte that differs, the total at the
// end, in CardCompare.txt. The lines go to the file as they are found (a
// range where every byte differs makes a report some eighty times its
// size), and the file takes the place of the last report only when it is
// complete. A compare that stops early says where, so that the report never
// reads as a whole compare.
class CCompareReport {
public:
    explicit CCompareReport(const CRange& range) : m_range(range) {}

    // The report begun; false (told) when no report can be written.
    bool Open(CSession& session)
    {
        if (m_file.Open(std::filesystem::absolute(kReportFile).string(), m_why))
            return true;
        Tell(session);
        return false;
    }

    void Add(const std::string& text)
    {
        if (m_written)
            m_written = m_file.Write(text, m_why);
    }
    int64_t Mismatches() const { return m_mismatches; }
    // False once a line could not be written: the compare stops there.
    bool Written() const { return m_written; }
    // "Unable to write CardCompare.txt: ..." for a report that failed.
    void Tell(CSession& session) const
    {
        session.Message(Format("Unable to write %s: %s", kReportFile, m_why.c_str()));
    }

    // Sector k of the range, from the card and from the file at `sectorAt`
    // (fileSize bytes long). Bytes the file does not cover are mismatches,
    // told once: true then, and the rest of the range is counted already.
    bool CompareSector(int64_t k, const Card::Sector& card, const Card::Sector& fromFile, int64_t fileSize)
    {
        const int64_t sectorAt = k * Card::kSectorSize;
        for (int b = 0; b < Card::kSectorSize; ++b) {
            const int64_t offset = sectorAt + b;
            const int64_t address = (m_range.first + k) * Card::kSectorSize + b;
            if (offset >= fileSize) {
                const int64_t uncovered = m_range.count * Card::kSectorSize - offset;
                Add(Format("File ends at Offset $%06llX (Card Absolute $%06llX): the remaining %lld "
                           "bytes of the range count as mismatches.\r\n",
                           static_cast<unsigned long long>(offset), static_cast<unsigned long long>(address),
                           static_cast<long long>(uncovered)));
                m_mismatches += uncovered;
                return true;
            }
            if (card[b] != fromFile[size_t(b)]) {
                ++m_mismatches;
                Add(CompareLine(address, offset, card[b], fromFile[size_t(b)]));
            }
        }
        return false;
    }

    // "sectors 3 to 5 were not compared": from sector k of the range to its end.
    std::string NotCompared(int64_t k) const
    {
        return Format("sectors %lld to %lld were not compared", static_cast<long long>(m_range.first + k),
                      static_cast<long long>(m_range.first + m_range.count - 1));
    }

    // The report with its total put in place; false (told) when it could not be.
    bool Save(CSession& session)
    {
        if (m_mismatches > 0)
            Add(CompareTotalLine(m_mismatches));
        if (m_written && m_file.Commit(m_why))
            return true;
        m_written = false;
        Tell(session);
        return false;
    }

private:
    const CRange& m_range;
    CFileWriter m_file;
    std::string m_why;
    bool m_written = true;
    int64_t m_mismatches = 0;
};

// The end of a compare that went through its range.
Outcome Compared(CSession& session, CCompareReport& report)
{
    if (!report.Save(session))
        return Outcome::Failed;
    const std::string reportPath = std::filesystem::absolute(kReportFile).string();
    const int64_t mismatches = report.Mismatches();
    if (mismatches == 0) {
        session.Ui().ShowResult("no mismatch");
        session.Message("No Mismatch.", MsgIcon::Information);
        return Outcome::Done;
    }
    // Differences found are the answer asked for, not a fault; the outcome
    // stays "failed" so that scripts see them, as with cmp, and the count is
    // said where a script reads why it failed.
    session.Ui().ShowResult(Format("%lld mismatch%s – report: %s", static_cast<long long>(mismatches),
                                mismatches == 1 ? "" : "es", reportPath.c_str()));
    session.Ui().OpenDocument(reportPath);
    return Outcome::Failed;
}

// An image or device ends where it ends: a write that would run past it is
// refused before its first sector, not found out halfway. A last sector that
// the image holds only in part is never written. Empty when the write fits
// (always through the board, whose card says its size to no one).
std::string PastTheCardEnd(CSession& session, int64_t first, int64_t count)
{
    const CCardFile* file = CardState(session).m_file.get();
    if (!file || count <= 0)
        return "";
    const int64_t sectors = int64_t(file->Size() / Card::kSectorSize);
    if (first + count <= sectors)
        return "";
    const std::string end = sectors == 0 ? std::string("holds no whole sector")
                                         : Format("ends with sector %lld", static_cast<long long>(sectors - 1));
    return Format("The %s %s: writing %lld sectors from sector %lld would reach sector %lld, past its end.\r\n"
                  "Nothing was written.",
                  CardFileName(*file).c_str(), end.c_str(), static_cast<long long>(count),
                  static_cast<long long>(first), static_cast<long long>(first + count - 1));
}

// An image or device takes the sectors of a raw write into the page cache;
// they are on the card only once flushed. They are flushed a group at a
// time, each flush's result checked, and a read-back reads the group from
// the medium after its flush. The board stores each sector before it
// answers: its groups are of one sector, read back at once as before.
constexpr int64_t kFlushSectors = 2048;      // 1 MB: few flushes, and a group small enough to keep

// The sectors of one raw write: each written, then its group flushed and,
// with the read-back, compared. The count it says is of the sectors known to
// be on the card: flushed, and read back the same where asked.
class CRawWrite {
public:
    CRawWrite(CSession& session, CLongCommand& run, int64_t first, int64_t total, bool verify)
        : m_session(session), m_run(run), m_first(first), m_total(total), m_verify(verify),
          m_groupSize(CardState(session).ThroughBoard() ? 1 : kFlushSectors)
    {
    }

    // Sector k of the range written; false (its own message shown) when the
    // card refused it. A full group is then finished: empty, or why it failed.
    bool Write(int64_t k, const Card::Sector& sector, std::string& failure)
    {
        m_lastWrite = WriteCardSector(m_session, m_first + k, sector.data());
        if (!m_lastWrite.ok())
            return false;
        m_run.Advance(kSectorWriteLineBytes);
        m_group.push_back(sector);
        if (int64_t(m_group.size()) == m_groupSize)
            failure = Finish();
        return true;
    }

    // The sectors written since the last group flushed and, where asked, read
    // back. Empty when they are on the card; else the message that says
    // which sectors are not, and how many of the range are.
    std::string Finish()
    {
        const int64_t count = int64_t(m_group.size());
        const int64_t groupFirst = m_first + m_stored;
        if (count == 0)
            return "";
        const CSectorResult flushed = FlushCardSectors(m_session, groupFirst, count);
        if (!flushed.ok()) {
            m_group.clear();
            return Format("Error Writing to SD/MMC: the image or device failed to store card %s (I/O error at "
                          "the flush).\r\n%lld sectors of %lld were written.",
                          SectorsText(groupFirst, count).c_str(), static_cast<long long>(m_stored),
                          static_cast<long long>(m_total));
        }
        for (int64_t i = 0; i < count; ++i) {
            if (!m_verify) {
                ++m_stored;
                continue;
            }
            const int64_t cardSector = groupFirst + i;
            const SectorReadBack back = CheckWrittenSector(m_session, cardSector, m_group[size_t(i)].data(),
                                                           ItemDeadline(m_session, 1, kSectorReadLineBytes));
            if (back != SectorReadBack::Same) {
                m_group.clear();
                return Format("Error Writing to SD/MMC: %s.\r\n%lld sectors of %lld were written and read back "
                              "the same.",
                              ReadBackText(back, cardSector).c_str(), static_cast<long long>(m_stored),
                              static_cast<long long>(m_total));
            }
            m_run.Advance(kSectorReadLineBytes);
            ++m_stored;
        }
        m_group.clear();
        return "";
    }

    // The last sector write's result: why the write stopped.
    const CSectorResult& LastWrite() const { return m_lastWrite; }

private:
    CSession& m_session;
    CLongCommand& m_run;
    const int64_t m_first;
    const int64_t m_total;
    const bool m_verify;
    const int64_t m_groupSize;
    std::vector<Card::Sector> m_group;
    int64_t m_stored = 0;
    CSectorResult m_lastWrite;
};
}  // namespace

Outcome ReadRawCardData(CSession& session)
{
    CRange range;
    if (const Outcome asked = AskRange(session, range); asked != Outcome::Done)
        return asked;
    const std::optional<std::string> path = session.ChooseSaveFile(kSaveRawQuery);
    if (!path)
        return Outcome::Cancelled;
    // Written through, the card would be cut to the range just read.
    if (const std::string refusal = CardInUseRefusal(session, *path); !refusal.empty()) {
        session.Message(refusal);
        return Outcome::Refused;
    }

    // The sectors go to the part file as they come; the file takes its name
    // only once the whole range is on disk. A file holding part of the range
    // would look like all of it: on any failure the part file goes and a
    // file of that name stays as it was.
    CFileWriter file;
    std::string why;
    if (!file.Open(*path, why)) {
        session.Message(Format("Unable to write %s: %s", path->c_str(), why.c_str()));
        return Outcome::Failed;
    }
    CLongCommand run(session, "Read Raw Card Data", range.count * kSectorReadLineBytes);
    for (int64_t k = 0; k < range.count; ++k) {
        if (run.Cancelled()) {
            session.Message(Format("Cancelled after %lld sectors: nothing was saved.", static_cast<long long>(k)),
                        MsgIcon::Information);
            return Outcome::Cancelled;
        }
        run.Part(PartText(k, range.count));
        Card::Sector sector;
        if (const CSectorResult read = ReadCardSector(session, range.first + k, sector.data()); !read.ok()) {
            session.Message(Format("Error reading SD/MMC. File Closed.\r\nCard sector %lld (%lld of %lld) could not be "
                               "read: %s was not written.",
                               static_cast<long long>(range.first + k), static_cast<long long>(k + 1),
                               static_cast<long long>(range.count), path->c_str()) +
                        BoardGoneLine(session, read));
            return Outcome::Failed;
        }
        if (!file.Write(sector.data(), sector.size(), why)) {
            session.Message(Format("Unable to write %s: %s\r\nNothing was saved (%lld sectors of %lld had been read).",
                               path->c_str(), why.c_str(), static_cast<long long>(k + 1),
                               static_cast<long long>(range.count)));
            return Outcome::Failed;
        }
        run.Advance(kSectorReadLineBytes);
    }
    if (!file.Commit(why)) {
        session.Message(Format("Unable to write %s: %s", path->c_str(), why.c_str()));
        return Outcome::Failed;
    }
    session.ResultSaved(*path, uint64_t(range.count) * Card::kSectorSize);
    return TransferCompleted(session);
}

Outcome WriteRawCardData(CSession& session)
{
    CRawSource source;
    if (const Outcome asked = AskRangeAndFile(session, kOpenRawQuery, source); asked != Outcome::Done)
        return asked;
    const CRange& range = source.range;
    CFileReader& file = source.file;
    const bool verify = CardState(session).rawCardDlg.m_verifyWrites != 0;

    const int64_t fileSectors = int64_t((file.Size() + Card::kSectorSize - 1) / Card::kSectorSize);
    const int64_t toWrite = std::min(range.count, fileSectors);
    if (const std::string refusal = PastTheCardEnd(session, range.first, toWrite); !refusal.empty()) {
        session.Message(refusal);
        return Outcome::Refused;
    }
    if (!ConfirmRawWrite(session, range.first, toWrite))
        return Outcome::Cancelled;
    CLongCommand run(session, "Write Raw Card Data",
                     toWrite * (kSectorWriteLineBytes + (verify ? kSectorReadLineBytes : 0)));
    CRawWrite write(session, run, range.first, toWrite, verify);
    // Whatever ends the write early, what was written before is flushed and
    // checked first, so that the count said is the count on the card.
    const auto stopped = [&](const std::string& message, MsgIcon icon, Outcome outcome) {
        const std::string unstored = write.Finish();
        session.Message(unstored.empty() ? message : unstored, unstored.empty() ? icon : MsgIcon::Warning);
        return unstored.empty() ? outcome : Outcome::Failed;
    };
    for (int64_t k = 0; k < toWrite; ++k) {
        if (run.Cancelled())
            return stopped(Format("Cancelled after %lld sectors of %lld.", static_cast<long long>(k),
                                  static_cast<long long>(toWrite)),
                           MsgIcon::Information, Outcome::Cancelled);
        run.Part(PartText(k, toWrite));
        // A short last block is padded with zeros, never with older bytes.
        Card::Sector sector{};
        std::string why;
        if (file.ReadAt(uint64_t(k) * Card::kSectorSize, sector.data(), sector.size(), why) < 0)
            return stopped(Format("Unable to read %s: %s. %lld sectors were written.", source.path.c_str(),
                                  why.c_str(), static_cast<long long>(k)),
                           MsgIcon::Warning, Outcome::Failed);
        std::string unstored;
        if (!write.Write(k, sector, unstored))
            return stopped(Format("Error Writing to SD/MMC.\r\nCard sector %lld could not be written: %lld sectors "
                                  "of %lld were written.",
                                  static_cast<long long>(range.first + k), static_cast<long long>(k),
                                  static_cast<long long>(toWrite)) +
                               BoardGoneLine(session, write.LastWrite()),
                           MsgIcon::Warning, Outcome::Failed);
        if (!unstored.empty()) {
            session.Message(unstored);
            return Outcome::Failed;
        }
    }
    if (const std::string unstored = write.Finish(); !unstored.empty()) {
        session.Message(unstored);
        return Outcome::Failed;
    }
    if (toWrite < range.count)
        session.Message(Format("End of file reached after sending %.1f KBytes.", toWrite * 0.5), MsgIcon::Information);
    return TransferCompleted(session);
}

Outcome CompareRawCardData(CSession& session)
{
    CRawSource source;
    if (const Outcome asked = AskRangeAndFile(session, kCompareRawQuery, source); asked != Outcome::Done)
        return asked;
    const CRange& range = source.range;
    const int64_t fileSize = int64_t(source.file.Size());
    CCompareReport report(range);
    if (!report.Open(session))
        return Outcome::Failed;
    CLongCommand run(session, "Compare Raw Card Data", range.count * kSectorReadLineBytes);
    for (int64_t k = 0; k < range.count; ++k) {
        if (run.Cancelled()) {
            report.Add(Format("\r\nCancelled by the user after %lld sectors of %lld.\r\n",
                              static_cast<long long>(k), static_cast<long long>(range.count)));
            report.Save(session);
            session.Message(Format("Cancelled after %lld sectors.", static_cast<long long>(k)), MsgIcon::Information);
            return Outcome::Cancelled;
        }
        run.Part(PartText(k, range.count));
        Card::Sector card;
        if (const CSectorResult read = ReadCardSector(session, range.first + k, card.data()); !read.ok()) {
            report.Add(Format("\r\nCompare stopped: card sector %lld could not be read; %s.\r\n",
                              static_cast<long long>(range.first + k), report.NotCompared(k).c_str()));
            const bool saved = report.Save(session);
            session.Message("Error reading SD/MMC. File Closed." + BoardGoneLine(session, read));
            if (report.Mismatches() > 0 && saved)
                session.Ui().OpenDocument(std::filesystem::absolute(kReportFile).string());
            return Outcome::Failed;
        }
        run.Advance(kSectorReadLineBytes);
        const int64_t sectorAt = k * Card::kSectorSize;
        Card::Sector fromFile{};
        std::string why;
        if (sectorAt < fileSize && source.file.ReadAt(uint64_t(sectorAt), fromFile.data(), fromFile.size(), why) < 0) {
            report.Add(Format("\r\nCompare stopped: %s; %s.\r\n", why.c_str(), report.NotCompared(k).c_str()));
            report.Save(session);
            session.Message(Format("Unable to read %s: %s.", source.path.c_str(), why.c_str()));
            return Outcome::Failed;
        }
        const bool restCounted = report.CompareSector(k, card, fromFile, fileSize);
        if (!report.Written()) {
            report.Tell(session);                // the part file is gone; the last report stays
            return Outcome::Failed;
        }
        if (restCounted)
            break;
    }
    return Compared(session, report);
}
