// Memory blocks between the board and the transfer buffer, the transfer fields,
// "TX block", "RX block", "Jump" and the address presets.

#include "app/CompanionDlg.h"
#include "app/LongCommand.h"
#include "app/TextUtil.h"
#include "link/MonitorProtocol.h"

#include <algorithm>

namespace {

constexpr int kTries = 3;
constexpr int kRetryPauseMs = 500;
constexpr int kReceiveExtra = 4;             // lead byte, sum and trail byte around the data
constexpr int kSendExtra = 1 + 1 + 5 + 2 + 1;   // letter, prompt, header, sum, acknowledge
// A single block cannot be stopped halfway; Cancel says so when it is through.
constexpr const char* kCancelledAfterBlock = "\r\nCancelled: the block was already on the line and went through whole.";
constexpr int kLargestAnnouncedBlock = 65536;   // the header's 16-bit length; 0 stands for 65,536

bool OnlyReply(const CSerialPort& port, uint8_t byte)
{
    return port.m_rxCount == 1 && port.m_rxBuffer[0] == byte;
}

bool FirstReply(const CSerialPort& port, uint8_t byte)
{
    return port.m_rxCount > 0 && port.m_rxBuffer[0] == byte;
}

void AppendStatus(CCompanionDlg& dlg, std::string& status, const std::string& line)
{
    status += line;
    dlg.ShowStatusText(status);
}

}  // namespace

namespace {

// The header carries only the low 16 bits of the length: a 65,536-byte image
// goes out with 0 here, and all 65,536 bytes follow.
void SendBlockHeader(CCompanionDlg& dlg)
{
    const uint8_t header[Monitor::kBlockHeaderLength] = {
        dlg.m_blockBank,
        static_cast<uint8_t>(dlg.m_blockAddress), static_cast<uint8_t>(dlg.m_blockAddress >> 8),
        static_cast<uint8_t>(dlg.m_blockLength), static_cast<uint8_t>(dlg.m_blockLength >> 8)};
    dlg.m_port.Send(header, sizeof header);
}

// A block that would reach outside the transfer buffer, or outside what one
// reply can hold, is never sent or received.
bool BlockFits(const CCompanionDlg& dlg)
{
    return dlg.m_blockLength > 0 && dlg.m_blockLength <= kMaxBlockLength && dlg.m_bufferOffset >= 0 &&
           dlg.m_bufferOffset <= kTransferBufferSize - dlg.m_blockLength;
}

}  // namespace

int CCompanionDlg::SendBlock(std::string& status, bool replace, uint8_t letter)
{
    const uint8_t bank = m_blockBank;        // a log-in reads the registers and would replace it
    if (!EnsureLoggedIn())
        return 3;
    m_blockBank = bank;
    if (!BlockFits(*this)) {
        Message(Format("The block of %d bytes at buffer offset %d does not fit the transfer buffer.",
                       m_blockLength, m_bufferOffset));
        return 1;
    }

    const int n = m_blockLength;
    const uint8_t* data = m_transferBuffer.data() + m_bufferOffset;
    int result = 0;
    std::string failure;
    auto fail = [&](int code, const std::string& text, const std::string& line) {
        result = code;
        failure = text;
        AppendStatus(*this, status, line);
    };

    for (int attempt = 1; attempt <= kTries; ++attempt) {
        result = 0;
        const std::string line = Format("Sending %d Bytes... ", n);
        if (replace)
            status = line;
        else
            status += line;
        ShowStatusText(status);

        m_port.Drain();                      // late bytes must not be read as this reply
        m_port.Send(&letter, 1);
        m_port.WaitFor(1, Monitor::kReplyMs, true);
        if (OnlyReply(m_port, Monitor::kUnknown)) {
            AppendStatus(*this, status, "\r\nUnknown Command.");
            Message("Command Not Recognized.");
            return 1;                        // the monitor lacks the command: no point in retrying
        }
        if (FirstReply(m_port, Monitor::kHeaderPrompt)) {
            SendBlockHeader(*this);
            m_port.WaitFor(1, Monitor::kHeaderReplyMs, true);
        } else {
            fail(1, "No Reply or Sync Error.", "\r\nNo Reply or Sync Error.");
        }

        bool lastTry = attempt == kTries;
        if (OnlyReply(m_port, Monitor::kResyncFirst) && letter == Monitor::kSendFlash) {
            fail(1, "No Flashrom Installed.", "\r\nNo Flashrom Installed.");
            lastTry = true;
        } else if (FirstReply(m_port, Monitor::kAck)) {
            if (result == 0) {
                const uint16_t sum = BlockSum(data, n);
                const uint8_t sumBytes[2] = {static_cast<uint8_t>(sum), static_cast<uint8_t>(sum >> 8)};
                // A line that stops taking bytes (a board that stopped reading)
                // is told as such, not as a missing reply.
                const uint32_t took = m_port.Send(data, n);
                if (took != static_cast<uint32_t>(n) || m_port.Send(sumBytes, 2) != 2)
                    fail(1, "The block was not sent: the line stopped taking bytes.",
                         Format("\r\nThe line took %u of %d bytes.", took, n));
                else if (m_port.WaitFor(1, Monitor::kReplyMs, true) == 0)
                    fail(1, "No Reply.", "\r\nNo Reply.");
                else if (m_port.m_rxBuffer[0] != Monitor::kAck)
                    fail(2, "Communication Error", "\r\nCommunication Error.");
            }
        } else if (result == 0) {
            fail(1, "Sync Error.", "\r\nSync Error.");
        }

        if (result == 0)
            return 0;
        status.clear();                      // the control keeps showing the failed try
        m_clock->SleepMs(kRetryPauseMs);
        // A board that answers nothing at all gets no more tries: it is reported now.
        if (Resync() == ResyncResult::Silent || lastTry)
            break;
    }
    Message(failure);                        // once, after the last try
    return result;
}

