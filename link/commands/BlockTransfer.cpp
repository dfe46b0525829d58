// SPDX-License-Identifier: GPL-3.0-or-later
// Memory blocks between the board and the transfer buffer, the transfer fields,
// "TX block", "RX block", "Jump" and the address presets.

#include "link/Session.h"
#include "link/LongCommand.h"
#include "base/TextUtil.h"
#include "link/MonitorProtocol.h"
#include "link/Line.h"
#include "link/exchanges/BlockExchange.h"
#include "link/exchanges/JumpExchange.h"
#include "link/commands/LinkHandlers.h"

#include <algorithm>

namespace {

constexpr CRetryPolicy kBlockRetries{3, 500, false};
constexpr int kReceiveExtra = 4;             // lead byte, sum and trail byte around the data
constexpr int kSendExtra = 1 + 1 + 5 + 2 + 1;   // letter, prompt, header, sum, acknowledge
// A single block cannot be stopped halfway; Cancel says so when it is through.
constexpr const char* kCancelledAfterBlock = "\r\nCancelled: the block was already on the line and went through whole.";
constexpr int kLargestAnnouncedBlock = 65536;   // the header's 16-bit length; 0 stands for 65,536

// The front end hears the moment a block is through, before anything is
// shown of it: a stop asked after it does not undo the block's command.
void NoteBlockThrough(CFrontEnd& ui)
{
    ui.BlockThrough();
}

void AppendStatus(CSession& session, std::string& status, const std::string& line)
{
    status += line;
    session.ShowStatusText(status);
}

CBlockHeader HeaderOf(const CTransferState& transfer)
{
    return {transfer.bank, transfer.address, transfer.length};
}

// A block that would reach outside the transfer buffer, or outside what one
// reply can hold, is never sent or received.
bool BlockFits(const CTransferState& transfer)
{
    return transfer.length > 0 && transfer.length <= kMaxBlockLength && transfer.bufferOffset >= 0 &&
           transfer.bufferOffset <= kTransferBufferSize - transfer.length;
}

// What both directions check before a block: a log-in, and a block that fits.
BlockRun ReadyForBlock(CSession& session)
{
    if (!EnsureLoggedIn(session))
        return BlockRun::NotLoggedIn;
    if (!BlockFits(session.Transfer())) {
        session.Message(Format("The block of %d bytes at buffer offset %d does not fit the transfer buffer.",
                       session.Transfer().length, session.Transfer().bufferOffset));
        return BlockRun::DoesNotFit;
    }
    return BlockRun::Done;
}

// The command's end after its last try on the wire.
BlockRun RunOf(const CBlockResult& last)
{
    switch (last.kind) {
    case CBlockResult::Kind::Ok: return BlockRun::Done;
    case CBlockResult::Kind::Failed: return BlockRun::Failed;
    case CBlockResult::Kind::BadData: return BlockRun::BadData;
    }
    return BlockRun::Failed;
}

}  // namespace

BlockRun SendBlock(CSession& session, std::string& status, bool replace, uint8_t letter)
{
    CTransferState& transfer = session.Transfer();
    const uint8_t bank = transfer.bank;      // a log-in reads the registers and would replace it
    const BlockRun ready = ReadyForBlock(session);
    transfer.bank = bank;
    if (ready != BlockRun::Done)
        return ready;
    CLine line = BoardLine(session);
    const CBlockResult t = line.Retry<CBlockResult>(
        kBlockRetries,
        [&] {
            const std::string start = Format("Sending %d Bytes... ", transfer.length);
            status = replace ? start : status + start;
            session.ShowStatusText(status);
            const CBlockResult sent = SendBlockTry(line.Port(), letter, HeaderOf(transfer),
                                                transfer.buffer.data() + transfer.bufferOffset);
            if (!BlockStatusText(sent).empty())
                AppendStatus(session, status, BlockStatusText(sent));
            if (!sent.ok() && !sent.commandUnknown)
                status.clear();              // the control keeps showing the failed try
            return sent;
        },
        [](const CBlockResult& sent) {
            // A monitor that lacks the command is in step and will not learn it;
            // a missing flash ROM stays missing, but the line is out of step.
            if (sent.ok() || sent.commandUnknown)
                return Next::Finish;
            return sent.noFlash ? Next::RecoverThenFinish : Next::RecoverThenRetry;
        }).result;
    if (t.ok())
        NoteBlockThrough(session.Ui());
    else
        session.Message(WithGoneCause(session, BlockProblemText(t), line));   // once, after the last try
    return RunOf(t);
}

