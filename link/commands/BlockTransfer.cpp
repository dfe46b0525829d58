// SPDX-License-Identifier: GPL-3.0-or-later
// Memory blocks between the board and the transfer buffer, the transfer fields,
// "TX block", "RX block", "Jump" and the address presets.

#include "link/Session.h"
#include "link/LongCommand.h"
#include "app/TextUtil.h"
#include "link/MonitorProtocol.h"
#include "link/exchanges/BlockExchange.h"
#include "link/commands/LinkCommands.h"

#include <algorithm>

namespace {

constexpr int kTries = 3;
constexpr int kRetryPauseMs = 500;
constexpr int kReceiveExtra = 4;             // lead byte, sum and trail byte around the data
constexpr int kSendExtra = 1 + 1 + 5 + 2 + 1;   // letter, prompt, header, sum, acknowledge
// A single block cannot be stopped halfway; Cancel says so when it is through.
constexpr const char* kCancelledAfterBlock = "\r\nCancelled: the block was already on the line and went through whole.";
constexpr int kLargestAnnouncedBlock = 65536;   // the header's 16-bit length; 0 stands for 65,536

void AppendStatus(CSession& dlg, std::string& status, const std::string& line)
{
    status += line;
    dlg.ShowStatusText(status);
}

CBlockHeader HeaderOf(const CSession& dlg)
{
    return {dlg.m_transfer.bank, dlg.m_transfer.address, dlg.m_transfer.length};
}

// A block that would reach outside the transfer buffer, or outside what one
// reply can hold, is never sent or received.
bool BlockFits(const CSession& dlg)
{
    return dlg.m_transfer.length > 0 && dlg.m_transfer.length <= kMaxBlockLength && dlg.m_transfer.bufferOffset >= 0 &&
           dlg.m_transfer.bufferOffset <= kTransferBufferSize - dlg.m_transfer.length;
}

}  // namespace

int SendBlock(CSession& dlg, std::string& status, bool replace, uint8_t letter)
{
    const uint8_t bank = dlg.m_transfer.bank;        // a log-in reads the registers and would replace it
    if (!EnsureLoggedIn(dlg))
        return 3;
    dlg.m_transfer.bank = bank;
    if (!BlockFits(dlg)) {
        dlg.Message(Format("The block of %d bytes at buffer offset %d does not fit the transfer buffer.",
                       dlg.m_transfer.length, dlg.m_transfer.bufferOffset));
        return 1;
    }

    CBlockTry t;
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        const std::string line = Format("Sending %d Bytes... ", dlg.m_transfer.length);
        if (replace)
            status = line;
        else
            status += line;
        dlg.ShowStatusText(status);

        t = SendBlockTry(dlg.m_link.port, letter, HeaderOf(dlg), dlg.m_transfer.buffer.data() + dlg.m_transfer.bufferOffset);
        if (!t.statusLines.empty())
            AppendStatus(dlg, status, t.statusLines);
        if (t.Done())
            return 0;
        if (t.commandUnknown)
            break;                           // the monitor lacks the command: no point in retrying
        status.clear();                      // the control keeps showing the failed try
        dlg.m_clock->SleepMs(kRetryPauseMs);
        // A board that answers nothing at all gets no more tries: it is reported now.
        if (Resync(dlg) == ResyncResult::Silent || t.noFlash)
            break;
    }
    dlg.Message(t.failure);                      // once, after the last try
    return t.result;
}

int ReceiveBlock(CSession& dlg, std::string& status)
{
    if (!EnsureLoggedIn(dlg))
        return 3;
    if (!BlockFits(dlg)) {
        dlg.Message(Format("The block of %d bytes at buffer offset %d does not fit the transfer buffer.",
                       dlg.m_transfer.length, dlg.m_transfer.bufferOffset));
        return 1;
    }

    CBlockTry t;
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        AppendStatus(dlg, status, Format("Receiving %d Bytes... ", dlg.m_transfer.length));
        t = ReceiveBlockTry(dlg.m_link.port, HeaderOf(dlg));
        if (!t.statusLines.empty())
            AppendStatus(dlg, status, t.statusLines);
        if (t.Done())
            break;
        status.clear();                      // the control keeps showing the failed try
        dlg.m_clock->SleepMs(kRetryPauseMs);
        if (Resync(dlg) == ResyncResult::Silent)
            break;                           // no more tries for a board that answers nothing
    }

    if (!t.Done()) {
        dlg.Message(t.failure);
        return t.result;
    }
    AppendStatus(dlg, status, "[OK]");
    std::copy_n(dlg.m_link.port.m_rxBuffer + 1, dlg.m_transfer.length, dlg.m_transfer.buffer.begin() + dlg.m_transfer.bufferOffset);
    return 0;
}

