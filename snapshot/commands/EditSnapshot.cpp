// SPDX-License-Identifier: GPL-3.0-or-later
// "Edit SnapShot": the registers at the end of a .snap file, through the
// register dialog, written back into the same file. Never talks to the board.

#include "link/Session.h"
#include "base/TextUtil.h"
#include "base/Files.h"
#include "snapshot/commands/SnapFileChoice.h"
#include "snapshot/formats/SnapFile.h"
#include "snapshot/SnapshotState.h"
#include "snapshot/commands/SnapshotHandlers.h"

#include <algorithm>

namespace {

// The longest file that is a SnapShot: the version byte and the whole transfer buffer.
constexpr uint64_t kSnapMaxFileBytes = 1 + kSnapMaxDataBytes;

// A file longer than any SnapShot is not edited: the registers would be
// written into the middle of whatever it is, and the rewrite would copy
// all of it.
std::string TooLongForASnapshot(const CSnapFile& snap)
{
    if (snap.fileBytes <= kSnapMaxFileBytes)
        return "";
    return Format("%s holds %llu bytes: no SnapShot is that long (at most %llu bytes: the version byte, 32 "
                  "banks of 16,384 bytes and the register block).\r\nThe file was not changed.",
                  snap.path.c_str(), static_cast<unsigned long long>(snap.fileBytes),
                  static_cast<unsigned long long>(kSnapMaxFileBytes));
}

// The file as it was with version byte 18 and the full register block at its
// place; the memory image and anything after the block stay byte for byte.
// The new file is written whole beside the old one and then replaces it, so
// a failure leaves the old file intact.
bool RewriteRegisters(const std::string& path, int registersAt, const uint8_t* regs, std::string& why)
{
    std::vector<uint8_t> file;
    if (!ReadFileStart(path, kSnapMaxFileBytes + 1, file, why))
        return false;
    if (file.size() > kSnapMaxFileBytes) {
        why = path + " grew past the size of any SnapShot while it was edited";
        return false;
    }
    const size_t blockEnd = 1 + registersAt + SnapRegisterBlock::kSize;
    if (file.size() < blockEnd)
        file.resize(blockEnd);               // an older version's shorter block grows to 18 bytes
    std::copy_n(regs, SnapRegisterBlock::kSize, file.begin() + 1 + registersAt);
    return WriteSnapFile(path, file.data() + 1, file.size() - 1, why);
}

}  // namespace

Outcome EditSnapshot(CSession& session)
{
    CSnapFile snap;
    if (const Outcome opened = OpenSnapFile(session, snap, "The file was not changed."); opened != Outcome::Done)
        return opened;
    if (const std::string refusal = TooLongForASnapshot(snap); !refusal.empty()) {
        session.Message(refusal);
        return Outcome::Refused;
    }

    std::copy(snap.data.begin(), snap.data.end(), session.Transfer().buffer.begin());
    uint8_t* regs = &session.Transfer().buffer[snap.RegisterOffset()];
    if (snap.version != kSnapVersion) {
        session.Message(kSnapVersionWarning);
        ClearMissingRegisterBytes(snap.version, regs);
    }

    CSnapRegsDlg& dialog = SnapshotState(session).snapRegsDlg;
    CSnapRegisters registers = CSnapRegisters::FromSnapBlock(regs);
    dialog.SetRegisters(registers);
    dialog.OnInitDialog();
    if (!session.Ui().RunModal(dialog))
        return Outcome::Cancelled;           // the file is left as it is

    dialog.TakeRegisters(registers);
    registers.ToSnapBlock(regs);
    std::string why;
    if (!RewriteRegisters(snap.path, snap.RegisterOffset(), regs, why)) {
        session.Message(Format("The SnapShot registers were not saved (%s).\r\nThe file is unchanged.", why.c_str()));
        return Outcome::Failed;
    }
    session.Ui().ShowResult("registers saved in " + snap.path);
    return Outcome::Done;
}