BlockRun ReceiveBlock(CSession& session, std::string& status)
{
    CTransferState& transfer = session.Transfer();
    if (const BlockRun ready = ReadyForBlock(session); ready != BlockRun::Done)
        return ready;
    CLine line = BoardLine(session);
    const CBlockResult t = line.Retry<CBlockResult>(
        kBlockRetries,
        [&] {
            AppendStatus(session, status, Format("Receiving %d Bytes... ", transfer.length));
            const CBlockResult received = ReceiveBlockTry(line.Port(), HeaderOf(transfer),
                                                       transfer.buffer.data() + transfer.bufferOffset);
            if (!BlockStatusText(received).empty())
                AppendStatus(session, status, BlockStatusText(received));
            if (!received.ok())
                status.clear();              // the control keeps showing the failed try
            return received;
        },
        [](const CBlockResult& received) {
            return received.ok() ? Next::Finish : Next::RecoverThenRetry;
        }).result;
    if (!t.ok()) {
        session.Message(WithGoneCause(session, BlockProblemText(t), line));
        return RunOf(t);
    }
    NoteBlockThrough(session.Ui());
    AppendStatus(session, status, "[OK]");
    return BlockRun::Done;
}

void ReadTransferFields(CSession& session)
{
    CTransferState& transfer = session.Transfer();
    session.UpdateData(true);
    transfer.address = static_cast<uint16_t>(AtoI(session.Controls().zxAddress));
    transfer.length = AtoI(session.Controls().length);
    transfer.bufferOffset = AtoI(session.Controls().bufferAddress);
    transfer.jumpAddress = static_cast<uint16_t>(AtoI(session.Controls().jumpAddress));
}

void ShowTransferFields(CSession& session)
{
    CTransferState& transfer = session.Transfer();
    session.Controls().zxAddress = Format("%u", transfer.address);
    session.Controls().length = Format("%d", transfer.length);
    session.Controls().bufferAddress = Format("%d", transfer.bufferOffset);
    session.Controls().jumpAddress = Format("%u", transfer.jumpAddress);
    session.UpdateData(false);
}

Outcome CheckBlockRange(CSession& session)
{
    if (session.Transfer().length == 0) {
        session.Message("Please specify a Block Length > 0");
        return Outcome::Refused;
    }
    if (static_cast<uint32_t>(session.Transfer().length) > kMaxBlockLength) {
        session.Message("Block Length too big");
        return Outcome::Refused;
    }
    // The header announces only the low 16 bits: the board would take the
    // bytes beyond 65,536 as commands.
    if (session.Transfer().length > kLargestAnnouncedBlock) {
        session.Message(Format("Block Length too big: a block header announces at most %d bytes.",
                       kLargestAnnouncedBlock));
        return Outcome::Refused;
    }
    const CTransferState& t = session.Transfer();
    if (t.bufferOffset < 0 || t.bufferOffset > kTransferBufferSize - t.length) {
        session.Message(Format("Buffer Address %d with Length %d lies outside the transfer buffer "
                               "(0 to %d).",
                               t.bufferOffset, t.length, kTransferBufferSize - 1));
        return Outcome::Refused;
    }
    return Outcome::Done;
}

