// SPDX-License-Identifier: GPL-3.0-or-later
// "Edit SnapShot": the registers at the end of a .snap file, through the
// register dialog, written back into the same file. Never talks to the board.

#include "link/Session.h"
#include "app/TextUtil.h"
#include "app/Files.h"
#include "snapshot/commands/SnapFileChoice.h"
#include "snapshot/formats/SnapFile.h"
#include "snapshot/SnapshotState.h"
#include "snapshot/commands/SnapshotCommands.h"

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

void FillDialog(CSnapRegsDlg& dlg, const uint8_t* regs)
{
    dlg.m_sp = static_cast<uint16_t>(regs[SnapRegisterBlock::kSpLow] | regs[SnapRegisterBlock::kSpHigh] << 8);
    dlg.m_i = regs[SnapRegisterBlock::kI];
    dlg.m_reg7FFD = regs[SnapRegisterBlock::k7FFD];
    dlg.m_flags = regs[SnapRegisterBlock::kFlags];
    dlg.m_reg24DF = regs[SnapRegisterBlock::k24DF];
    dlg.m_reg1FFD = regs[SnapRegisterBlock::k1FFD];
    dlg.m_fastPage54DF = regs[SnapRegisterBlock::kFastPage54DF];
    dlg.m_fastPage7F = regs[SnapRegisterBlock::kFastPage7F];
    dlg.m_ddrMsb64DF = regs[SnapRegisterBlock::kDdrMsb64DF];
}

// The fast-page fields are editable, so their values are kept as well: a
// change the user confirmed with OK is not dropped without a word.
void TakeDialog(const CSnapRegsDlg& dlg, uint8_t* regs)
{
    regs[SnapRegisterBlock::k7FFD] = dlg.m_reg7FFD;
    regs[SnapRegisterBlock::kFlags] = dlg.m_flags;
    regs[SnapRegisterBlock::k24DF] = dlg.m_reg24DF;
    regs[SnapRegisterBlock::k1FFD] = dlg.m_reg1FFD;
    regs[SnapRegisterBlock::kFastPage54DF] = dlg.m_fastPage54DF;
    regs[SnapRegisterBlock::kFastPage7F] = dlg.m_fastPage7F;
    regs[SnapRegisterBlock::kDdrMsb64DF] = dlg.m_ddrMsb64DF;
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
    file[0] = kSnapVersion;
    std::copy_n(regs, SnapRegisterBlock::kSize, file.begin() + 1 + registersAt);
    return WriteWholeFile(path, {{file.data(), file.size()}}, why);
}

}  // namespace

Outcome EditSnapshot(CSession& dlg)
{
    CSnapFile snap;
    if (const Outcome opened = OpenSnapFile(dlg, snap, "The file was not changed."); opened != Outcome::Done)
        return opened;
    if (const std::string refusal = TooLongForASnapshot(snap); !refusal.empty()) {
        dlg.Message(refusal);
        return Outcome::Refused;
    }

    std::copy(snap.data.begin(), snap.data.end(), dlg.m_transfer.buffer.begin());
    uint8_t* regs = &dlg.m_transfer.buffer[snap.RegisterOffset()];
    if (snap.version != kSnapVersion) {
        dlg.Message(kSnapVersionWarning);
        ClearMissingRegisterBytes(snap.version, regs);
    }

    FillDialog(SnapshotState(dlg).snapRegsDlg, regs);
    SnapshotState(dlg).snapRegsDlg.OnInitDialog();
    if (!dlg.m_ui->RunModal(SnapshotState(dlg).snapRegsDlg))
        return Outcome::Cancelled;           // the file is left as it is

    TakeDialog(SnapshotState(dlg).snapRegsDlg, regs);
    std::string why;
    if (!RewriteRegisters(snap.path, snap.RegisterOffset(), regs, why)) {
        dlg.Message(Format("The SnapShot registers were not saved (%s).\r\nThe file is unchanged.", why.c_str()));
        return Outcome::Failed;
    }
    dlg.m_ui->ShowResult("registers saved in " + snap.path);
    return Outcome::Done;
}