int CCompanionDlg::ReceiveBlock(std::string& status)
{
    if (!EnsureLoggedIn())
        return 3;
    if (!BlockFits(*this)) {
        Message(Format("The block of %d bytes at buffer offset %d does not fit the transfer buffer.",
                       m_blockLength, m_bufferOffset));
        return 1;
    }

    const int n = m_blockLength;
    int result = 0;
    std::string failure;
    auto fail = [&](int code, const char* text, const std::string& line) {
        result = code;
        failure = text;
        AppendStatus(*this, status, line);
    };

    for (int attempt = 1; attempt <= kTries; ++attempt) {
        AppendStatus(*this, status, Format("Receiving %d Bytes... ", n));
        result = 0;
        m_port.Drain();
        m_port.Send(&Monitor::kReceiveBlock, 1);
        m_port.WaitFor(1, Monitor::kReplyMs, true);
        if (!FirstReply(m_port, Monitor::kHeaderPrompt))
            fail(1, "No Reply or Sync Error.", "\r\nNo Reply or Sync Error.");
        SendBlockHeader(*this);              // sent even without the prompt

        // One lead byte, the data, their sum (low byte first) and one trail byte.
        const int got = static_cast<int>(m_port.WaitFor(n + 4, Monitor::kReplyMs, true));
        const uint8_t* reply = m_port.m_rxBuffer;
        if (got < n + 4) {
            // A short reply outweighs a missing prompt: the user sees how much came.
            result = 1;
            failure = "Communication Error.";
            AppendStatus(*this, status, Format("\r\nReceived just %d bytes.", std::max(got - 4, 0)));
        } else if (reply[n + 1] != (BlockSum(reply + 1, n) & 0xFF) ||
                   reply[n + 2] != (BlockSum(reply + 1, n) >> 8)) {
            fail(2, "CheckSum Error.", "\r\nCheckSum Error.");
        }

        if (result == 0)
            break;
        status.clear();                      // the control keeps showing the failed try
        m_clock->SleepMs(kRetryPauseMs);
        if (Resync() == ResyncResult::Silent)
            break;                           // no more tries for a board that answers nothing
    }

    if (result != 0) {
        Message(failure);
        return result;
    }
    AppendStatus(*this, status, "[OK]");
    std::copy_n(m_port.m_rxBuffer + 1, n, m_transferBuffer.begin() + m_bufferOffset);
    return 0;
}

void CCompanionDlg::ReadTransferFields()
{
    UpdateData(true);
    m_blockAddress = static_cast<uint16_t>(AtoI(m_controls.zxAddress));
    m_blockLength = AtoI(m_controls.length);
    m_bufferOffset = AtoI(m_controls.bufferAddress);
    m_jumpAddress = static_cast<uint16_t>(AtoI(m_controls.jumpAddress));
}

void CCompanionDlg::ShowTransferFields()
{
    m_controls.zxAddress = Format("%u", m_blockAddress);
    m_controls.length = Format("%d", m_blockLength);
    m_controls.bufferAddress = Format("%d", m_bufferOffset);
    m_controls.jumpAddress = Format("%u", m_jumpAddress);
    UpdateData(false);
}

bool CCompanionDlg::CheckBlockRange()
{
    if (m_blockLength == 0) {
        Message("Please specify a Block Length > 0");
        return false;
    }
    if (static_cast<uint32_t>(m_blockLength) > kMaxBlockLength) {
        Message("Block Length too big");
        return false;
    }
    // The header announces only the low 16 bits: the board would take the
    // bytes beyond 65,536 as commands.
    if (m_blockLength > kLargestAnnouncedBlock) {
        Message(Format("Block Length too big: a block header announces at most %d bytes.",
                       kLargestAnnouncedBlock));
        return false;
    }
    if (m_bufferOffset < 0 || m_bufferOffset > kTransferBufferSize - m_blockLength) {
        Message(Format("Buffer Address %d with Length %d lies outside the transfer buffer "
                       "(0 to %d).",
                       m_bufferOffset, m_blockLength, kTransferBufferSize - 1));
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
        CLongCommand run(*this, "TX block", m_blockLength + kSendExtra);
        sent = SendBlock(status, true, Monitor::kSendRam) == 0;
        cancelled = run.Cancelled();
    }
    if (sent) {
        status += "[OK]";
        if (cancelled)
            status += kCancelledAfterBlock;
        ShowStatusText(status);
    }
    m_jumpAddress = m_blockAddress;
    ShowTransferFields();
    m_reloadAddress = m_blockAddress;
    m_reloadOffset = m_bufferOffset;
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
        CLongCommand run(*this, "RX block", m_blockLength + kReceiveExtra);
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
    const uint8_t command[3] = {Monitor::kJump, static_cast<uint8_t>(m_jumpAddress),
                                static_cast<uint8_t>(m_jumpAddress >> 8)};
    // Nothing answers a jump: a command the line did not take is the one sign of trouble.
    if (m_port.Send(command, sizeof command) != sizeof command) {
        Message("The JP Command was not sent: the line did not take it.");
        return Outcome::Failed;
    }
    m_loggedIn = false;                      // the board leaves the monitor and runs from there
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