Outcome OnTxBlock(CSession& session)
{
    CTransferState& transfer = session.Transfer();
    ReadTransferFields(session);
    if (const Outcome range = CheckBlockRange(session); range != Outcome::Done)
        return range;
    std::string status;
    // One block: the bar follows its bytes on the line; a Cancel takes effect
    // once the block is through, never in the middle of it.
    bool sent = false, cancelled = false;
    {
        CLongCommand run(session, "TX block", transfer.length + kSendExtra);
        sent = SendBlock(session, status, true, Monitor::kSendRam) == BlockRun::Done;
        cancelled = run.CancelledInBlock();
    }
    if (sent) {
        status += "[OK]";
        if (cancelled)
            status += kCancelledAfterBlock;
        session.ShowStatusText(status);
    }
    transfer.jumpAddress = transfer.address;
    ShowTransferFields(session);
    transfer.reloadAddress = transfer.address;
    transfer.reloadOffset = transfer.bufferOffset;
    if (!sent)
        return Outcome::Failed;
    return cancelled ? Outcome::Cancelled : Outcome::Done;
}

Outcome OnRxBlock(CSession& session)
{
    ReadTransferFields(session);
    if (const Outcome range = CheckBlockRange(session); range != Outcome::Done)
        return range;
    std::string status;
    bool received = false, cancelled = false;
    {
        CLongCommand run(session, "RX block", session.Transfer().length + kReceiveExtra);
        received = ReceiveBlock(session, status) == BlockRun::Done;
        cancelled = run.CancelledInBlock();
    }
    // A failed receive changed nothing in the buffer: the view keeps what it
    // shows (an imported picture, say) instead of being drawn again.
    if (!received)
        return Outcome::Failed;
    session.BufferChanged();                          // a received screen shows at once
    if (cancelled) {
        session.ShowStatusText(status + kCancelledAfterBlock);
        return Outcome::Cancelled;
    }
    return Outcome::Done;
}

Outcome OnJump(CSession& session)
{
    if (!EnsureLoggedIn(session))
        return Outcome::Failed;
    ReadTransferFields(session);
    // Nothing answers a jump: a command the line did not take is the one sign of trouble.
    if (!SendJump(session.Link().port, session.Transfer().jumpAddress).ok()) {
        session.Message("The JP Command was not sent: the line did not take it.");
        return Outcome::Failed;
    }
    MarkLoggedIn(session, false);                     // the board leaves the monitor and runs from there
    session.Message("JP Command sent.", MsgIcon::Information);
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

Outcome OnPreset(CSession& session, Preset preset)
{
    session.UpdateData(true);
    const std::string oldOffset = session.Controls().bufferAddress;
    const CPresetFields fields = PresetFields(preset);
    session.Controls().zxAddress = fields.address;
    if (fields.length)
        session.Controls().length = fields.length;
    session.Controls().bufferAddress = session.Controls().keepAddress ? session.Controls().zxAddress : "0";
    session.UpdateData(false);
    ReadTransferFields(session);
    if (session.Controls().bufferAddress != oldOffset)
        session.BufferChanged();                      // the view follows the buffer offset
    return Outcome::Done;
}

namespace {

// With "keep address" ticked the buffer offset follows the ZX address.
// True when the offset field was changed.
bool BufferAddressFollows(CSession& session)
{
    session.UpdateData(true);
    if (!session.Controls().keepAddress || session.Controls().bufferAddress == session.Controls().zxAddress)
        return false;
    session.Controls().bufferAddress = session.Controls().zxAddress;
    session.UpdateData(false);
    return true;
}

}  // namespace

Outcome OnKeepAddress(CSession& session)
{
    if (BufferAddressFollows(session))
        session.BufferChanged();
    return Outcome::Done;
}

void OnChangeZxAddress(CSession& session)
{
    if (BufferAddressFollows(session))
        session.BufferChanged();
}

void OnChangeBufferAddress(CSession& session)
{
    BufferAddressFollows(session);
    session.BufferChanged();                     // the view follows the offset typed, or the one set back
}

void OnChangeLengthOrJump(CSession& session)
{
    session.UpdateData(true);
}
