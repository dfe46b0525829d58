// SPDX-License-Identifier: GPL-3.0-or-later
// "SnapShot Backup / Restore / Verify": the dialog that picks the range of
// slots, the next snapshot slot and the store's offset, then one of the three
// runs (SnapshotBackup.cpp, SnapshotRestore.cpp, SnapshotVerify.cpp; what
// they share is in SlotRun.h).

#include "base/TextUtil.h"
#include "card/CardState.h"
#include "card/commands/CardHandlers.h"
#include "card/commands/SlotRun.h"
#include "link/Bytes.h"
#include "link/Session.h"

namespace {
constexpr const char* kReadError = "Error reading SD/MMC.";
}  // namespace

std::optional<int> StoredNextSlot(CSession& session, int64_t base)
{
    Card::Sector sector;
    if (!ReadCardSector(session, base + Card::kSignatureSector, sector.data()).ok()) {
        session.Message(kReadError);
        return std::nullopt;
    }
    if (!Card::HasSignature(sector.data()))
        return 0;
    if (!ReadCardSector(session, base, sector.data()).ok()) {
        session.Message(kReadError);
        return std::nullopt;
    }
    return ReadLe16(sector.data());
}

namespace {

// A store moved past the card's end would cost every slot its FAT reads: one
// read of its first sector at the dialog's offset says so at once.
Outcome ProbeMovedStore(CSession& session, int offsetMb, int64_t base)
{
    Card::Sector sector;
    const CSectorResult probe = ReadSectorSilently(session, base, sector.data());
    if (probe.kind == CSectorResult::Kind::Refused || probe.kind == CSectorResult::Kind::PastEnd) {
        session.Message(Format("The offset %d MB lies beyond the card: its card sector %lld cannot be read. "
                           "Nothing was read or written.",
                           offsetMb, static_cast<long long>(base)));
        return Outcome::Failed;
    }
    if (!probe.ok()) {
        session.Message(SectorProblemText(probe));
        session.Message(kReadError);
        return Outcome::Failed;
    }
    return Outcome::Done;
}
}  // namespace

Outcome BackupRestoreVerify(CSession& session)
{
    if (BackupFolderUsable(session) != Outcome::Done)
        return Outcome::Failed;
    if (OpenStore(session) != Outcome::Done)
        return Outcome::Failed;
    CCardState& card = CardState(session);
    const std::optional<int> next = StoredNextSlot(session, card.m_cardBase);
    if (!next)
        return Outcome::Failed;

    CBackupDlg& box = card.backupDlg;
    box.m_nextText = Format("%d", *next);
    box.m_offsetMb = static_cast<int>(card.m_cardBase / Card::kSectorsPerMb);
    box.OnInitDialog();
    // Cancel needs no answer: the user knows nothing ran. The dialog closed
    // by Enter without one of its three buttons says so.
    if (!session.Ui().RunModal(box))
        return Outcome::Cancelled;
    if (box.m_action == CBackupDlg::kNone) {
        session.Message("No operation.", MsgIcon::Information);
        return Outcome::Cancelled;
    }
    // The run works at the dialog's offset, which the user may have moved.
    const int64_t located = card.m_cardBase;
    card.m_cardBase = int64_t(box.m_offsetMb) * Card::kSectorsPerMb;
    if (card.m_cardBase != located && ProbeMovedStore(session, box.m_offsetMb, card.m_cardBase) != Outcome::Done)
        return Outcome::Failed;
    switch (box.m_action) {
    case CBackupDlg::kBackup:
        return BackupSlots(session, box.m_first, box.m_last, box.m_next, box.m_changedOnly != 0);
    case CBackupDlg::kRestore:
        return RestoreSlots(session, box.m_first, box.m_last, box.m_next, box.m_verifyWrites != 0);
    default: return VerifySlots(session, box.m_first, box.m_last, box.m_next);
    }
}
