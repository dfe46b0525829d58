// SPDX-License-Identifier: GPL-3.0-or-later
// Memory blocks of the transfer buffer in raw files, "dump.bin", and the
// reload-and-run cycle of firmware development.

#include "app/CompanionDlg.h"
#include "app/TextUtil.h"
#include "link/MonitorProtocol.h"
#include "app/Files.h"
#include "snapshot/commands/SnapFileChoice.h"
#include "snapshot/formats/SnapFile.h"
#include "snapshot/SnapshotState.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kFullLengthLimit = 65536;      // a block length shorter than this is taken from the file
constexpr const char* kDumpFile = "dump.bin";
constexpr size_t kDumpTextLimit = 5000;

const CFileQuery kSaveRawQuery{"Save Raw Memory", {{"BIN *.bin", "*.bin"}}, "zx-data", "bin"};

CFileQuery LoadRawQuery()
{
    CFileQuery query{"Open Raw Memory File", {{"ROM *.rom; BIN *.bin", "*.rom;*.bin"}}, "zx-data", "bin"};
    query.mustExist = true;
    return query;
}

// Opens the range dialog with these values; Done when it ended with OK on a
// range that lies inside the buffer.
Outcome AskRange(CCompanionDlg& dlg, const char* title, int address, int length)
{
    CAddrLenDlg& range = dlg.m_snapshot->addrLenDlg;
    range.m_title = title;
    range.m_address = address;
    range.m_length = length;
    range.OnInitDialog();
    if (!dlg.m_ui->RunModal(range))
        return Outcome::Cancelled;
    // The dialog refuses such a range itself; a front end that fills the
    // members directly must not get one past it either.
    if (!AddressRangeFits(range.m_address, range.m_length)) {
        dlg.Message("Address Range exceeds size of Buffer.");
        return Outcome::Refused;
    }
    return Outcome::Done;
}

// Reads at most `maximum` bytes of the file at `path` to `dest`. Returns the
// count, or -1 when the file cannot be opened or read; then `dest` is unchanged.
long ReadInto(const std::string& path, uint8_t* dest, long maximum)
{
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadFileStart(path, static_cast<size_t>(std::max(maximum, 0L)), bytes, why))
        return -1;
    std::copy(bytes.begin(), bytes.end(), dest);
    return static_cast<long>(bytes.size());
}

std::string DumpListing(const uint8_t* bytes, uint32_t n)
{
    std::string text = Format("%u Bytes received at 0-offset: ", n);
    for (uint32_t i = 0; i < n; ++i) {
        const std::string entry = Format("$%X ", bytes[i]);
        if (text.size() + entry.size() > kDumpTextLimit)
            break;
        text += entry;
    }
    return text;
}

}  // namespace

Outcome CCompanionDlg::SaveMemoryBlock()
{
    if (const Outcome range = AskRange(*this, "Save Block", m_transfer.bufferOffset, m_transfer.length); range != Outcome::Done)
        return range;
    const std::optional<std::string> path = ChooseSaveFile(kSaveRawQuery);
    if (!path)
        return Outcome::Cancelled;
    std::string why;
    // An empty range may start at the very end: point there, never index there.
    const CFileChunk block{m_transfer.buffer.data() + m_snapshot->addrLenDlg.m_address, static_cast<size_t>(m_snapshot->addrLenDlg.m_length)};
    if (!WriteWholeFile(*path, {block}, why)) {
        Message(Format("The memory block was not saved (%s).\r\nNo file was written.", why.c_str()));
        return Outcome::Failed;
    }
    return Outcome::Done;
}

Outcome CCompanionDlg::LoadMemoryFile()
{
    const int rest = kTransferBufferSize - m_transfer.bufferOffset;
    if (const Outcome range = AskRange(*this, "Load Block", m_transfer.bufferOffset, rest); range != Outcome::Done)
        return range;
    const std::optional<std::string> path = ChooseOpenFile(LoadRawQuery());
    if (!path)
        return Outcome::Cancelled;

    const int address = m_snapshot->addrLenDlg.m_address;
    const long n = ReadInto(*path, m_transfer.buffer.data() + address, m_snapshot->addrLenDlg.m_length);
    if (n < 0) {
        Message(kUnableToOpen);
        return Outcome::Failed;
    }
    m_snapshot->lastLoadedFile = *path;
    Message(Format("%ld Bytes read at Address $%X.", n, address), MsgIcon::Information);

    UpdateData(true);
    m_transfer.address = static_cast<uint16_t>(AtoI(m_controls.zxAddress));
    if (n < kFullLengthLimit)
        m_transfer.length = static_cast<int32_t>(n);
    ShowTransferFields();
    RenderScreen();
    return Outcome::Done;
}

// No log-in and no command: whatever the board has sent unasked. The bytes
// reach the buffer and the listing even when "dump.bin" cannot be written;
// the command has failed then all the same.
Outcome CCompanionDlg::DummyReceive()
{
    const uint32_t n = m_link.port.Poll(CSerialPort::kBufferSize, true);
    std::copy_n(m_link.port.m_rxBuffer, n, m_transfer.buffer.begin());

    std::string why;
    const bool written = WriteWholeFile(kDumpFile, {{m_link.port.m_rxBuffer, n}}, why);
    if (!written)
        Message(Format("\"%s\" was not written (%s).", kDumpFile, why.c_str()));
    Message(DumpListing(m_link.port.m_rxBuffer, n), MsgIcon::Information);

    m_controls.bufferAddress = "0";
    m_controls.length = std::to_string(n);
    UpdateData(false);
    ReadTransferFields();
    return written ? Outcome::Done : Outcome::Failed;
}

Outcome CCompanionDlg::ReloadAndJump()
{
    if (m_snapshot->lastLoadedFile.empty() || KindOfPath(m_snapshot->lastLoadedFile) != PathKind::Regular) {
        Message(kUnableToOpen);
        return Outcome::Failed;
    }
    // The offset comes from the last TX block, which may have been refused
    // for lying outside the buffer.
    if (!AddressRangeFits(m_transfer.reloadOffset, 0) || m_transfer.reloadOffset == kTransferBufferSize) {
        Message("Address Range exceeds size of Buffer.");
        return Outcome::Refused;
    }

    m_transfer.bufferOffset = m_transfer.reloadOffset;
    m_transfer.jumpAddress = m_transfer.address = m_transfer.reloadAddress;
    ShowTransferFields();

    const long room = std::min(kTransferBufferSize - m_transfer.reloadAddress, kTransferBufferSize - m_transfer.bufferOffset);
    const long n = ReadInto(m_snapshot->lastLoadedFile, m_transfer.buffer.data() + m_transfer.bufferOffset, room);
    if (n < 0) {
        Message(kUnableToOpen);
        return Outcome::Failed;
    }
    if (n < kFullLengthLimit) {
        m_transfer.length = static_cast<int32_t>(n);
        ShowTransferFields();
    }
    RenderScreen();

    // A length kept from before (the file being 64 KiB or more) must still
    // give a block inside the buffer and within what the line can carry.
    if (m_transfer.length <= 0) {
        Message("Please specify a Block Length > 0");
        return Outcome::Refused;
    }
    if (m_transfer.length > kMaxBlockLength || !AddressRangeFits(m_transfer.bufferOffset, m_transfer.length)) {
        Message("Block Length too big");
        return Outcome::Refused;
    }
    std::string status;
    if (SendBlock(status, true, Monitor::kSendRam) != 0)
        return Outcome::Failed;
    status += "[OK]";
    ShowStatusText(status);
    return OnJump();
}
