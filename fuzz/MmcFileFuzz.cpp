// SPDX-License-Identifier: GPL-3.0-or-later
// A .mmc backup file of any content through "SnapShot Backup / Restore /
// Verify": verified against the card as it was, restored, and verified again,
// with a board whose card answers everything and keeps what is written.
// A restore that ends Done must verify clean afterwards, and a backup of the
// same slots must give the file back.
//
// Input: two choice bytes, then the file.
//   byte 0: bits 0-3 the file's slot; bit 4 the run starts one slot before
//           it, bit 5 ends three slots after it; bit 6 the card's data
//           sectors hold a pattern (else zeros); bit 7 the slot's entry on
//           the card is laid first, of type byte 1.
//   byte 1: that type, and the pattern's seed.

#include "support/FuzzSupport.h"
#include "support/MemoryCard.h"

#include "app/CompanionDlg.h"
#include "base/Files.h"
#include "base/TextUtil.h"
#include "card/CardState.h"
#include "card/commands/CardHandlers.h"
#include "card/dialogs/BackupDlg.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

Outcome Run(CFuzzSession& session, CBackupDlg::Action action, int first, int last)
{
    session.ui.editDialog = [=](CModalDlg& modal) {
        if (auto* box = As<CBackupDlg>(modal)) {
            box->m_firstText = std::to_string(first);
            box->m_lastText = std::to_string(last);
            box->m_nextText = "5";
            box->OnActionButton(action);
        }
    };
    return BackupRestoreVerify(*session.dlg);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t choice = data[0], type = data[1];
    const int slot = choice & 0x0F;
    const int first = slot - (choice >> 4 & 1);
    const int last = slot + (choice & 0x20 ? 3 : 0);

    // The backup folder holds this one file.
    const std::string folder = ScratchDirectory() + "/mmc-backup";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    WriteScratchFile("mmc-backup/" + Format("[%04d] fuzz.mmc", slot), data + 2, size - 2);

    CMemoryCard card;
    card.Format(0);
    if (choice & 0x40)
        card.SetFiller([type](int64_t sector, uint8_t* bytes) {
            for (int i = 0; i < Card::kSectorSize; ++i)
                bytes[i] = static_cast<uint8_t>(sector * 7 + i * type);
        });
    if (choice & 0x80) {
        Card::Sector fat = card.Get(Card::FatSectorOf(slot));
        fat[Card::EntryOffsetOf(slot) + FatEntry::kType] = type;
        card.Put(Card::FatSectorOf(slot), fat.data());
    }

    CFuzzSession session;
    session.dlg->Link().loggedIn = true;
    CMemoryLine line(session.dlg->Link().port,
                     [&card](const uint8_t* sent, uint32_t length) { return card.Answer(sent, length); });

    Run(session, CBackupDlg::kVerify, first, last);
    const Outcome restored = Run(session, CBackupDlg::kRestore, first, last);
    const Outcome verified = Run(session, CBackupDlg::kVerify, first, last);
    if (restored != Outcome::Done)
        return 0;
    FuzzCheck(size - 2 >= size_t(Card::kEntrySize), "a file shorter than an entry is never restored");
    // A file with bytes after its item restores the item, and a verify then
    // says the file is longer than it.
    const size_t itemSize =
        Card::kEntrySize + size_t(SlotType{data[2 + FatEntry::kType]}.Extent()) * Card::kSectorSize;
    FuzzCheck((verified == Outcome::Done) == (size - 2 == itemSize), "a restored slot verifies clean");

    // A backup of what was restored gives the file back: its entry (less the
    // two bytes that belong to the FAT sector) and the sectors of its extent.
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    FuzzCheck(Run(session, CBackupDlg::kBackup, first, last) == Outcome::Done, "a backup of a sound card is done");
    const uint8_t* file = data + 2;
    if (SlotType{file[FatEntry::kType]}.Empty())
        return 0;                            // a free slot has nothing to save
    const size_t needed = Card::kEntrySize + size_t(SlotType{file[FatEntry::kType]}.Extent()) * Card::kSectorSize;
    const std::string name = MmcFileName(slot, file);
    std::vector<uint8_t> back;
    std::string why;
    FuzzCheck(ReadWholeFile(folder + "/" + name, back, why), "the backup is named as its entry says");
    FuzzCheck(back.size() == needed, "the backup holds the entry and its extent");
    FuzzCheck(std::equal(back.begin() + FatEntry::kType, back.end(), file + FatEntry::kType),
              "the backup holds what was restored");
    return 0;
}
