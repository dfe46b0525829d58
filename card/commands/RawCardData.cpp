// SPDX-License-Identifier: GPL-3.0-or-later
// "Read / Write / Compare Raw Card Data": card sectors counted from the
// card's first sector, to a file, from a file, or compared with a file.

#include "link/Session.h"
#include "app/Files.h"
#include "link/LongCommand.h"
#include "app/TextUtil.h"
#include "card/CardState.h"
#include "card/commands/CardCommands.h"

#include <algorithm>
#include <filesystem>
#include <optional>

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
Outcome AskRange(CSession& dlg, CRange& range)
{
    CRawCardDlg& raw = CardState(dlg).rawCardDlg;
    raw.OnInitDialog();
    if (!dlg.m_ui->RunModal(raw))
        return Outcome::Cancelled;
    range = {raw.PositionSectors(), raw.LengthSectors()};
    if (range.count == 0) {
        dlg.Message("You should specify a nonzero Length.");
        return Outcome::Refused;
    }
    if (range.first < 0 || range.count < 0 || range.first + range.count - 1 > Card::kMaxSector) {
        dlg.Message(Format("The range must lie within the card's first 8 GB: sectors 0 to %lld "
                           "(24-bit sector numbers).\r\nPosition %lld and length %lld sectors reach outside it.",
                           static_cast<long long>(Card::kMaxSector), static_cast<long long>(range.first),
                           static_cast<long long>(range.count)));
        return Outcome::Refused;
    }
    return ReachCard(dlg);
}

// What a raw write or compare works from: the range, and the file the card's
// sectors are taken from or compared with, read a sector at a time and only
// as far as the range goes.
struct CRawSource {
    CRange range;
    std::string path;
    CFileReader file;
};

Outcome AskRangeAndFile(CSession& dlg, const CFileQuery& query, CRawSource& source)
{
    if (const Outcome asked = AskRange(dlg, source.range); asked != Outcome::Done)
        return asked;
    const std::optional<std::string> path = dlg.ChooseOpenFile(query);
    if (!path)
        return Outcome::Cancelled;
    source.path = *path;
    std::string why;
    if (!source.file.Open(source.path, why)) {
        dlg.Message("Unable to open file.");
        return Outcome::Failed;
    }
    return Outcome::Done;
}

bool SaveFile(CSession& dlg, const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::string why;
    if (WriteWholeFile(path, {{bytes.data(), bytes.size()}}, why))
        return true;
    dlg.Message(Format("Unable to write %s: %s", path.c_str(), why.c_str()));
    return false;
}

Outcome TransferCompleted(CSession& dlg)
{
    dlg.Message("Transfer Completed.", MsgIcon::Information);
    return Outcome::Done;
}

std::string PartText(int64_t k, int64_t n)
{
    return Format("sector %lld of %lld", static_cast<long long>(k + 1), static_cast<long long>(n));
}

// What a compare found: a line for each byte that differs, the total at the
// end, in CardCompare.txt. A compare that stops early says where, so that the
// report never reads as a whole compare.
class CCompareReport {
public:
    explicit CCompareReport(const CRange& range) : m_range(range) {}

    void Add(const std::string& text) { m_text += text; }
    int64_t Mismatches() const { return m_mismatches; }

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
                m_text += Format("File ends at Offset $%06llX (Card Absolute $%06llX): the remaining %lld "
                                 "bytes of the range count as mismatches.\r\n",
                                 static_cast<unsigned long long>(offset), static_cast<unsigned long long>(address),
                                 static_cast<long long>(uncovered));
                m_mismatches += uncovered;
                return true;
            }
            if (card[b] != fromFile[size_t(b)]) {
                ++m_mismatches;
                m_text += CompareLine(address, offset, card[b], fromFile[size_t(b)]);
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

    // The report with its total written; false (told) when it could not be.
    bool Save(CSession& dlg)
    {
        if (m_mismatches > 0)
            m_text += CompareTotalLine(m_mismatches);
        return SaveFile(dlg, kReportFile, std::vector<uint8_t>(m_text.begin(), m_text.end()));
    }

private:
    const CRange& m_range;
    std::string m_text;
    int64_t m_mismatches = 0;
};

