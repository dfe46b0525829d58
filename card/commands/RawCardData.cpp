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

// The dialog, the log-in and the range. Nothing goes to the board for a range
// the 24-bit sector numbers cannot reach.
std::optional<CRange> AskRange(CSession& dlg, Outcome& outcome)
{
    CRawCardDlg& raw = CardState(dlg).rawCardDlg;
    raw.OnInitDialog();
    if (!dlg.m_ui->RunModal(raw)) {
        outcome = Outcome::Cancelled;
        return std::nullopt;
    }
    CRange range{raw.PositionSectors(), raw.LengthSectors()};
    outcome = Outcome::Refused;
    if (range.count == 0) {
        dlg.Message("You should specify a nonzero Length.");
        return std::nullopt;
    }
    if (range.first < 0 || range.count < 0 || range.first + range.count - 1 > Card::kMaxSector) {
        dlg.Message(Format("The range must lie within the card's first 8 GB: sectors 0 to %lld "
                           "(24-bit sector numbers).\r\nPosition %lld and length %lld sectors reach outside it.",
                           static_cast<long long>(Card::kMaxSector), static_cast<long long>(range.first),
                           static_cast<long long>(range.count)));
        return std::nullopt;
    }
    if (!CardReachable(dlg)) {
        outcome = Outcome::Failed;
        return std::nullopt;
    }
    return range;
}

bool SaveFile(CSession& dlg, const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::string why;
    if (WriteWholeFile(path, {{bytes.data(), bytes.size()}}, why))
        return true;
    dlg.Message(Format("Unable to write %s: %s", path.c_str(), why.c_str()));
    return false;
}

std::string PartText(int64_t k, int64_t n)
{
    return Format("sector %lld of %lld", static_cast<long long>(k + 1), static_cast<long long>(n));
}
}  // namespace

Outcome ReadRawCardData(CSession& dlg)
{
    Outcome outcome;
    const std::optional<CRange> range = AskRange(dlg, outcome);
    if (!range)
        return outcome;
    const std::optional<std::string> path = dlg.ChooseSaveFile(kSaveRawQuery);
    if (!path)
        return Outcome::Cancelled;

    std::vector<uint8_t> file;
    CLongCommand run(dlg, "Read Raw Card Data", range->count * kSectorReadLineBytes);
    for (int64_t k = 0; k < range->count; ++k) {
        if (run.Cancelled()) {
            dlg.Message(Format("Cancelled after %lld sectors: nothing was saved.", static_cast<long long>(k)),
                        MsgIcon::Information);
            return Outcome::Cancelled;
        }
        run.Part(PartText(k, range->count));
        Card::Sector sector;
        if (!ReadCardSector(dlg, range->first + k, sector.data())) {
            // A file holding part of the range would look like all of it: it
            // is not written (a file of that name stays as it was).
            dlg.Message(Format("Error reading SD/MMC. File Closed.\r\nCard sector %lld (%lld of %lld) could not be "
                               "read: %s was not written.",
                               static_cast<long long>(range->first + k), static_cast<long long>(k + 1),
                               static_cast<long long>(range->count), path->c_str()));
            return Outcome::Failed;
        }
        file.insert(file.end(), sector.begin(), sector.end());
        run.Advance(kSectorReadLineBytes);
    }
    if (!SaveFile(dlg, *path, file))
        return Outcome::Failed;
    dlg.Message("Transfer Completed.", MsgIcon::Information);
    return Outcome::Done;
}