void ReadTransferFields(CSession& dlg)
{
    dlg.UpdateData(true);
    dlg.m_transfer.address = static_cast<uint16_t>(AtoI(dlg.m_controls.zxAddress));
    dlg.m_transfer.length = AtoI(dlg.m_controls.length);
    dlg.m_transfer.bufferOffset = AtoI(dlg.m_controls.bufferAddress);
    dlg.m_transfer.jumpAddress = static_cast<uint16_t>(AtoI(dlg.m_controls.jumpAddress));
}

void ShowTransferFields(CSession& dlg)
{
    dlg.m_controls.zxAddress = Format("%u", dlg.m_transfer.address);
    dlg.m_controls.length = Format("%d", dlg.m_transfer.length);
    dlg.m_controls.bufferAddress = Format("%d", dlg.m_transfer.bufferOffset);
    dlg.m_controls.jumpAddress = Format("%u", dlg.m_transfer.jumpAddress);
    dlg.UpdateData(false);
}

bool CheckBlockRange(CSession& dlg)
{
    if (dlg.m_transfer.length == 0) {
        dlg.Message("Please specify a Block Length > 0");
        return false;
    }
    if (static_cast<uint32_t>(dlg.m_transfer.length) > kMaxBlockLength) {
        dlg.Message("Block Length too big");
        return false;
    }
    // The header announces only the low 16 bits: the board would take the
    // bytes beyond 65,536 as commands.
    if (dlg.m_transfer.length > kLargestAnnouncedBlock) {
        dlg.Message(Format("Block Length too big: a block header announces at most %d bytes.",
                       kLargestAnnouncedBlock));
        return false;
    }
    if (dlg.m_transfer.bufferOffset < 0 || dlg.m_transfer.bufferOffset > kTransferBufferSize - dlg.m_transfer.length) {
        dlg.Message(Format("Buffer Address %d with Length %d lies outside the transfer buffer "
                       "(0 to %d).",
                       dlg.m_transfer.bufferOffset, dlg.m_transfer.length, kTransferBufferSize - 1));
        return false;
    }
    return true;
}

Outcome OnTxBlock(CSession& dlg)
{
    ReadTransferFields(dlg);
    if (!CheckBlockRange(dlg))
        return Outcome::Refused;
    std::string status;
    // One block: the bar follows its bytes on the line; a Cancel takes effect
    // once the block is through, never in the middle of it.
    bool sent = false, cancelled = false;
    {
        CLongCommand run(dlg, "TX block", dlg.m_transfer.length + kSendExtra);
        sent = SendBlock(dlg, status, true, Monitor::kSendRam) == 0;
        cancelled = run.Cancelled();
    }
    if (sent) {
        status += "[OK]";
        if (cancelled)
            status += kCancelledAfterBlock;
        dlg.ShowStatusText(status);
    }
    dlg.m_transfer.jumpAddress = dlg.m_transfer.address;
    ShowTransferFields(dlg);
    dlg.m_transfer.reloadAddress = dlg.m_transfer.address;
    dlg.m_transfer.reloadOffset = dlg.m_transfer.bufferOffset;
    if (!sent)
        return Outcome::Failed;
    return cancelled ? Outcome::Cancelled : Outcome::Done;
}

