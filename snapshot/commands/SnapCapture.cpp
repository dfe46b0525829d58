// SPDX-License-Identifier: GPL-3.0-or-later
// The three capture commands of the "Snap" menu: the machine's register block
// with 'Q', its RAM through the block receive, then a .snap file.

#include "app/CompanionDlg.h"
#include "app/LongCommand.h"
#include "app/TextUtil.h"
#include "link/Bytes.h"
#include "link/MonitorProtocol.h"
#include "app/Files.h"
#include "snapshot/exchanges/Z80Registers.h"
#include "snapshot/commands/SnapFileChoice.h"
#include "snapshot/formats/SnapFile.h"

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

void SetCaptureFields(CCompanionDlg& dlg, const char* zxAddress, const char* length)
{
    dlg.m_controls.zxAddress = zxAddress;
    dlg.m_controls.bufferAddress = "0";
    dlg.m_controls.length = length;
    dlg.UpdateData(false);
    dlg.ReadTransferFields();
}

// Asks for the file and writes the version byte and `n` bytes from `data`,
// whole or not at all.
Outcome SaveSnapFile(CCompanionDlg& dlg, const uint8_t* data, size_t n)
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
    return Outcome::Done;
}

}  // namespace

// The block stays in the port's buffer for the caller.
bool CCompanionDlg::GetZ80Registers(std::string& statusText)
{
    statusText = "Getting Z80 Registers... ";
    ShowStatusText(statusText);
    const CZ80Registers regs = ReadZ80Registers(m_link.port);
    if (regs.result == Z80Read::Ok) {
        statusText += "[OK]\r\n";
        return true;
    }
    const char* text = Z80ReadMessage(regs.result);
    Message(text);
    if (regs.result != Z80Read::NotRecognized) {
        statusText += "\r\n";
        statusText += text;
        ShowStatusText(statusText);
    }
    return false;
}

// The 16K and 48K capture, on the transfer values the command has just set.
Outcome CCompanionDlg::CaptureSnapshot()
{
    std::string status;
    const bool gotRegisters = GetZ80Registers(status);
    ShowStatusText(status);
    if (!gotRegisters)
        return Outcome::Failed;

    uint8_t regs[SnapRegisterBlock::kSize];
    std::copy_n(m_link.port.m_rxBuffer, SnapRegisterBlock::kSize, regs);
    NoteInterruptState(m_link.logoutMode, regs[SnapRegisterBlock::kFlags]);
    // Only 48K memory is saved, so the machine must come back in 48K mode.
    regs[SnapRegisterBlock::kFlags] |= SnapRegisterBlock::kMode48K;

    // The stack is part of the saved memory only when SP points into it (a
    // push goes below SP, so SP at the very end still works).
    const int sp = regs[SnapRegisterBlock::kSpLow] | regs[SnapRegisterBlock::kSpHigh] << 8;
    // The machine's state makes a snapshot that could not run: none is taken.
    if (sp > m_transfer.address + m_transfer.length) {
        Message(Format(kStackAboveMessage, sp));
        return Outcome::Refused;
    }

    std::copy_n(regs, SnapRegisterBlock::kSize, &m_transfer.buffer[m_transfer.bufferOffset + m_transfer.length]);
    // One block: the bar follows its bytes on the line. A Cancel takes effect
    // when the block is through, before the file is asked for.
    bool received = false, cancelled = false;
    {
        CLongCommand run(*this, Format("%dK SnapShot", m_transfer.length / 1024), m_transfer.length + kBlockReplyExtra);
        received = ReceiveBlock(status) == 0;
        cancelled = received && run.Cancelled();
    }
    if (!received)
        return Outcome::Failed;
    if (cancelled) {
        ShowStatusText(status + kCancelledLine);
        return Outcome::Cancelled;
    }
    return SaveSnapFile(*this, &m_transfer.buffer[m_transfer.bufferOffset], m_transfer.length + SnapRegisterBlock::kSize);
}

// The log-in on demand reads the board's registers too; a request for them
// that goes unanswered has been told, but the snapshot does not depend on it.
Outcome CCompanionDlg::OnSnapshot16K()
{
    if (!EnsureLoggedIn())
        return Outcome::Failed;
    SetCaptureFields(*this, "16384", "16384");
    return CaptureSnapshot();
}

Outcome CCompanionDlg::OnSnapshot48K()
{
    if (!EnsureLoggedIn())
        return Outcome::Failed;
    SetCaptureFields(*this, "16384", "49152");
    return CaptureSnapshot();
}

Outcome CCompanionDlg::OnSnapshot128K()
{
    if (!EnsureLoggedIn())
        return Outcome::Failed;
    SetCaptureFields(*this, "49152", "16384");

    std::string status;
    const bool gotRegisters = GetZ80Registers(status);
    ShowStatusText(status);
    if (!gotRegisters)
        return Outcome::Failed;

    const uint8_t* regs = m_link.port.m_rxBuffer;
    NoteInterruptState(m_link.logoutMode, regs[SnapRegisterBlock::kFlags]);
    // With paging locked the board cannot page the banks in to be read.
    if (regs[SnapRegisterBlock::k7FFD] & SnapRegisterBlock::kPagingLock) {
        Message(Format(kLockedMessage, regs[SnapRegisterBlock::k7FFD]));
        return Outcome::Refused;
    }
    std::copy_n(regs, SnapRegisterBlock::kSize, &m_transfer.buffer[k128KRegistersAt]);

    // Each bank is read at $C000 with its number as the header's bank byte.
    // The progress covers all eight; a Cancel is taken between two banks (or
    // after the last one), never inside a receive, and no file is asked for.
    const uint8_t savedBank = m_transfer.bank;
    int result = 0;
    bool cancelled = false;
    {
        CLongCommand run(*this, "128K SnapShot", long(k128KBanks) * (kBankBytes + kBlockReplyExtra));
        for (int bank = 0; bank < k128KBanks && result == 0; ++bank) {
            if (run.Cancelled()) {
                cancelled = true;
                break;
            }
            run.Part(Format("bank %d of %d", bank + 1, k128KBanks));
            // A log-in reads the registers and replaces m_transfer.bank, so make sure
            // of it before the bank byte is set, not inside the receive.
            if (!EnsureLoggedIn()) {
                result = 3;
                break;
            }
            m_transfer.bank = static_cast<uint8_t>(bank);
            UpdateMemoryMapText();
            m_transfer.bufferOffset = bank * kBankBytes;
            status.clear();
            result = ReceiveBlock(status);
            run.Advance(kBankBytes + kBlockReplyExtra);
        }
        if (result == 0 && !cancelled)
            cancelled = run.Cancelled();
    }
    m_transfer.bank = savedBank;
    if (result != 0)
        return Outcome::Failed;
    if (cancelled) {
        ShowStatusText(status + kCancelledLine);
        return Outcome::Cancelled;
    }
    return SaveSnapFile(*this, &m_transfer.buffer[0], k128KRegistersAt + SnapRegisterBlock::kSize);
}
