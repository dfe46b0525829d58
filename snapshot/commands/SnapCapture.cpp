// SPDX-License-Identifier: GPL-3.0-or-later
// The three capture commands of the "Snap" menu: the machine's register block
// with 'Q', its RAM through the block receive, then a .snap file.

#include "link/Session.h"
#include "link/LongCommand.h"
#include "base/TextUtil.h"
#include "link/Bytes.h"
#include "link/MonitorProtocol.h"
#include "base/Files.h"
#include "snapshot/exchanges/Z80Registers.h"
#include "snapshot/commands/SnapFileChoice.h"
#include "snapshot/formats/SnapFile.h"
#include "snapshot/commands/SnapshotHandlers.h"
#include "link/commands/LinkHandlers.h"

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

void SetCaptureFields(CSession& session, const char* zxAddress, const char* length)
{
    session.Controls().zxAddress = zxAddress;
    session.Controls().bufferAddress = "0";
    session.Controls().length = length;
    session.UpdateData(false);
    ReadTransferFields(session);
}

// Asks for the file and writes the version byte and `n` bytes from `data`,
// whole or not at all.
Outcome SaveSnapFile(CSession& session, const uint8_t* data, size_t n)
{
    const std::optional<std::string> path = session.ChooseSaveFile(SnapSaveQuery());
    if (!path)
        return Outcome::Cancelled;
    std::string why;
    if (!WriteSnapFile(*path, data, n, why)) {
        session.Message(Format("The SnapShot was not saved (%s).\r\nNo file was written.", why.c_str()));
        return Outcome::Failed;
    }
    session.ResultSaved(*path, 1 + n);
    return Outcome::Done;
}

}  // namespace

const char* Z80ReadProblemText(const CZ80ReadResult& result)
{
    using Kind = CZ80ReadResult::Kind;
    switch (result.kind) {
    case Kind::Ok: return "";
    case Kind::NotRecognized: return "Command was Not Recognized.";
    case Kind::NoReply: return "No reply.";
    case Kind::CommunicationError: return "Communication Error.";
    case Kind::ChecksumError: return "CheckSum Error.";
    }
    return "Communication Error.";
}

CZ80ReadResult GetZ80Registers(CSession& session, std::string& statusText)
{
    statusText = "Getting Z80 Registers... ";
    session.ShowStatusText(statusText);
    const CZ80ReadResult regs = ReadZ80Registers(session.Link().port);
    if (regs.ok()) {
        statusText += "[OK]\r\n";
        return regs;
    }
    const char* text = Z80ReadProblemText(regs);
    session.Message(text);
    if (regs.kind != CZ80ReadResult::Kind::NotRecognized) {
        statusText += "\r\n";
        statusText += text;
        session.ShowStatusText(statusText);
    }
    return regs;
}

// The 16K and 48K capture, on the transfer values the command has just set.
Outcome CaptureSnapshot(CSession& session)
{
    CTransferState& transfer = session.Transfer();
    std::string status;
    CZ80ReadResult read = GetZ80Registers(session, status);
    session.ShowStatusText(status);
    if (!read.ok())
        return Outcome::Failed;

    uint8_t* regs = read.block;
    NoteInterruptState(session.Link().logoutMode, regs[SnapRegisterBlock::kFlags]);
    // Only 48K memory is saved, so the machine must come back in 48K mode.
    regs[SnapRegisterBlock::kFlags] |= SnapRegisterBlock::kMode48K;

    // The stack is part of the saved memory only when SP points into it (a
    // push goes below SP, so SP at the very end still works).
    const int sp = regs[SnapRegisterBlock::kSpLow] | regs[SnapRegisterBlock::kSpHigh] << 8;
    // The machine's state makes a snapshot that could not run: none is taken.
    if (sp > transfer.address + transfer.length) {
        session.Message(Format(kStackAboveMessage, sp));
        return Outcome::Refused;
    }

    std::copy_n(regs, SnapRegisterBlock::kSize, &transfer.buffer[transfer.bufferOffset + transfer.length]);
    // One block: the bar follows its bytes on the line. A Cancel takes effect
    // when the block is through, before the file is asked for.
    bool received = false, cancelled = false;
    {
        CLongCommand run(session, Format("%dK SnapShot", transfer.length / 1024), transfer.length + kBlockReplyExtra);
        received = ReceiveBlock(session, status) == BlockRun::Done;
        cancelled = received && run.CancelledInBlock();
    }
    if (!received)
        return Outcome::Failed;
    if (cancelled) {
        session.ShowStatusText(status + kCancelledLine);
        return Outcome::Cancelled;
    }
    return SaveSnapFile(session, &transfer.buffer[transfer.bufferOffset], transfer.length + SnapRegisterBlock::kSize);
}

