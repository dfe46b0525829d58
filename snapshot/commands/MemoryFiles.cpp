// SPDX-License-Identifier: GPL-3.0-or-later
// Memory blocks of the transfer buffer in raw files, "dump.bin", and the
// reload-and-run cycle of firmware development.

#include "link/Session.h"
#include "app/TextUtil.h"
#include "link/MonitorProtocol.h"
#include "link/exchanges/WaitingBytes.h"
#include "app/Files.h"
#include "snapshot/commands/SnapFileChoice.h"
#include "snapshot/formats/SnapFile.h"
#include "snapshot/SnapshotState.h"
#include "snapshot/commands/SnapshotCommands.h"
#include "link/commands/LinkCommands.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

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
Outcome AskRange(CSession& dlg, const char* title, int address, int length)
{
    CAddrLenDlg& range = SnapshotState(dlg).addrLenDlg;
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
// count, or nothing when the file cannot be opened or read; then `dest` is unchanged.
std::optional<long> ReadInto(const std::string& path, uint8_t* dest, long maximum)
{
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadFileStart(path, static_cast<size_t>(std::max(maximum, 0L)), bytes, why))
        return std::nullopt;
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

Outcome SaveMemoryBlock(CSession& dlg)
{
    if (const Outcome range = AskRange(dlg, "Save Block", dlg.m_transfer.bufferOffset, dlg.m_transfer.length); range != Outcome::Done)
        return range;
    const std::optional<std::string> path = dlg.ChooseSaveFile(kSaveRawQuery);
    if (!path)
        return Outcome::Cancelled;
    std::string why;
    // An empty range may start at the very end: point there, never index there.
    const CFileChunk block{dlg.m_transfer.buffer.data() + SnapshotState(dlg).addrLenDlg.m_address, static_cast<size_t>(SnapshotState(dlg).addrLenDlg.m_length)};
    if (!WriteWholeFile(*path, {block}, why)) {
        dlg.Message(Format("The memory block was not saved (%s).\r\nNo file was written.", why.c_str()));
        return Outcome::Failed;
    }
    dlg.ResultSaved(*path, block.length);
    return Outcome::Done;
}

Outcome LoadMemoryFile(CSession& dlg)
{
    const int rest = kTransferBufferSize - dlg.m_transfer.bufferOffset;
    if (const Outcome range = AskRange(dlg, "Load Block", dlg.m_transfer.bufferOffset, rest); range != Outcome::Done)
        return range;
    const std::optional<std::string> path = dlg.ChooseOpenFile(LoadRawQuery());
    if (!path)
        return Outcome::Cancelled;

    const int address = SnapshotState(dlg).addrLenDlg.m_address;
    const std::optional<long> read = ReadInto(*path, dlg.m_transfer.buffer.data() + address, SnapshotState(dlg).addrLenDlg.m_length);
    if (!read) {
        dlg.Message(kUnableToOpen);
        return Outcome::Failed;
    }
    const long n = *read;
    dlg.m_transfer.lastLoadedFile = *path;
    dlg.m_ui->ShowResult(Format("loaded %s (%s bytes)", path->c_str(), GroupedNumber(uint64_t(n)).c_str()));
    dlg.Message(Format("%ld Bytes read at Address $%X.", n, address), MsgIcon::Information);

    dlg.UpdateData(true);
    dlg.m_transfer.address = static_cast<uint16_t>(AtoI(dlg.m_controls.zxAddress));
    if (n < kFullLengthLimit)
        dlg.m_transfer.length = static_cast<int32_t>(n);
    ShowTransferFields(dlg);
    dlg.BufferChanged();
    return Outcome::Done;
}

// No log-in and no command: whatever the board has sent unasked. The bytes
// reach the buffer and the listing even when "dump.bin" cannot be written;
// the command has failed then all the same.
Outcome DummyReceive(CSession& dlg)
{
    const std::vector<uint8_t> came = TakeWaitingBytes(dlg.m_link.port);
    std::copy(came.begin(), came.end(), dlg.m_transfer.buffer.begin());

    std::string why;
    const bool written = WriteWholeFile(kDumpFile, {{came.data(), came.size()}}, why);
    if (!written)
        dlg.Message(Format("\"%s\" was not written (%s).", kDumpFile, why.c_str()));
    dlg.Message(DumpListing(came.data(), static_cast<uint32_t>(came.size())), MsgIcon::Information);

    dlg.m_controls.bufferAddress = "0";
    dlg.m_controls.length = std::to_string(came.size());
    dlg.UpdateData(false);
    ReadTransferFields(dlg);
    return written ? Outcome::Done : Outcome::Failed;
}

Outcome ReloadAndJump(CSession& dlg)
{
    if (dlg.m_transfer.lastLoadedFile.empty() || KindOfPath(dlg.m_transfer.lastLoadedFile) != PathKind::Regular) {
        dlg.Message(kUnableToOpen);
        return Outcome::Failed;
    }
    // The offset comes from the last TX block, which may have been refused
    // for lying outside the buffer.
    if (!AddressRangeFits(dlg.m_transfer.reloadOffset, 0) || dlg.m_transfer.reloadOffset == kTransferBufferSize) {
        dlg.Message("Address Range exceeds size of Buffer.");
        return Outcome::Refused;
    }

    dlg.m_transfer.bufferOffset = dlg.m_transfer.reloadOffset;
    dlg.m_transfer.jumpAddress = dlg.m_transfer.address = dlg.m_transfer.reloadAddress;
    ShowTransferFields(dlg);

    const long room = std::min(kTransferBufferSize - dlg.m_transfer.reloadAddress, kTransferBufferSize - dlg.m_transfer.bufferOffset);
    const std::optional<long> read = ReadInto(dlg.m_transfer.lastLoadedFile, dlg.m_transfer.buffer.data() + dlg.m_transfer.bufferOffset, room);
    if (!read) {
        dlg.Message(kUnableToOpen);
        return Outcome::Failed;
    }
    const long n = *read;
    if (n < kFullLengthLimit) {
        dlg.m_transfer.length = static_cast<int32_t>(n);
        ShowTransferFields(dlg);
    }
    dlg.BufferChanged();

    // A length kept from before (the file being 64 KiB or more) must still
    // give a block inside the buffer and within what the line can carry.
    if (dlg.m_transfer.length <= 0) {
        dlg.Message("Please specify a Block Length > 0");
        return Outcome::Refused;
    }
    if (dlg.m_transfer.length > kMaxBlockLength || !AddressRangeFits(dlg.m_transfer.bufferOffset, dlg.m_transfer.length)) {
        dlg.Message("Block Length too big");
        return Outcome::Refused;
    }
    std::string status;
    if (SendBlock(dlg, status, true, Monitor::kSendRam) != BlockResult::Done)
        return Outcome::Failed;
    status += "[OK]";
    dlg.ShowStatusText(status);
    return OnJump(dlg);
}