// The end of a compare that went through its range.
Outcome Compared(CSession& dlg, CCompareReport& report)
{
    if (!report.Save(dlg))
        return Outcome::Failed;
    const std::string reportPath = std::filesystem::absolute(kReportFile).string();
    const int64_t mismatches = report.Mismatches();
    if (mismatches == 0) {
        dlg.m_ui->ShowResult("no mismatch");
        dlg.Message("No Mismatch.", MsgIcon::Information);
        return Outcome::Done;
    }
    // Differences found are the answer asked for, not a fault; the outcome
    // stays "failed" so that scripts see them, as with cmp.
    dlg.m_ui->ShowResult(Format("%lld mismatch%s – report: %s", static_cast<long long>(mismatches),
                                mismatches == 1 ? "" : "es", reportPath.c_str()));
    dlg.m_ui->OpenDocument(reportPath);
    return Outcome::Failed;
}
}  // namespace

Outcome ReadRawCardData(CSession& dlg)
{
    CRange range;
    if (const Outcome asked = AskRange(dlg, range); asked != Outcome::Done)
        return asked;
    const std::optional<std::string> path = dlg.ChooseSaveFile(kSaveRawQuery);
    if (!path)
        return Outcome::Cancelled;

    std::vector<uint8_t> file;
    CLongCommand run(dlg, "Read Raw Card Data", range.count * kSectorReadLineBytes);
    for (int64_t k = 0; k < range.count; ++k) {
        if (run.Cancelled()) {
            dlg.Message(Format("Cancelled after %lld sectors: nothing was saved.", static_cast<long long>(k)),
                        MsgIcon::Information);
            return Outcome::Cancelled;
        }
        run.Part(PartText(k, range.count));
        Card::Sector sector;
        if (!ReadCardSector(dlg, range.first + k, sector.data())) {
            // A file holding part of the range would look like all of it: it
            // is not written (a file of that name stays as it was).
            dlg.Message(Format("Error reading SD/MMC. File Closed.\r\nCard sector %lld (%lld of %lld) could not be "
                               "read: %s was not written.",
                               static_cast<long long>(range.first + k), static_cast<long long>(k + 1),
                               static_cast<long long>(range.count), path->c_str()));
            return Outcome::Failed;
        }
        file.insert(file.end(), sector.begin(), sector.end());
        run.Advance(kSectorReadLineBytes);
    }
    return SaveFile(dlg, *path, file) ? TransferCompleted(dlg) : Outcome::Failed;
}