Outcome WriteRawCardData(CSession& dlg)
{
    Outcome outcome;
    const std::optional<CRange> range = AskRange(dlg, outcome);
    if (!range)
        return outcome;
    const std::optional<std::string> path = dlg.ChooseOpenFile(kOpenRawQuery);
    if (!path)
        return Outcome::Cancelled;
    // Read a sector at a time, and only as far as the range goes.
    CFileReader file;
    std::string why;
    if (!file.Open(*path, why)) {
        dlg.Message("Unable to open file.");
        return Outcome::Failed;
    }
    const bool verify = CardState(dlg).rawCardDlg.m_verifyWrites != 0;

    const int64_t fileSectors = int64_t((file.Size() + Card::kSectorSize - 1) / Card::kSectorSize);
    const int64_t toWrite = std::min(range->count, fileSectors);
    if (!ConfirmRawWrite(dlg, range->first, toWrite))
        return Outcome::Cancelled;
    CLongCommand run(dlg, "Write Raw Card Data",
                     toWrite * (kSectorWriteLineBytes + (verify ? kSectorReadLineBytes : 0)));
    int64_t written = 0;
    for (int64_t k = 0; k < range->count; ++k) {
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
        if (file.ReadAt(at, sector.data(), sector.size(), why) < 0) {
            dlg.Message(Format("Unable to read %s: %s. %lld sectors were written.", path->c_str(), why.c_str(),
                               static_cast<long long>(written)));
            return Outcome::Failed;
        }
        const int64_t cardSector = range->first + k;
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
    dlg.Message("Transfer Completed.", MsgIcon::Information);
    return Outcome::Done;
}

Outcome CompareRawCardData(CSession& dlg)
{
    Outcome outcome;
    const std::optional<CRange> range = AskRange(dlg, outcome);
    if (!range)
        return outcome;
    const std::optional<std::string> path = dlg.ChooseOpenFile(kCompareRawQuery);
    if (!path)
        return Outcome::Cancelled;
    // Read a sector at a time, and only as far as the range goes.
    CFileReader file;
    std::string why;
    if (!file.Open(*path, why)) {
        dlg.Message("Unable to open file.");
        return Outcome::Failed;
    }
    const int64_t fileSize = int64_t(file.Size());

    std::string report;
    int64_t mismatches = 0;
    bool endTold = false;
    auto saveReport = [&] {
        if (mismatches > 0)
            report += CompareTotalLine(mismatches);
        return SaveFile(dlg, kReportFile, std::vector<uint8_t>(report.begin(), report.end()));
    };

    CLongCommand run(dlg, "Compare Raw Card Data", range->count * kSectorReadLineBytes);
    for (int64_t k = 0; k < range->count; ++k) {
        if (run.Cancelled()) {
            report += Format("\r\nCancelled by the user after %lld sectors of %lld.\r\n", static_cast<long long>(k),
                             static_cast<long long>(range->count));
            saveReport();
            dlg.Message(Format("Cancelled after %lld sectors.", static_cast<long long>(k)), MsgIcon::Information);
            return Outcome::Cancelled;
        }
        run.Part(PartText(k, range->count));
        Card::Sector card;
        if (!ReadCardSector(dlg, range->first + k, card.data())) {
            // The report says where it ends, so that it never reads as a whole compare.
            report += Format("\r\nCompare stopped: card sector %lld could not be read; sectors %lld to %lld were "
                             "not compared.\r\n",
                             static_cast<long long>(range->first + k), static_cast<long long>(range->first + k),
                             static_cast<long long>(range->first + range->count - 1));
            const bool saved = saveReport();
            dlg.Message("Error reading SD/MMC. File Closed.");
            if (mismatches > 0 && saved)
                dlg.m_ui->OpenDocument(std::filesystem::absolute(kReportFile).string());
            return Outcome::Failed;
        }
        run.Advance(kSectorReadLineBytes);
        const int64_t sectorAt = k * Card::kSectorSize;
        Card::Sector fromFile{};
        if (sectorAt < fileSize && file.ReadAt(uint64_t(sectorAt), fromFile.data(), fromFile.size(), why) < 0) {
            report += Format("\r\nCompare stopped: %s; sectors %lld to %lld were not compared.\r\n", why.c_str(),
                             static_cast<long long>(range->first + k),
                             static_cast<long long>(range->first + range->count - 1));
            saveReport();
            dlg.Message(Format("Unable to read %s: %s.", path->c_str(), why.c_str()));
            return Outcome::Failed;
        }
        for (int b = 0; b < Card::kSectorSize; ++b) {
            const int64_t offset = sectorAt + b;
            const int64_t address = (range->first + k) * Card::kSectorSize + b;
            if (offset >= fileSize) {
                // Bytes the file does not cover are mismatches, told once.
                const int64_t uncovered = range->count * Card::kSectorSize - offset;
                report += Format("File ends at Offset $%06llX (Card Absolute $%06llX): the remaining %lld "
                                 "bytes of the range count as mismatches.\r\n",
                                 static_cast<unsigned long long>(offset), static_cast<unsigned long long>(address),
                                 static_cast<long long>(uncovered));
                mismatches += uncovered;
                endTold = true;
                break;
            }
            const uint8_t fileByte = fromFile[size_t(b)];
            if (card[b] != fileByte) {
                ++mismatches;
                report += CompareLine(address, offset, card[b], fileByte);
            }
        }
        if (endTold)
            break;                           // the rest of the range is counted already
    }
    if (!saveReport())
        return Outcome::Failed;
    const std::string reportPath = std::filesystem::absolute(kReportFile).string();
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