// The log-in on demand reads the board's registers too; a request for them
// that goes unanswered has been told, but the snapshot does not depend on it.
Outcome OnSnapshot16K(CSession& session)
{
    if (!EnsureLoggedIn(session))
        return Outcome::Failed;
    SetCaptureFields(session, "16384", "16384");
    return CaptureSnapshot(session);
}

Outcome OnSnapshot48K(CSession& session)
{
    if (!EnsureLoggedIn(session))
        return Outcome::Failed;
    SetCaptureFields(session, "16384", "49152");
    return CaptureSnapshot(session);
}

Outcome OnSnapshot128K(CSession& session)
{
    CTransferState& transfer = session.Transfer();
    if (!EnsureLoggedIn(session))
        return Outcome::Failed;
    SetCaptureFields(session, "49152", "16384");

    std::string status;
    const CZ80ReadResult read = GetZ80Registers(session, status);
    session.ShowStatusText(status);
    if (!read.ok())
        return Outcome::Failed;

    const uint8_t* regs = read.block;
    NoteInterruptState(session.Link().logoutMode, regs[SnapRegisterBlock::kFlags]);
    // With paging locked the board cannot page the banks in to be read.
    if (regs[SnapRegisterBlock::k7FFD] & SnapRegisterBlock::kPagingLock) {
        session.Message(Format(kLockedMessage, regs[SnapRegisterBlock::k7FFD]));
        return Outcome::Refused;
    }
    std::copy_n(regs, SnapRegisterBlock::kSize, &transfer.buffer[k128KRegistersAt]);

    // Each bank is read at $C000 with its number as the header's bank byte.
    // The progress covers all eight; a Cancel is taken between two banks (or
    // after the last one), never inside a receive, and no file is asked for.
    const uint8_t savedBank = transfer.bank;
    BlockRun result = BlockRun::Done;
    bool cancelled = false;
    {
        CLongCommand run(session, "128K SnapShot", long(k128KBanks) * (kBankBytes + kBlockReplyExtra));
        for (int bank = 0; bank < k128KBanks && result == BlockRun::Done; ++bank) {
            if (run.Cancelled()) {
                cancelled = true;
                break;
            }
            run.Part(Format("bank %d of %d", bank + 1, k128KBanks));
            // A log-in reads the registers and replaces transfer.bank, so make sure
            // of it before the bank byte is set, not inside the receive.
            if (!EnsureLoggedIn(session)) {
                result = BlockRun::NotLoggedIn;
                break;
            }
            transfer.bank = static_cast<uint8_t>(bank);
            UpdateMemoryMapText(session);
            transfer.bufferOffset = bank * kBankBytes;
            status.clear();
            result = ReceiveBlock(session, status);
            run.Advance(kBankBytes + kBlockReplyExtra);
        }
        if (result == BlockRun::Done && !cancelled)
            cancelled = run.CancelledInBlock();
    }
    transfer.bank = savedBank;
    if (result != BlockRun::Done)
        return Outcome::Failed;
    if (cancelled) {
        session.ShowStatusText(status + kCancelledLine);
        return Outcome::Cancelled;
    }
    return SaveSnapFile(session, &transfer.buffer[0], k128KRegistersAt + SnapRegisterBlock::kSize);
}
