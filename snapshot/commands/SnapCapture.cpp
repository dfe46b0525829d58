// SPDX-License-Identifier: GPL-3.0-or-later
// The three capture commands of the "Snap" menu: the machine's register block
// with 'Q', its RAM through the block receive, then a .snap file.

#include "link/Session.h"
#include "link/LongCommand.h"
#include "app/TextUtil.h"
#include "link/Bytes.h"
#include "link/MonitorProtocol.h"
#include "app/Files.h"
#include "snapshot/exchanges/Z80Registers.h"
#include "snapshot/commands/SnapFileChoice.h"
#include "snapshot/formats/SnapFile.h"
#include "snapshot/commands/SnapshotCommands.h"
#include "link/commands/LinkCommands.h"

#include <algorithm>

namespace {


constexpr int kBlockReplyExtra = 4;          // lead byte, sum (two bytes) and trail byte of a receive
constexpr const char* kCancelledLine = "\r\nCancelled: no file was written.";

constexpr int kBankBytes = 16384;
constexpr int k128KBanks = 8;
constexpr int k128KRegistersAt = k128KBanks * kBankBytes;

constexpr const char* kStackAboveMessage =
    "The Z80 SP Register points to $%X,\r\nwhich is above the saved memory area.\r\n"
    "Uploading this SnapShot will crash the machine\r\nbecause the Stack will not be restored.\r\n\r\n"
    "Please perform a 48K SnapShot, or issue a\r\n'CLEAR 32599' then reload the software.";
constexpr const char* kLockedMessage = "$7FFD register is LOCKED: $%02X.\n\r\nPlease perform a 48K snapshot.";

// Log OUT later hands the board the interrupt mode the program was frozen in;
// with interrupts disabled the mode noted before stays.
void NoteInterruptState(uint8_t& logoutMode, uint8_t flags)
{
    if (!(flags & SnapRegisterBlock::kIntEnable))
        return;
    logoutMode = (flags & SnapRegisterBlock::kInterruptModeMask) == 2 ? 2 : 1;
}

void SetCaptureFields(CSession& dlg, const char* zxAddress, const char* length)
{
    dlg.m_controls.zxAddress = zxAddress;
    dlg.m_controls.bufferAddress = "0";
    dlg.m_controls.length = length;
    dlg.UpdateData(false);
    ReadTransferFields(dlg);
}

// Asks for the file and writes the version byte and `n` bytes from `data`,
// whole or not at all.
Outcome SaveSnapFile(CSession& dlg, const uint8_t* data, size_t n)
{
    const std::optional<std::string> path = dlg.ChooseSaveFile(SnapSaveQuery());
    if (!path)
        return Outcome::Cancelled;
    const uint8_t version = kSnapVersion;
    std::string why;
    if (!WriteWholeFile(*path, {{&version, 1}, {data, n}}, why)) {
        dlg.Message(Format("The SnapShot was not saved (%s).\r\nNo file was written.", why.c_str()));
        return Outcome::Failed;
    }
    dlg.ResultSaved(*path, 1 + n);
    return Outcome::Done;
}

}  // namespace

CZ80Registers GetZ80Registers(CSession& dlg, std::string& statusText)
{
    statusText = "Getting Z80 Registers... ";
    dlg.ShowStatusText(statusText);
    const CZ80Registers regs = ReadZ80Registers(dlg.m_link.port);
    if (regs.result == Z80Read::Ok) {
        statusText += "[OK]\r\n";
        return regs;
    }
    const char* text = Z80ReadMessage(regs.result);
    dlg.Message(text);
    if (regs.result != Z80Read::NotRecognized) {
        statusText += "\r\n";
        statusText += text;
        dlg.ShowStatusText(statusText);
    }
    return regs;
}

