// SPDX-License-Identifier: GPL-3.0-or-later
// "UpLoad SnapShot": registers with 'W', memory through the block send, then
// the interrupt data with 'P', after which the machine runs on.

#include "link/Session.h"
#include "app/TextUtil.h"
#include "link/MonitorProtocol.h"
#include "snapshot/exchanges/Z80Registers.h"
#include "snapshot/commands/SnapFileChoice.h"
#include "snapshot/formats/SnapFile.h"
#include "snapshot/commands/SnapshotCommands.h"
#include "link/commands/LinkCommands.h"

#include <algorithm>

namespace {

constexpr int kBankBytes = 16384;
constexpr int k128KBanks = 8;

// 'W' with register bytes 0-11; the status text and a message tell a refusal.
Z80Write SendZ80Registers(CSession& dlg, const uint8_t* regs, std::string& status)
{
    status = "Sending Z80 Registers... ";
    dlg.ShowStatusText(status);
    const Z80Write result = WriteZ80Registers(dlg.m_link.port, regs);
    auto fail = [&](const char* line, const char* box) {
        status += line;
        dlg.ShowStatusText(status);
        dlg.Message(box);
        return result;
    };
    switch (result) {
    case Z80Write::NoReply: return fail("\r\nNo Reply.", "No Reply.");
    case Z80Write::NotRecognized: return fail("\r\nUnknown Command.", "The command was Not Recognized.");
    case Z80Write::Refused: return fail("\r\nCheckSum Error.", "Communication Error.");
    case Z80Write::Accepted: break;
    }
    status += "[OK]\r\n";
    dlg.ShowStatusText(status);
    return result;
}

// The memory image: one block for 16K and 48K, bank by bank at $C000 for 128K.
// Returns SendBlock's result for the last block sent.
BlockResult SendMemory(CSession& dlg, const SnapLayout& layout, uint8_t pagedBank, std::string& status)
{
    dlg.m_transfer.bank = pagedBank;
    if (layout.kind != SnapKind::K128)
        return SendBlock(dlg, status, false, Monitor::kSendRam);

    BlockResult result = BlockResult::Done;
    for (int bank = 0; bank < k128KBanks && result == BlockResult::Done; ++bank) {
        dlg.m_transfer.bank = static_cast<uint8_t>(bank);
        UpdateMemoryMapText(dlg);
        dlg.m_transfer.bufferOffset = bank * kBankBytes;
        status.clear();
        result = SendBlock(dlg, status, true, Monitor::kSendRam);
    }
    dlg.m_transfer.bank = pagedBank;
    return result;
}

}  // namespace

// A file of another version is uploaded after the warning: the warning alone
// does not make the command fail.
static Outcome UploadSnapFile(CSession& dlg, const CSnapFile& snap)
{
    if (!EnsureLoggedIn(dlg))
        return Outcome::Failed;

    std::copy(snap.data.begin(), snap.data.end(), dlg.m_transfer.buffer.begin());
    const SnapLayout& layout = *snap.layout;
    uint8_t* regs = &dlg.m_transfer.buffer[layout.memoryBytes];
    dlg.m_controls.zxAddress = layout.zxAddress;
    dlg.m_controls.bufferAddress = "0";
    dlg.m_controls.length = layout.length;
    if (snap.version != kSnapVersion) {
        dlg.Message(kSnapVersionWarning);
        ClearMissingRegisterBytes(snap.version, regs);
    }
    dlg.UpdateData(false);
    ReadTransferFields(dlg);

    std::string status;
    if (SendZ80Registers(dlg, regs, status) != Z80Write::Accepted)
        return Outcome::Failed;
    const uint8_t pagedBank = regs[SnapRegisterBlock::k7FFD] & SnapRegisterBlock::kBankMask;
    if (SendMemory(dlg, layout, pagedBank, status) != BlockResult::Done) {
        dlg.Message("Errore di comunicazione.");
        return Outcome::Failed;
    }

    status += "[OK]\r\nSending Interrupt Data... ";
    dlg.ShowStatusText(status);
    const CAckReply ack = SendInterruptData(dlg.m_link.port, regs);
    if (!ack.Acknowledged()) {
        ShowAckProblem(dlg, ack);
        return Outcome::Failed;
    }
    MarkLoggedIn(dlg, false);                     // the machine runs again: the monitor has left
    status += "[OK]";
    dlg.ShowStatusText(status);
    return Outcome::Done;
}

Outcome UploadSnapshot(CSession& dlg)
{
    CSnapFile snap;
    if (const Outcome opened = OpenSnapFile(dlg, snap, "Nothing was sent."); opened != Outcome::Done)
        return opened;
    return UploadSnapFile(dlg, snap);
}

Outcome UploadSnapshotFile(CSession& dlg, const std::string& path)
{
    CSnapFile snap;
    if (const Outcome read = ReadChosenSnapFile(dlg, path, snap, "Nothing was sent."); read != Outcome::Done)
        return read;
    return UploadSnapFile(dlg, snap);
}
