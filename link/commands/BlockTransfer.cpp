// SPDX-License-Identifier: GPL-3.0-or-later
// Memory blocks between the board and the transfer buffer, the transfer fields,
// "TX block", "RX block", "Jump" and the address presets.

#include "app/CompanionDlg.h"
#include "app/LongCommand.h"
#include "app/TextUtil.h"
#include "link/MonitorProtocol.h"
#include "link/exchanges/BlockExchange.h"

#include <algorithm>

namespace {

constexpr int kTries = 3;
constexpr int kRetryPauseMs = 500;
constexpr int kReceiveExtra = 4;             // lead byte, sum and trail byte around the data
constexpr int kSendExtra = 1 + 1 + 5 + 2 + 1;   // letter, prompt, header, sum, acknowledge
// A single block cannot be stopped halfway; Cancel says so when it is through.
constexpr const char* kCancelledAfterBlock = "\r\nCancelled: the block was already on the line and went through whole.";
constexpr int kLargestAnnouncedBlock = 65536;   // the header's 16-bit length; 0 stands for 65,536

void AppendStatus(CCompanionDlg& dlg, std::string& status, const std::string& line)
{
    status += line;
    dlg.ShowStatusText(status);
}

CBlockHeader HeaderOf(const CCompanionDlg& dlg)
{
    return {dlg.m_transfer.bank, dlg.m_transfer.address, dlg.m_transfer.length};
}

// A block that would reach outside the transfer buffer, or outside what one
// reply can hold, is never sent or received.
bool BlockFits(const CCompanionDlg& dlg)
{
    return dlg.m_transfer.length > 0 && dlg.m_transfer.length <= kMaxBlockLength && dlg.m_transfer.bufferOffset >= 0 &&
           dlg.m_transfer.bufferOffset <= kTransferBufferSize - dlg.m_transfer.length;
}

}  // namespace

int CCompanionDlg::SendBlock(std::string& status, bool replace, uint8_t letter)
{
    const uint8_t bank = m_transfer.bank;        // a log-in reads the registers and would replace it
    if (!EnsureLoggedIn())
        return 3;
    m_transfer.bank = bank;
    if (!BlockFits(*this)) {
        Message(Format("The block of %d bytes at buffer offset %d does not fit the transfer buffer.",
                       m_transfer.length, m_transfer.bufferOffset));
        return 1;
    }

    CBlockTry t;
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        const std::string line = Format("Sending %d Bytes... ", m_transfer.length);
        if (replace)
            status = line;
        else
            status += line;
        ShowStatusText(status);

        t = SendBlockTry(m_link.port, letter, HeaderOf(*this), m_transfer.buffer.data() + m_transfer.bufferOffset);
        if (!t.statusLines.empty())
            AppendStatus(*this, status, t.statusLines);
        if (t.Done())
            return 0;
        if (t.commandUnknown)
            break;                           // the monitor lacks the command: no point in retrying
        status.clear();                      // the control keeps showing the failed try
        m_clock->SleepMs(kRetryPauseMs);
        // A board that answers nothing at all gets no more tries: it is reported now.
        if (Resync() == ResyncResult::Silent || t.noFlash)
            break;
    }
    Message(t.failure);                      // once, after the last try
    return t.result;
}

int CCompanionDlg::ReceiveBlock(std::string& status)
{
    if (!EnsureLoggedIn())
        return 3;
    if (!BlockFits(*this)) {
        Message(Format("The block of %d bytes at buffer offset %d does not fit the transfer buffer.",
                       m_transfer.length, m_transfer.bufferOffset));
        return 1;
    }

    CBlockTry t;
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        AppendStatus(*this, status, Format("Receiving %d Bytes... ", m_transfer.length));
        t = ReceiveBlockTry(m_link.port, HeaderOf(*this));
        if (!t.statusLines.empty())
            AppendStatus(*this, status, t.statusLines);
        if (t.Done())
            break;
        status.clear();                      // the control keeps showing the failed try
        m_clock->SleepMs(kRetryPauseMs);
        if (Resync() == ResyncResult::Silent)
            break;                           // no more tries for a board that answers nothing
    }

    if (!t.Done()) {
        Message(t.failure);
        return t.result;
    }
    AppendStatus(*this, status, "[OK]");
    std::copy_n(m_link.port.m_rxBuffer + 1, m_transfer.length, m_transfer.buffer.begin() + m_transfer.bufferOffset);
    return 0;
}

void CCompanionDlg::ReadTransferFields()
{
    UpdateData(true);
    m_transfer.address = static_cast<uint16_t>(AtoI(m_controls.zxAddress));
    m_transfer.length = AtoI(m_controls.length);
    m_transfer.bufferOffset = AtoI(m_controls.bufferAddress);
    m_transfer.jumpAddress = static_cast<uint16_t>(AtoI(m_controls.jumpAddress));
}

void CCompanionDlg::ShowTransferFields()
{
    m_controls.zxAddress = Format("%u", m_transfer.address);
    m_controls.length = Format("%d", m_transfer.length);
    m_controls.bufferAddress = Format("%d", m_transfer.bufferOffset);
    m_controls.jumpAddress = Format("%u", m_transfer.jumpAddress);
    UpdateData(false);
}