// The 16K and 48K capture, on the transfer values the command has just set.
Outcome CaptureSnapshot(CSession& dlg)
{
    std::string status;
    CZ80Registers read = GetZ80Registers(dlg, status);
    dlg.ShowStatusText(status);
    if (read.result != Z80Read::Ok)
        return Outcome::Failed;

    uint8_t* regs = read.block;
    NoteInterruptState(dlg.m_link.logoutMode, regs[SnapRegisterBlock::kFlags]);
    // Only 48K memory is saved, so the machine must come back in 48K mode.
    regs[SnapRegisterBlock::kFlags] |= SnapRegisterBlock::kMode48K;

    // The stack is part of the saved memory only when SP points into it (a
    // push goes below SP, so SP at the very end still works).
    const int sp = regs[SnapRegisterBlock::kSpLow] | regs[SnapRegisterBlock::kSpHigh] << 8;
    // The machine's state makes a snapshot that could not run: none is taken.
    if (sp > dlg.m_transfer.address + dlg.m_transfer.length) {
        dlg.Message(Format(kStackAboveMessage, sp));
        return Outcome::Refused;
    }

    std::copy_n(regs, SnapRegisterBlock::kSize, &dlg.m_transfer.buffer[dlg.m_transfer.bufferOffset + dlg.m_transfer.length]);
    // One block: the bar follows its bytes on the line. A Cancel takes effect
    // when the block is through, before the file is asked for.
    bool received = false, cancelled = false;
    {
        CLongCommand run(dlg, Format("%dK SnapShot", dlg.m_transfer.length / 1024), dlg.m_transfer.length + kBlockReplyExtra);
        received = ReceiveBlock(dlg, status) == BlockResult::Done;
        cancelled = received && run.CancelledInBlock();
    }
    if (!received)
        return Outcome::Failed;
    if (cancelled) {
        dlg.ShowStatusText(status + kCancelledLine);
        return Outcome::Cancelled;
    }
    return SaveSnapFile(dlg, &dlg.m_transfer.buffer[dlg.m_transfer.bufferOffset], dlg.m_transfer.length + SnapRegisterBlock::kSize);
}

// The log-in on demand reads the board's registers too; a request for them
// that goes unanswered has been told, but the snapshot does not depend on it.
Outcome OnSnapshot16K(CSession& dlg)
{
    if (!EnsureLoggedIn(dlg))
        return Outcome::Failed;
    SetCaptureFields(dlg, "16384", "16384");
    return CaptureSnapshot(dlg);
}

Outcome OnSnapshot48K(CSession& dlg)
{
    if (!EnsureLoggedIn(dlg))
        return Outcome::Failed;
    SetCaptureFields(dlg, "16384", "49152");
    return CaptureSnapshot(dlg);
}

Outcome OnSnapshot128K(CSession& dlg)
{
    if (!EnsureLoggedIn(dlg))
        return Outcome::Failed;
    SetCaptureFields(dlg, "49152", "16384");

    std::string status;
    const CZ80Registers read = GetZ80Registers(dlg, status);
    dlg.ShowStatusText(status);
    if (read.result != Z80Read::Ok)
        return Outcome::Failed;

    const uint8_t* regs = read.block;
    NoteInterruptState(dlg.m_link.logoutMode, regs[SnapRegisterBlock::kFlags]);
    // With paging locked the board cannot page the banks in to be read.
    if (regs[SnapRegisterBlock::k7FFD] & SnapRegisterBlock::kPagingLock) {
        dlg.Message(Format(kLockedMessage, regs[SnapRegisterBlock::k7FFD]));
        return Outcome::Refused;
    }
    std::copy_n(regs, SnapRegisterBlock::kSize, &dlg.m_transfer.buffer[k128KRegistersAt]);

    // Each bank is read at $C000 with its number as the header's bank byte.
    // The progress covers all eight; a Cancel is taken between two banks (or
    // after the last one), never inside a receive, and no file is asked for.
    const uint8_t savedBank = dlg.m_transfer.bank;
    BlockResult result = BlockResult::Done;
    bool cancelled = false;
    {
        CLongCommand run(dlg, "128K SnapShot", long(k128KBanks) * (kBankBytes + kBlockReplyExtra));
        for (int bank = 0; bank < k128KBanks && result == BlockResult::Done; ++bank) {
            if (run.Cancelled()) {
                cancelled = true;
                break;
            }
            run.Part(Format("bank %d of %d", bank + 1, k128KBanks));
            // A log-in reads the registers and replaces dlg.m_transfer.bank, so make sure
            // of it before the bank byte is set, not inside the receive.
            if (!EnsureLoggedIn(dlg)) {
                result = BlockResult::NotLoggedIn;
                break;
            }
            dlg.m_transfer.bank = static_cast<uint8_t>(bank);
            UpdateMemoryMapText(dlg);
            dlg.m_transfer.bufferOffset = bank * kBankBytes;
            status.clear();
            result = ReceiveBlock(dlg, status);
            run.Advance(kBankBytes + kBlockReplyExtra);
        }
        if (result == BlockResult::Done && !cancelled)
            cancelled = run.CancelledInBlock();
    }
    dlg.m_transfer.bank = savedBank;
    if (result != BlockResult::Done)
        return Outcome::Failed;
    if (cancelled) {
        dlg.ShowStatusText(status + kCancelledLine);
        return Outcome::Cancelled;
    }
    return SaveSnapFile(dlg, &dlg.m_transfer.buffer[0], k128KRegistersAt + SnapRegisterBlock::kSize);
}
