// SPDX-License-Identifier: GPL-3.0-or-later
// Memory blocks between the board and the transfer buffer, the transfer fields,
// "TX block", "RX block", "Jump" and the address presets.

#include "link/Session.h"
#include "link/LongCommand.h"
#include "app/TextUtil.h"
#include "link/MonitorProtocol.h"
#include "link/Line.h"
#include "link/exchanges/BlockExchange.h"
#include "link/exchanges/JumpExchange.h"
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

// The front end hears the moment a block is through, before anything is
// shown of it: a stop asked after it does not undo the block's command.
void NoteBlockThrough(CSession& dlg)
{
    dlg.m_ui->BlockThrough();
}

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

// What both directions check before a block: a log-in, and a block that fits.
BlockResult ReadyForBlock(CSession& dlg)
{
    if (!EnsureLoggedIn(dlg))
        return BlockResult::NotLoggedIn;
    if (!BlockFits(dlg)) {
        dlg.Message(Format("The block of %d bytes at buffer offset %d does not fit the transfer buffer.",
                       dlg.m_transfer.length, dlg.m_transfer.bufferOffset));
        return BlockResult::DoesNotFit;
    }
    return BlockResult::Done;
}

}  // namespace

BlockResult SendBlock(CSession& dlg, std::string& status, bool replace, uint8_t letter)
{
    const uint8_t bank = dlg.m_transfer.bank;        // a log-in reads the registers and would replace it
    const BlockResult ready = ReadyForBlock(dlg);
    dlg.m_transfer.bank = bank;
    if (ready != BlockResult::Done)
        return ready;
    CLine line(dlg);
    const CBlockTry t = line.AttemptsInStep<CBlockTry>(
        kTries, kRetryPauseMs,
        [&] {
            const std::string start = Format("Sending %d Bytes... ", dlg.m_transfer.length);
            status = replace ? start : status + start;
            dlg.ShowStatusText(status);
            const CBlockTry sent = SendBlockTry(line.Port(), letter, HeaderOf(dlg),
                                                dlg.m_transfer.buffer.data() + dlg.m_transfer.bufferOffset);
            if (!sent.statusLines.empty())
                AppendStatus(dlg, status, sent.statusLines);
            if (!sent.Done() && !sent.commandUnknown)
                status.clear();              // the control keeps showing the failed try
            return sent;
        },
        [](const CBlockTry& sent) {
            // A monitor that lacks the command is in step and will not learn it;
            // a missing flash ROM stays missing, but the line is out of step.
            if (sent.Done() || sent.commandUnknown)
                return CLine::Next::Finish;
            return sent.noFlash ? CLine::Next::RecoverThenFinish : CLine::Next::RecoverThenRetry;
        });
    if (t.Done())
        NoteBlockThrough(dlg);
    else
        dlg.Message(WithGoneCause(t.failure, line));   // once, after the last try
    return t.result;
}

