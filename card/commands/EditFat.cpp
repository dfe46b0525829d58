// SPDX-License-Identifier: GPL-3.0-or-later
// "Edit FAT": one FAT sector of the store at a time, edited in the dialog's
// buffer and written back when the user loads another sector or ends with OK.

#include "app/Files.h"
#include "app/TextUtil.h"
#include "card/CardState.h"
#include "card/commands/CardCommands.h"
#include "link/Bytes.h"
#include "link/Session.h"

namespace {
constexpr const char* kSectorFile = "MMCSector.bin";
constexpr int kRawLengthKb = 128;            // one slot's data area
constexpr int kRawWriteLimitMb = 999;        // the write stops where the file ends

void FillRegisters(CSnapRegsDlg& regs, FatEntry entry)
{
    regs.m_sp = static_cast<uint16_t>(entry[FatEntry::kSp] | entry[FatEntry::kSp + 1] << 8);
    regs.m_i = entry[FatEntry::kI];
    regs.m_reg7FFD = entry[FatEntry::k7FFD];
    regs.m_flags = entry[FatEntry::kFlags];
    regs.m_reg24DF = entry[FatEntry::k24DF];
    regs.m_reg1FFD = entry[FatEntry::k1FFD];
    regs.m_fastPage54DF = entry[FatEntry::k54DF];
    regs.m_fastPage7F = entry[FatEntry::k7F];
    regs.m_ddrMsb64DF = entry[FatEntry::k64DF];
    regs.m_slotText = EntryTimeText(entry.Bytes());
}

// SP and I are shown but not written back: the board keeps them in the data.
void TakeRegisters(const CSnapRegsDlg& regs, FatEntry entry)
{
    entry[FatEntry::k7FFD] = regs.m_reg7FFD;
    entry[FatEntry::kFlags] = regs.m_flags;
    entry[FatEntry::k24DF] = regs.m_reg24DF;
    entry[FatEntry::k1FFD] = regs.m_reg1FFD;
    entry[FatEntry::k54DF] = regs.m_fastPage54DF;
    entry[FatEntry::k7F] = regs.m_fastPage7F;
    entry[FatEntry::k64DF] = regs.m_ddrMsb64DF;
    const std::array<uint8_t, 7> time = ParseEntryTime(regs.m_slotText);
    std::copy(time.begin(), time.end(), entry.Time());
}

// FAT sector `number` of the store into the editor's buffer, or back from
// it: Failed, with both messages shown, when the card did not take it.
Outcome ReadFatSector(CSession& dlg, int number, Card::Sector& sector)
{
    if (ReadCardSector(dlg, CardState(dlg).m_cardBase + number, sector.data()))
        return Outcome::Done;
    dlg.Message("Error reading data.");
    return Outcome::Failed;
}

Outcome WriteFatSector(CSession& dlg, int number, const Card::Sector& sector)
{
    if (WriteCardSector(dlg, CardState(dlg).m_cardBase + number, sector.data()))
        return Outcome::Done;
    dlg.Message("Error writing data.");
    return Outcome::Failed;
}

// A copy of the sector as the editor left it, MMCSector.bin in the start
// directory (the commands move the current directory to each file they
// open). It is a by-product for the user to look at: one that cannot be
// written, or that would land on the card image in use, is told as a warning
// and the edit ends as it would have.
void SaveSectorCopy(CSession& dlg, const Card::Sector& sector)
{
    const std::string path = dlg.m_startDirectory + "/" + kSectorFile;
    if (const std::string refusal = CardInUseRefusal(dlg, path); !refusal.empty()) {
        dlg.Message(refusal, MsgIcon::Warning);
        return;
    }
    std::string why;
    if (!WriteWholeFile(path, {{sector.data(), sector.size()}}, why))
        dlg.Message(Format("Unable to write %s: %s", path.c_str(), why.c_str()), MsgIcon::Warning);
}

void OfferSlotArea(CSession& dlg, const CFatEditDlg& fat, int length, int lengthUnit)
{
    CRawCardDlg& raw = CardState(dlg).rawCardDlg;
    raw.m_positionText = Format("%lld", static_cast<long long>(fat.m_dataSector / 2));
    raw.m_positionUnit = CRawCardDlg::kKb;
    raw.m_lengthText = Format("%d", length);
    raw.m_lengthUnit = lengthUnit;
}
}  // namespace

namespace {
// The editor on the sector chosen in its dialog, showing entry `slotIndex` first.
Outcome RunFatEditor(CSession& dlg, uint8_t slotIndex)
{
    if (OpenStore(dlg) != Outcome::Done)
        return Outcome::Failed;
    CCardState& card = CardState(dlg);
    CFatEditDlg& fat = card.fatEditDlg;
    fat.m_offsetMb = static_cast<int>(card.m_cardBase / Card::kSectorsPerMb);
    int loaded = fat.m_fatSector;
    if (ReadFatSector(dlg, loaded, fat.m_sector) != Outcome::Done)
        return Outcome::Failed;
    fat.m_slotIndex = slotIndex;

    for (;;) {
        fat.OnInitDialog();
        if (!dlg.m_ui->RunModal(fat))
            fat.m_action = CFatEditDlg::kCancel;
        if (fat.m_action == CFatEditDlg::kCancel || fat.m_action == CFatEditDlg::kOk)
            break;
        switch (fat.m_action) {
        case CFatEditDlg::kEditEntry: {
            CSnapRegsDlg& regs = card.snapRegsDlg;
            FillRegisters(regs, fat.Entry());
            if (dlg.m_ui->RunModal(regs))
                TakeRegisters(regs, fat.Entry());
            break;
        }
        case CFatEditDlg::kLoadSector:
            // The old sector goes back whether or not it was changed.
            if (WriteFatSector(dlg, loaded, fat.m_sector) != Outcome::Done ||
                ReadFatSector(dlg, fat.m_fatSector, fat.m_sector) != Outcome::Done)
                return Outcome::Failed;
            loaded = fat.m_fatSector;
            fat.m_slotIndex = 0;
            break;
        case CFatEditDlg::kSpecialTask:
            WriteLe16(fat.m_sector.data(), 0);
            dlg.Message("done", MsgIcon::Information);
            break;
        case CFatEditDlg::kRawRead:
            fat.RefreshFatView();
            OfferSlotArea(dlg, fat, kRawLengthKb, CRawCardDlg::kKb);
            ReadRawCardData(dlg);
            break;
        case CFatEditDlg::kRawWrite:
            fat.RefreshFatView();
            OfferSlotArea(dlg, fat, kRawWriteLimitMb, CRawCardDlg::kMb);
            WriteRawCardData(dlg);
            break;
        default:
            break;
        }
    }

    // After OK and after Cancel alike.
    SaveSectorCopy(dlg, fat.m_sector);
    if (fat.m_action == CFatEditDlg::kCancel)
        return Outcome::Cancelled;
    return WriteFatSector(dlg, loaded, fat.m_sector);
}
}  // namespace

Outcome EditFat(CSession& dlg)
{
    return RunFatEditor(dlg, 0);
}

Outcome EditFatAt(CSession& dlg, int slot)
{
    CardState(dlg).fatEditDlg.m_fatSector = int(Card::FatSectorOf(slot));
    return RunFatEditor(dlg, uint8_t(Card::EntryOffsetOf(slot) / Card::kEntrySize));
}