Outcome OnRxBlock(CSession& dlg)
{
    ReadTransferFields(dlg);
    if (!CheckBlockRange(dlg))
        return Outcome::Refused;
    std::string status;
    bool received = false, cancelled = false;
    {
        CLongCommand run(dlg, "RX block", dlg.m_transfer.length + kReceiveExtra);
        received = ReceiveBlock(dlg, status) == 0;
        cancelled = run.Cancelled();
    }
    dlg.BufferChanged();                          // whatever the result: a received screen shows at once
    if (!received)
        return Outcome::Failed;
    if (cancelled) {
        dlg.ShowStatusText(status + kCancelledAfterBlock);
        return Outcome::Cancelled;
    }
    return Outcome::Done;
}

Outcome OnJump(CSession& dlg)
{
    if (!EnsureLoggedIn(dlg))
        return Outcome::Failed;
    ReadTransferFields(dlg);
    const uint8_t command[3] = {Monitor::kJump, static_cast<uint8_t>(dlg.m_transfer.jumpAddress),
                                static_cast<uint8_t>(dlg.m_transfer.jumpAddress >> 8)};
    // Nothing answers a jump: a command the line did not take is the one sign of trouble.
    if (dlg.m_link.port.Send(command, sizeof command) != sizeof command) {
        dlg.Message("The JP Command was not sent: the line did not take it.");
        return Outcome::Failed;
    }
    dlg.m_link.loggedIn = false;                      // the board leaves the monitor and runs from there
    dlg.m_link.stateKnown = true;
    dlg.m_controls.logInButton = "Log IN";
    dlg.UpdateData(false);
    dlg.Message("JP Command sent.", MsgIcon::Information);
    return Outcome::Done;
}

namespace {

struct CPresetFields {
    const char* address;
    const char* length;                      // nullptr: unchanged
};

CPresetFields PresetFields(Preset preset)
{
    using P = Preset;
    switch (preset) {
    case P::RomSpace: return {"0", "16384"};
    case P::First16K: return {"16384", "16384"};
    case P::Area0x8000: return {"32768", "32768"};
    case P::Area48K: return {"16384", "49152"};
    case P::Screen: return {"16384", "6912"};
    case P::Upper16K: return {"49152", "16384"};
    case P::Addr30000: return {"30000", nullptr};
    case P::Addr40000: return {"40000", nullptr};
    }
    return {"0", nullptr};
}

}  // namespace

Outcome OnPreset(CSession& dlg, Preset preset)
{
    dlg.UpdateData(true);
    const std::string oldOffset = dlg.m_controls.bufferAddress;
    const CPresetFields fields = PresetFields(preset);
    dlg.m_controls.zxAddress = fields.address;
    if (fields.length)
        dlg.m_controls.length = fields.length;
    dlg.m_controls.bufferAddress = dlg.m_controls.keepAddress ? dlg.m_controls.zxAddress : "0";
    dlg.UpdateData(false);
    ReadTransferFields(dlg);
    if (dlg.m_controls.bufferAddress != oldOffset)
        dlg.BufferChanged();                      // the view follows the buffer offset
    return Outcome::Done;
}

Outcome OnKeepAddress(CSession& dlg)
{
    dlg.UpdateData(true);
    if (dlg.m_controls.keepAddress && dlg.m_controls.bufferAddress != dlg.m_controls.zxAddress) {
        dlg.m_controls.bufferAddress = dlg.m_controls.zxAddress;
        dlg.UpdateData(false);
        dlg.BufferChanged();
    }
    return Outcome::Done;
}

void OnChangeZxAddress(CSession& dlg)
{
    dlg.UpdateData(true);
    if (dlg.m_controls.keepAddress && dlg.m_controls.bufferAddress != dlg.m_controls.zxAddress) {
        dlg.m_controls.bufferAddress = dlg.m_controls.zxAddress;
        dlg.UpdateData(false);
        dlg.BufferChanged();
    }
}

void OnChangeBufferAddress(CSession& dlg)
{
    dlg.UpdateData(true);
    if (dlg.m_controls.keepAddress && dlg.m_controls.bufferAddress != dlg.m_controls.zxAddress) {
        dlg.m_controls.bufferAddress = dlg.m_controls.zxAddress;
        dlg.UpdateData(false);
    }
    dlg.BufferChanged();
}

void OnChangeLengthOrJump(CSession& dlg)
{
    dlg.UpdateData(true);
}
