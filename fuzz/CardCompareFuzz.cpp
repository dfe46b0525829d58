// SPDX-License-Identifier: GPL-3.0-or-later
// "Compare Raw Card Data" on files shorter than, longer than and as long as
// the range, with a board whose card answers everything. The outcome and
// "CardCompare.txt" are held to a count made here: every differing byte and
// every byte of the range the file does not cover is a mismatch.
//
// Input: three choice bytes, then the file.
//   byte 0: the position in KB (0..15; two sectors a KB).
//   byte 1: bits 0-2 the length in KB less one; bits 3-4 what runs first:
//           nothing (0 or 3), "Write Raw Card Data" with the same file (1),
//           or "Read Raw Card Data" into the file that is then compared (2); bit 5 the card
//           holds the file's bytes (else a pattern); bit 6 one of them is
//           changed.
//   byte 2: the pattern's seed and the changed byte's place.

#include "support/FuzzSupport.h"
#include "support/MemoryCard.h"

#include "app/CompanionDlg.h"
#include "base/Files.h"
#include "card/CardState.h"
#include "card/commands/CardHandlers.h"
#include "card/dialogs/RawCardDlg.h"

#include <filesystem>

namespace {

constexpr const char* kReport = "CardCompare.txt";

void AskRange(CFuzzSession& session, int positionKb, int lengthKb)
{
    CRawCardDlg& raw = CardState(*session.dlg).rawCardDlg;
    raw.m_positionText = std::to_string(positionKb);
    raw.m_positionUnit = CRawCardDlg::kKb;
    raw.m_lengthText = std::to_string(lengthKb);
    raw.m_lengthUnit = CRawCardDlg::kKb;
}

std::vector<uint8_t> ReadBack(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadWholeFile(path, bytes, why))
        bytes.clear();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const int positionKb = data[0] & 0x0F;
    const int lengthKb = (data[1] & 0x07) + 1;
    const int first = data[1] >> 3 & 0x03;
    const bool cardHoldsFile = data[1] & 0x20, changeOne = data[1] & 0x40;
    const uint8_t seed = data[2];
    const int64_t firstSector = int64_t(positionKb) * 2;
    const int64_t count = int64_t(lengthKb) * 2;
    const size_t rangeBytes = size_t(count) * Card::kSectorSize;
    std::vector<uint8_t> file(data + 3, data + size);
    const std::string path = WriteScratchFile("raw.bin", file.data(), file.size());

    CMemoryCard card;
    card.SetFiller([seed, file, cardHoldsFile, firstSector](int64_t sector, uint8_t* bytes) {
        for (int i = 0; i < Card::kSectorSize; ++i) {
            const size_t at = size_t(sector - firstSector) * Card::kSectorSize + i;
            bytes[i] = cardHoldsFile && sector >= firstSector && at < file.size()
                           ? file[at]
                           : static_cast<uint8_t>(sector * 3 + i + seed);
        }
    });
    if (changeOne) {
        const int64_t sector = firstSector + seed % count;
        Card::Sector bytes = card.Get(sector);
        bytes[seed] ^= 0x5A;
        card.Put(sector, bytes.data());
    }

    CFuzzSession session;
    session.dlg->Link().loggedIn = true;
    CMemoryLine line(session.dlg->Link().port,
                     [&card](const uint8_t* sent, uint32_t length) { return card.Answer(sent, length); });
    std::error_code ec;
    std::filesystem::remove(kReport, ec);

    if (first == 1) {
        AskRange(session, positionKb, lengthKb);
        session.ui.openFiles.push_back(path);
        const Outcome written = WriteRawCardData(*session.dlg);
        FuzzCheck(written == Outcome::Done, "a raw write to a sound card is done");
        // What a write leaves: the file's sectors, the last one padded with zeros.
        const size_t sectors = std::min<size_t>(count, (file.size() + Card::kSectorSize - 1) / Card::kSectorSize);
        for (size_t k = 0; k < sectors; ++k) {
            const Card::Sector on = card.Get(firstSector + int64_t(k));
            for (size_t b = 0; b < size_t(Card::kSectorSize); ++b) {
                const size_t at = k * Card::kSectorSize + b;
                FuzzCheck(on[b] == (at < file.size() ? file[at] : 0), "a raw write puts the file, zero-padded");
            }
        }
    } else if (first == 2) {
        AskRange(session, positionKb, lengthKb);
        session.ui.saveFiles.push_back(path);
        FuzzCheck(ReadRawCardData(*session.dlg) == Outcome::Done, "a raw read of a sound card is done");
        file = ReadBack(path);
        FuzzCheck(file.size() == rangeBytes, "a raw read saves the whole range");
    }

    // The count the report must show.
    int64_t expected = 0;
    for (int64_t k = 0; k < count; ++k) {
        const Card::Sector on = card.Get(firstSector + k);
        for (size_t b = 0; b < size_t(Card::kSectorSize); ++b) {
            const size_t at = size_t(k) * Card::kSectorSize + b;
            expected += at >= file.size() || on[b] != file[at];
        }
    }

    AskRange(session, positionKb, lengthKb);
    session.ui.openFiles.push_back(path);
    const Outcome compared = CompareRawCardData(*session.dlg);
    FuzzCheck(compared == (expected == 0 ? Outcome::Done : Outcome::Failed),
              "a compare is clean exactly when every byte of the range matches");
    const std::vector<uint8_t> report = ReadBack(kReport);
    const std::string text(report.begin(), report.end());
    if (expected == 0) {
        FuzzCheck(text.empty(), "a clean compare leaves an empty report");
    } else {
        const std::string total = CompareTotalLine(expected);
        FuzzCheck(text.size() >= total.size() && text.compare(text.size() - total.size(), total.size(), total) == 0,
                  "the report ends with the number of mismatches");
    }
    if ((first == 1 || first == 2) && file.size() >= rangeBytes)
        FuzzCheck(compared == Outcome::Done, "what was just written or read compares clean");
    return 0;
}