Outcome WriteRawCardData(CSession& dlg)
{
    CRawSource source;
    if (const Outcome asked = AskRangeAndFile(dlg, kOpenRawQuery, source); asked != Outcome::Done)
        return asked;
    const CRange& range = source.range;
    CFileReader& file = source.file;
    const bool verify = CardState(dlg).rawCardDlg.m_verifyWrites != 0;

    const int64_t fileSectors = int64_t((file.Size() + Card::kSectorSize - 1) / Card::kSectorSize);
    const int64_t toWrite = std::min(range.count, fileSectors);
    if (!ConfirmRawWrite(dlg, range.first, toWrite))
        return Outcome::Cancelled;
    CLongCommand run(dlg, "Write Raw Card Data",
                     toWrite * (kSectorWriteLineBytes + (verify ? kSectorReadLineBytes : 0)));
    int64_t written = 0;
    for (int64_t k = 0; k < range.count; ++k) {
        const uint64_t at = uint64_t(k) * Card::kSectorSize;
        if (at >= file.Size()) {
            dlg.Message(Format("End of file reached after sending %.1f KBytes.", written * 0.5),
                        MsgIcon::Information);
            break;
        }
        if (run.Cancelled()) {
            dlg.Message(Format("Cancelled after %lld sectors of %lld.", static_cast<long long>(written),
                               static_cast<long long>(toWrite)),
                        MsgIcon::Information);
            return Outcome::Cancelled;
        }
        run.Part(PartText(k, toWrite));
        // A short last block is padded with zeros, never with older bytes.
        Card::Sector sector{};
        std::string why;
        if (file.ReadAt(at, sector.data(), sector.size(), why) < 0) {
            dlg.Message(Format("Unable to read %s: %s. %lld sectors were written.", source.path.c_str(), why.c_str(),
                               static_cast<long long>(written)));
            return Outcome::Failed;
        }
        const int64_t cardSector = range.first + k;
        if (!WriteCardSector(dlg, cardSector, sector.data())) {
            dlg.Message("Error Writing to SD/MMC.");
            return Outcome::Failed;
        }
        run.Advance(kSectorWriteLineBytes);
        if (verify) {
            const SectorReadBack back =
                CheckWrittenSector(dlg, cardSector, sector.data(), ItemDeadline(dlg, 1, kSectorReadLineBytes));
            if (back != SectorReadBack::Same) {
                dlg.Message(Format("Error Writing to SD/MMC: %s.\r\n%lld sectors of %lld were written and read "
                                   "back the same.",
                                   ReadBackText(back, cardSector).c_str(), static_cast<long long>(written),
                                   static_cast<long long>(toWrite)));
                return Outcome::Failed;
            }
            run.Advance(kSectorReadLineBytes);
        }
        ++written;
    }
    return TransferCompleted(dlg);
}

Outcome CompareRawCardData(CSession& dlg)
{
    CRawSource source;
    if (const Outcome asked = AskRangeAndFile(dlg, kCompareRawQuery, source); asked != Outcome::Done)
        return asked;
    const CRange& range = source.range;
    const int64_t fileSize = int64_t(source.file.Size());
    CCompareReport report(range);
    CLongCommand run(dlg, "Compare Raw Card Data", range.count * kSectorReadLineBytes);
    for (int64_t k = 0; k < range.count; ++k) {
        if (run.Cancelled()) {
            report.Add(Format("\r\nCancelled by the user after %lld sectors of %lld.\r\n",
                              static_cast<long long>(k), static_cast<long long>(range.count)));
            report.Save(dlg);
            dlg.Message(Format("Cancelled after %lld sectors.", static_cast<long long>(k)), MsgIcon::Information);
            return Outcome::Cancelled;
        }
        run.Part(PartText(k, range.count));
        Card::Sector card;
        if (!ReadCardSector(dlg, range.first + k, card.data())) {
            report.Add(Format("\r\nCompare stopped: card sector %lld could not be read; %s.\r\n",
                              static_cast<long long>(range.first + k), report.NotCompared(k).c_str()));
            const bool saved = report.Save(dlg);
            dlg.Message("Error reading SD/MMC. File Closed.");
            if (report.Mismatches() > 0 && saved)
                dlg.m_ui->OpenDocument(std::filesystem::absolute(kReportFile).string());
            return Outcome::Failed;
        }
        run.Advance(kSectorReadLineBytes);
        const int64_t sectorAt = k * Card::kSectorSize;
        Card::Sector fromFile{};
        std::string why;
        if (sectorAt < fileSize && source.file.ReadAt(uint64_t(sectorAt), fromFile.data(), fromFile.size(), why) < 0) {
            report.Add(Format("\r\nCompare stopped: %s; %s.\r\n", why.c_str(), report.NotCompared(k).c_str()));
            report.Save(dlg);
            dlg.Message(Format("Unable to read %s: %s.", source.path.c_str(), why.c_str()));
            return Outcome::Failed;
        }
        if (report.CompareSector(k, card, fromFile, fileSize))
            break;                           // the rest of the range is counted already
    }
    return Compared(dlg, report);
}