bool CCompanionDlg::CheckBlockRange()
{
    if (m_transfer.length == 0) {
        Message("Please specify a Block Length > 0");
        return false;
    }
    if (static_cast<uint32_t>(m_transfer.length) > kMaxBlockLength) {
        Message("Block Length too big");
        return false;
    }
    // The header announces only the low 16 bits: the board would take the
    // bytes beyond 65,536 as commands.
    if (m_transfer.length > kLargestAnnouncedBlock) {
        Message(Format("Block Length too big: a block header announces at most %d bytes.",
                       kLargestAnnouncedBlock));
        return false;
    }
    if (m_transfer.bufferOffset < 0 || m_transfer.bufferOffset > kTransferBufferSize - m_transfer.length) {
        Message(Format("Buffer Address %d with Length %d lies outside the transfer buffer "
                       "(0 to %d).",
                       m_transfer.bufferOffset, m_transfer.length, kTransferBufferSize - 1));
        return false;
    }
    return true;
}

Outcome CCompanionDlg::OnTxBlock()
{
    ReadTransferFields();
    if (!CheckBlockRange())
        return Outcome::Refused;
    std::string status;
    // One block: the bar follows its bytes on the line; a Cancel takes effect
    // once the block is through, never in the middle of it.
    bool sent = false, cancelled = false;
    {
        CLongCommand run(*this, "TX block", m_transfer.length + kSendExtra);
        sent = SendBlock(status, true, Monitor::kSendRam) == 0;
        cancelled = run.Cancelled();
    }
    if (sent) {
        status += "[OK]";
        if (cancelled)
            status += kCancelledAfterBlock;
        ShowStatusText(status);
    }
    m_transfer.jumpAddress = m_transfer.address;
    ShowTransferFields();
    m_transfer.reloadAddress = m_transfer.address;
    m_transfer.reloadOffset = m_transfer.bufferOffset;
    if (!sent)
        return Outcome::Failed;
    return cancelled ? Outcome::Cancelled : Outcome::Done;
}

Outcome CCompanionDlg::OnRxBlock()
{
    ReadTransferFields();
    if (!CheckBlockRange())
        return Outcome::Refused;
    std::string status;
    bool received = false, cancelled = false;
    {
        CLongCommand run(*this, "RX block", m_transfer.length + kReceiveExtra);
        received = ReceiveBlock(status) == 0;
        cancelled = run.Cancelled();
    }
    RenderScreen();                          // whatever the result: a received screen shows at once
    if (!received)
        return Outcome::Failed;
    if (cancelled) {
        ShowStatusText(status + kCancelledAfterBlock);
        return Outcome::Cancelled;
    }
    return Outcome::Done;
}

Outcome CCompanionDlg::OnJump()
{
    if (!EnsureLoggedIn())
        return Outcome::Failed;
    ReadTransferFields();
    const uint8_t command[3] = {Monitor::kJump, static_cast<uint8_t>(m_transfer.jumpAddress),
                                static_cast<uint8_t>(m_transfer.jumpAddress >> 8)};
    // Nothing answers a jump: a command the line did not take is the one sign of trouble.
    if (m_link.port.Send(command, sizeof command) != sizeof command) {
        Message("The JP Command was not sent: the line did not take it.");
        return Outcome::Failed;
    }
    m_link.loggedIn = false;                      // the board leaves the monitor and runs from there
    m_link.stateKnown = true;
    m_controls.logInButton = "Log IN";
    UpdateData(false);
    Message("JP Command sent.", MsgIcon::Information);
    return Outcome::Done;
}

namespace {

struct CPresetFields {
    const char* address;
    const char* length;                      // nullptr: unchanged
};

CPresetFields PresetFields(CCompanionDlg::Preset preset)
{
    using P = CCompanionDlg::Preset;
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

Outcome CCompanionDlg::OnPreset(Preset preset)
{
    UpdateData(true);
    const std::string oldOffset = m_controls.bufferAddress;
    const CPresetFields fields = PresetFields(preset);
    m_controls.zxAddress = fields.address;
    if (fields.length)
        m_controls.length = fields.length;
    m_controls.bufferAddress = m_controls.keepAddress ? m_controls.zxAddress : "0";
    UpdateData(false);
    ReadTransferFields();
    if (m_controls.bufferAddress != oldOffset)
        RenderScreen();                      // the view follows the buffer offset
    return Outcome::Done;
}

Outcome CCompanionDlg::OnKeepAddress()
{
    UpdateData(true);
    if (m_controls.keepAddress && m_controls.bufferAddress != m_controls.zxAddress) {
        m_controls.bufferAddress = m_controls.zxAddress;
        UpdateData(false);
        RenderScreen();
    }
    return Outcome::Done;
}

void CCompanionDlg::OnChangeZxAddress()
{
    UpdateData(true);
    if (m_controls.keepAddress && m_controls.bufferAddress != m_controls.zxAddress) {
        m_controls.bufferAddress = m_controls.zxAddress;
        UpdateData(false);
        RenderScreen();
    }
}

void CCompanionDlg::OnChangeBufferAddress()
{
    UpdateData(true);
    if (m_controls.keepAddress && m_controls.bufferAddress != m_controls.zxAddress) {
        m_controls.bufferAddress = m_controls.zxAddress;
        UpdateData(false);
    }
    RenderScreen();
}

void CCompanionDlg::OnChangeLengthOrJump()
{
    UpdateData(true);
}
