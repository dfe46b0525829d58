// SPDX-License-Identifier: GPL-3.0-or-later
// Memory blocks of the transfer buffer in raw files, "dump.bin", and the
// reload-and-run cycle of firmware development.

#include "link/Session.h"
#include "base/TextUtil.h"
#include "link/MonitorProtocol.h"
#include "link/exchanges/WaitingBytes.h"
#include "base/Files.h"
#include "snapshot/commands/SnapFileChoice.h"
#include "snapshot/formats/SnapFile.h"
#include "snapshot/SnapshotState.h"
#include "snapshot/commands/SnapshotHandlers.h"
#include "link/commands/LinkHandlers.h"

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
Outcome AskRange(CSession& session, const char* title, int address, int length)
{
    CAddrLenDlg& range = SnapshotState(session).addrLenDlg;
    range.m_title = title;
    range.m_address = address;
    range.m_length = length;
    range.OnInitDialog();
    if (!session.Ui().RunModal(range))
        return Outcome::Cancelled;
    // The dialog refuses such a range itself; a front end that fills the
    // members directly must not get one past it either.
    if (!AddressRangeFits(range.m_address, range.m_length)) {
        session.Message("Address Range exceeds size of Buffer.");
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

Outcome SaveMemoryBlock(CSession& session)
{
    CTransferState& transfer = session.Transfer();
    const Outcome asked = AskRange(session, "Save Block", transfer.bufferOffset, transfer.length);
    if (asked != Outcome::Done)
        return asked;
    const std::optional<std::string> path = session.ChooseSaveFile(kSaveRawQuery);
    if (!path)
        return Outcome::Cancelled;
    std::string why;
    // An empty range may start at the very end: point there, never index there.
    const CAddrLenDlg& range = SnapshotState(session).addrLenDlg;
    const CFileChunk block{transfer.buffer.data() + range.m_address, static_cast<size_t>(range.m_length)};
    if (!WriteWholeFile(*path, {block}, why)) {
        session.Message(Format("The memory block was not saved (%s).\r\nNo file was written.", why.c_str()));
        return Outcome::Failed;
    }
    session.ResultSaved(*path, block.length);
    return Outcome::Done;
}

Outcome LoadMemoryFile(CSession& session)
{
    CTransferState& transfer = session.Transfer();
    const int rest = kTransferBufferSize - transfer.bufferOffset;
    if (const Outcome range = AskRange(session, "Load Block", transfer.bufferOffset, rest); range != Outcome::Done)
        return range;
    const std::optional<std::string> path = session.ChooseOpenFile(LoadRawQuery());
    if (!path)
        return Outcome::Cancelled;

    const CAddrLenDlg& range = SnapshotState(session).addrLenDlg;
    const int address = range.m_address;
    const std::optional<long> read = ReadInto(*path, transfer.buffer.data() + address, range.m_length);
    if (!read) {
        session.Message(kUnableToOpen);
        return Outcome::Failed;
    }
    const long n = *read;
    transfer.lastLoadedFile = *path;
    session.Ui().ShowResult(Format("loaded %s (%s bytes)", path->c_str(), GroupedNumber(uint64_t(n)).c_str()));
    session.Message(Format("%ld Bytes read at Address $%X.", n, address), MsgIcon::Information);

    session.UpdateData(true);
    transfer.address = static_cast<uint16_t>(AtoI(session.Controls().zxAddress));
    if (n < kFullLengthLimit)
        transfer.length = static_cast<int32_t>(n);
    ShowTransferFields(session);
    session.BufferChanged();
    return Outcome::Done;
}

// No log-in and no command: whatever the board has sent unasked. The bytes
// reach the buffer and the listing even when "dump.bin" cannot be written;
// the command has failed then all the same.
Outcome DummyReceive(CSession& session)
{
    const std::vector<uint8_t> came = TakeWaitingBytes(session.Link().port);
    std::copy(came.begin(), came.end(), session.Transfer().buffer.begin());

    std::string why;
    const bool written = WriteWholeFile(kDumpFile, {{came.data(), came.size()}}, why);
    if (!written)
        session.Message(Format("\"%s\" was not written (%s).", kDumpFile, why.c_str()));
    session.Message(DumpListing(came.data(), static_cast<uint32_t>(came.size())), MsgIcon::Information);

    session.Controls().bufferAddress = "0";
    session.Controls().length = std::to_string(came.size());
    session.UpdateData(false);
    ReadTransferFields(session);
    return written ? Outcome::Done : Outcome::Failed;
}

Outcome ReloadAndJump(CSession& session)
{
    CTransferState& transfer = session.Transfer();
    if (transfer.lastLoadedFile.empty() || KindOfPath(transfer.lastLoadedFile) != PathKind::Regular) {
        session.Message(kUnableToOpen);
        return Outcome::Failed;
    }
    // The offset comes from the last TX block, which may have been refused
    // for lying outside the buffer.
    if (!AddressRangeFits(transfer.reloadOffset, 0) || transfer.reloadOffset == kTransferBufferSize) {
        session.Message("Address Range exceeds size of Buffer.");
        return Outcome::Refused;
    }

    transfer.bufferOffset = transfer.reloadOffset;
    transfer.jumpAddress = transfer.address = transfer.reloadAddress;
    ShowTransferFields(session);

    const long room =
        std::min(kTransferBufferSize - transfer.reloadAddress, kTransferBufferSize - transfer.bufferOffset);
    const std::optional<long> read =
        ReadInto(transfer.lastLoadedFile, transfer.buffer.data() + transfer.bufferOffset, room);
    if (!read) {
        session.Message(kUnableToOpen);
        return Outcome::Failed;
    }
    const long n = *read;
    if (n < kFullLengthLimit) {
        transfer.length = static_cast<int32_t>(n);
        ShowTransferFields(session);
    }
    session.BufferChanged();

    // A length kept from before (the file being 64 KiB or more) must still
    // give a block inside the buffer and within what the line can carry.
    if (transfer.length <= 0) {
        session.Message("Please specify a Block Length > 0");
        return Outcome::Refused;
    }
    if (transfer.length > kMaxBlockLength || !AddressRangeFits(transfer.bufferOffset, transfer.length)) {
        session.Message("Block Length too big");
        return Outcome::Refused;
    }
    std::string status;
    if (SendBlock(session, status, true, Monitor::kSendRam) != BlockRun::Done)
        return Outcome::Failed;
    status += "[OK]";
    session.ShowStatusText(status);
    return OnJump(session);
}
