// SPDX-License-Identifier: GPL-3.0-or-later
// "UpLoad SnapShot": registers with 'W', memory through the block send, then
// the interrupt data with 'P', after which the machine runs on.

#include "link/Session.h"
#include "base/TextUtil.h"
#include "link/MonitorProtocol.h"
#include "snapshot/exchanges/Z80Registers.h"
#include "snapshot/commands/SnapFileChoice.h"
#include "snapshot/formats/SnapFile.h"
#include "snapshot/commands/SnapshotHandlers.h"
#include "link/commands/LinkHandlers.h"

#include <algorithm>

namespace {

constexpr int kBankBytes = 16384;
constexpr int k128KBanks = 8;

// 'W' with register bytes 0-11; the status text and a message tell a refusal.
CZ80WriteResult SendZ80Registers(CSession& session, const uint8_t* regs, std::string& status)
{
    status = "Sending Z80 Registers... ";
    session.ShowStatusText(status);
    const CZ80WriteResult result = WriteZ80Registers(session.Link().port, regs);
    auto fail = [&](const char* line, const char* box) {
        status += line;
        session.ShowStatusText(status);
        session.Message(box);
        return result;
    };
    switch (result.kind) {
    case CZ80WriteResult::Kind::NoReply: return fail("\r\nNo Reply.", "No Reply.");
    case CZ80WriteResult::Kind::NotRecognized: return fail("\r\nUnknown Command.", "The command was Not Recognized.");
    case CZ80WriteResult::Kind::Refused: return fail("\r\nCheckSum Error.", "Communication Error.");
    case CZ80WriteResult::Kind::Ok: break;
    }
    status += "[OK]\r\n";
    session.ShowStatusText(status);
    return result;
}

// The memory image: one block for 16K and 48K, bank by bank at $C000 for 128K.
// Returns SendBlock's result for the last block sent.
BlockRun SendMemory(CSession& session, const SnapLayout& layout, uint8_t pagedBank, std::string& status)
{
    CTransferState& transfer = session.Transfer();
    transfer.bank = pagedBank;
    if (layout.kind != SnapKind::K128)
        return SendBlock(session, status, false, Monitor::kSendRam);

    BlockRun result = BlockRun::Done;
    for (int bank = 0; bank < k128KBanks && result == BlockRun::Done; ++bank) {
        transfer.bank = static_cast<uint8_t>(bank);
        UpdateMemoryMapText(session);
        transfer.bufferOffset = bank * kBankBytes;
        status.clear();
        result = SendBlock(session, status, true, Monitor::kSendRam);
    }
    transfer.bank = pagedBank;
    return result;
}

}  // namespace

// A file of another version is uploaded after the warning: the warning alone
// does not make the command fail.
static Outcome UploadSnapFile(CSession& session, const CSnapFile& snap)
{
    if (!EnsureLoggedIn(session))
        return Outcome::Failed;

    std::copy(snap.data.begin(), snap.data.end(), session.Transfer().buffer.begin());
    const SnapLayout& layout = *snap.layout;
    uint8_t* regs = &session.Transfer().buffer[layout.memoryBytes];
    session.Controls().zxAddress = layout.zxAddress;
    session.Controls().bufferAddress = "0";
    session.Controls().length = layout.length;
    if (snap.version != kSnapVersion) {
        session.Message(kSnapVersionWarning);
        ClearMissingRegisterBytes(snap.version, regs);
    }
    session.UpdateData(false);
    ReadTransferFields(session);

    std::string status;
    if (!SendZ80Registers(session, regs, status).ok())
        return Outcome::Failed;
    const uint8_t pagedBank = regs[SnapRegisterBlock::k7FFD] & SnapRegisterBlock::kBankMask;
    if (SendMemory(session, layout, pagedBank, status) != BlockRun::Done) {
        session.Message("Errore di comunicazione.");
        return Outcome::Failed;
    }

    status += "[OK]\r\nSending Interrupt Data... ";
    session.ShowStatusText(status);
    const CAckResult ack = SendInterruptData(session.Link().port, regs);
    if (!ack.ok()) {
        ShowAckProblem(session, ack);
        return Outcome::Failed;
    }
    MarkLoggedIn(session, false);                     // the machine runs again: the monitor has left
    status += "[OK]";
    session.ShowStatusText(status);
    return Outcome::Done;
}

Outcome UploadSnapshot(CSession& session)
{
    CSnapFile snap;
    if (const Outcome opened = OpenSnapFile(session, snap, "Nothing was sent."); opened != Outcome::Done)
        return opened;
    return UploadSnapFile(session, snap);
}

Outcome UploadSnapshotFile(CSession& session, const std::string& path)
{
    CSnapFile snap;
    if (const Outcome read = ReadChosenSnapFile(session, path, snap, "Nothing was sent."); read != Outcome::Done)
        return read;
    return UploadSnapFile(session, snap);
}