BlockResult ReceiveBlock(CSession& dlg, std::string& status)
{
    if (const BlockResult ready = ReadyForBlock(dlg); ready != BlockResult::Done)
        return ready;
    CLine line(dlg);
    const CBlockTry t = line.AttemptsInStep<CBlockTry>(
        kTries, kRetryPauseMs,
        [&] {
            AppendStatus(dlg, status, Format("Receiving %d Bytes... ", dlg.m_transfer.length));
            const CBlockTry received = ReceiveBlockTry(line.Port(), HeaderOf(dlg),
                                                       dlg.m_transfer.buffer.data() + dlg.m_transfer.bufferOffset);
            if (!received.statusLines.empty())
                AppendStatus(dlg, status, received.statusLines);
            if (!received.Done())
                status.clear();              // the control keeps showing the failed try
            return received;
        },
        [](const CBlockTry& received) {
            return received.Done() ? CLine::Next::Finish : CLine::Next::RecoverThenRetry;
        });
    if (!t.Done()) {
        dlg.Message(WithGoneCause(t.failure, line));
        return t.result;
    }
    NoteBlockThrough(dlg);
    AppendStatus(dlg, status, "[OK]");
    return BlockResult::Done;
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

Outcome CheckBlockRange(CSession& dlg)
{
    if (dlg.m_transfer.length == 0) {
        dlg.Message("Please specify a Block Length > 0");
        return Outcome::Refused;
    }
    if (static_cast<uint32_t>(dlg.m_transfer.length) > kMaxBlockLength) {
        dlg.Message("Block Length too big");
        return Outcome::Refused;
    }
    // The header announces only the low 16 bits: the board would take the
    // bytes beyond 65,536 as commands.
    if (dlg.m_transfer.length > kLargestAnnouncedBlock) {
        dlg.Message(Format("Block Length too big: a block header announces at most %d bytes.",
                       kLargestAnnouncedBlock));
        return Outcome::Refused;
    }
    if (dlg.m_transfer.bufferOffset < 0 || dlg.m_transfer.bufferOffset > kTransferBufferSize - dlg.m_transfer.length) {
        dlg.Message(Format("Buffer Address %d with Length %d lies outside the transfer buffer "
                       "(0 to %d).",
                       dlg.m_transfer.bufferOffset, dlg.m_transfer.length, kTransferBufferSize - 1));
        return Outcome::Refused;
    }
    return Outcome::Done;
}

Outcome OnTxBlock(CSession& dlg)
{
    ReadTransferFields(dlg);
    if (const Outcome range = CheckBlockRange(dlg); range != Outcome::Done)
        return range;
    std::string status;
    // One block: the bar follows its bytes on the line; a Cancel takes effect
    // once the block is through, never in the middle of it.
    bool sent = false, cancelled = false;
    {
        CLongCommand run(dlg, "TX block", dlg.m_transfer.length + kSendExtra);
        sent = SendBlock(dlg, status, true, Monitor::kSendRam) == BlockResult::Done;
        cancelled = run.CancelledInBlock();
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
    if (const Outcome range = CheckBlockRange(dlg); range != Outcome::Done)
        return range;
    std::string status;
    bool received = false, cancelled = false;
    {
        CLongCommand run(dlg, "RX block", dlg.m_transfer.length + kReceiveExtra);
        received = ReceiveBlock(dlg, status) == BlockResult::Done;
        cancelled = run.CancelledInBlock();
    }
    // A failed receive changed nothing in the buffer: the view keeps what it
    // shows (an imported picture, say) instead of being drawn again.
    if (!received)
        return Outcome::Failed;
    dlg.BufferChanged();                          // a received screen shows at once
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
    // Nothing answers a jump: a command the line did not take is the one sign of trouble.
    if (SendJump(dlg.m_link.port, dlg.m_transfer.jumpAddress) != JumpResult::Sent) {
        dlg.Message("The JP Command was not sent: the line did not take it.");
        return Outcome::Failed;
    }
    MarkLoggedIn(dlg, false);                     // the board leaves the monitor and runs from there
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

namespace {

// With "keep address" ticked the buffer offset follows the ZX address.
// True when the offset field was changed.
bool BufferAddressFollows(CSession& dlg)
{
    dlg.UpdateData(true);
    if (!dlg.m_controls.keepAddress || dlg.m_controls.bufferAddress == dlg.m_controls.zxAddress)
        return false;
    dlg.m_controls.bufferAddress = dlg.m_controls.zxAddress;
    dlg.UpdateData(false);
    return true;
}

}  // namespace

Outcome OnKeepAddress(CSession& dlg)
{
    if (BufferAddressFollows(dlg))
        dlg.BufferChanged();
    return Outcome::Done;
}

void OnChangeZxAddress(CSession& dlg)
{
    if (BufferAddressFollows(dlg))
        dlg.BufferChanged();
}

void OnChangeBufferAddress(CSession& dlg)
{
    BufferAddressFollows(dlg);
    dlg.BufferChanged();                     // the view follows the offset typed, or the one set back
}

void OnChangeLengthOrJump(CSession& dlg)
{
    dlg.UpdateData(true);
}
