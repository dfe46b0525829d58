// SPDX-License-Identifier: GPL-3.0-or-later
// "Edit FAT": one FAT sector of the store at a time, edited in the dialog's
// buffer and written back when the user loads another sector or ends with OK.

#include "base/Files.h"
#include "base/TextUtil.h"
#include "card/CardState.h"
#include "card/commands/CardHandlers.h"
#include "card/formats/FatRegisters.h"
#include "link/Bytes.h"
#include "link/Session.h"

namespace {
constexpr const char* kSectorFile = "MMCSector.bin";
constexpr int kRawLengthKb = 128;            // one slot's data area
constexpr int kRawWriteLimitMb = 999;        // the write stops where the file ends

void FillRegisters(CSnapRegsDlg& regs, FatEntry entry)
{
    regs.SetRegisters(FatRegisters(entry));
    regs.m_slotText = EntryTimeText(entry.Bytes());
}

void TakeRegisters(const CSnapRegsDlg& regs, FatEntry entry)
{
    CSnapRegisters registers = FatRegisters(entry);
    regs.TakeRegisters(registers);
    PutFatRegisters(registers, entry);
    const std::array<uint8_t, 7> time = ParseEntryTime(regs.m_slotText);
    std::copy(time.begin(), time.end(), entry.Time());
}

// FAT sector `number` of the store into the editor's buffer, or back from
// it: Failed, with both messages shown, when the card did not take it.
Outcome ReadFatSector(CSession& session, int number, Card::Sector& sector)
{
    if (ReadCardSector(session, CardState(session).m_cardBase + number, sector.data()).ok())
        return Outcome::Done;
    session.Message("Error reading data.");
    return Outcome::Failed;
}

Outcome WriteFatSector(CSession& session, int number, const Card::Sector& sector)
{
    if (WriteCardSector(session, CardState(session).m_cardBase + number, sector.data()).ok())
        return Outcome::Done;
    session.Message("Error writing data.");
    return Outcome::Failed;
}

// A copy of the sector as the editor left it, MMCSector.bin in the start
// directory (the commands move the current directory to each file they
// open). It is a by-product for the user to look at: one that cannot be
// written, or that would land on the card image in use, is told as a warning
// and the edit ends as it would have.
void SaveSectorCopy(CSession& session, const Card::Sector& sector)
{
    const std::string path = session.Config().startDirectory + "/" + kSectorFile;
    if (const std::string refusal = CardInUseRefusal(session, path); !refusal.empty()) {
        session.Message(refusal, MsgIcon::Warning);
        return;
    }
    std::string why;
    if (!WriteWholeFile(path, {{sector.data(), sector.size()}}, why))
        session.Message(Format("Unable to write %s: %s", path.c_str(), why.c_str()), MsgIcon::Warning);
}

void OfferSlotArea(CSession& session, const CFatEditDlg& fat, int length, int lengthUnit)
{
    CRawCardDlg& raw = CardState(session).rawCardDlg;
    raw.m_positionText = Format("%lld", static_cast<long long>(fat.m_dataSector / 2));
    raw.m_positionUnit = CRawCardDlg::kKb;
    raw.m_lengthText = Format("%d", length);
    raw.m_lengthUnit = lengthUnit;
}
}  // namespace

namespace {
// The editor on the sector chosen in its dialog, showing entry `slotIndex` first.
Outcome RunFatEditor(CSession& session, uint8_t slotIndex)
{
    if (OpenStore(session) != Outcome::Done)
        return Outcome::Failed;
    CCardState& card = CardState(session);
    CFatEditDlg& fat = card.fatEditDlg;
    fat.m_offsetMb = static_cast<int>(card.m_cardBase / Card::kSectorsPerMb);
    int loaded = fat.m_fatSector;
    if (ReadFatSector(session, loaded, fat.m_sector) != Outcome::Done)
        return Outcome::Failed;
    fat.m_slotIndex = slotIndex;

    for (;;) {
        fat.OnInitDialog();
        if (!session.Ui().RunModal(fat))
            fat.m_action = CFatEditDlg::kCancel;
        if (fat.m_action == CFatEditDlg::kCancel || fat.m_action == CFatEditDlg::kOk)
            break;
        switch (fat.m_action) {
        case CFatEditDlg::kEditEntry: {
            CSnapRegsDlg& regs = card.snapRegsDlg;
            FillRegisters(regs, fat.Entry());
            if (session.Ui().RunModal(regs))
                TakeRegisters(regs, fat.Entry());
            break;
        }
        case CFatEditDlg::kLoadSector:
            // The old sector goes back whether or not it was changed.
            if (WriteFatSector(session, loaded, fat.m_sector) != Outcome::Done ||
                ReadFatSector(session, fat.m_fatSector, fat.m_sector) != Outcome::Done)
                return Outcome::Failed;
            loaded = fat.m_fatSector;
            fat.m_slotIndex = 0;
            break;
        case CFatEditDlg::kSpecialTask:
            WriteLe16(fat.m_sector.data(), 0);
            session.Message("done", MsgIcon::Information);
            break;
        case CFatEditDlg::kRawRead:
            fat.RefreshFatView();
            OfferSlotArea(session, fat, kRawLengthKb, CRawCardDlg::kKb);
            ReadRawCardData(session);
            break;
        case CFatEditDlg::kRawWrite:
            fat.RefreshFatView();
            OfferSlotArea(session, fat, kRawWriteLimitMb, CRawCardDlg::kMb);
            WriteRawCardData(session);
            break;
        default:
            break;
        }
    }

    // After OK and after Cancel alike.
    SaveSectorCopy(session, fat.m_sector);
    if (fat.m_action == CFatEditDlg::kCancel)
        return Outcome::Cancelled;
    return WriteFatSector(session, loaded, fat.m_sector);
}
}  // namespace

Outcome EditFat(CSession& session)
{
    return RunFatEditor(session, 0);
}

Outcome EditFatAt(CSession& session, int slot)
{
    CardState(session).fatEditDlg.m_fatSector = int(Card::FatSectorOf(slot));
    return RunFatEditor(session, uint8_t(Card::EntryOffsetOf(slot) / Card::kEntrySize));
}
