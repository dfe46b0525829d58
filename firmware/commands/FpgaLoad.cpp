// SPDX-License-Identifier: GPL-3.0-or-later
// "Serial BootLoad" and "Reload and Boot Same file": a 16,384-byte image to
// the FPGA loader, then started with 'b'.

#include "firmware/commands/FirmwareCommands.h"

#include "link/Session.h"
#include "app/Files.h"
#include "firmware/exchanges/Loader.h"
#include "snapshot/commands/SnapFileChoice.h"
#include "snapshot/SnapshotState.h"
#include "snapshot/commands/SnapshotCommands.h"
#include "link/commands/LinkCommands.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kPadded = "File length should be 16384 bytes. Buffer padded.";
constexpr const char* kBootUnanswered =
    "The block was sent, but the loader did not answer the boot command: the block was not started.";
constexpr uint8_t kErasedByte = 0xFF;

// The loader's block from m_transfer.bufferOffset must lie inside the transfer buffer.
bool BlockRoomAt(CSession& dlg, int offset)
{
    if (offset >= 0 && offset <= kTransferBufferSize - Loader::kBlockSize)
        return true;
    dlg.Message("Address Range exceeds size of Buffer.");
    return false;
}

void FillBlock(CSession& dlg)
{
    std::fill_n(dlg.m_transfer.buffer.begin() + dlg.m_transfer.bufferOffset, Loader::kBlockSize, kErasedByte);
}

// The loader answers nothing to 'b' itself; its '*' to the 'U' before it is
// the one sign that the command was heard.
Outcome SendAndBoot(CSession& dlg)
{
    if (!LeaveMonitorForLoader(dlg))
        return Outcome::Failed;
    if (!FpgaSendBlock(dlg))
        return Outcome::Failed;
    if (!FpgaCommand(dlg, Loader::kBoot)) {
        dlg.Message(LoaderProblem(dlg, kBootUnanswered));
        return Outcome::Failed;
    }
    return Outcome::Done;
}

}  // namespace

bool TransferBlockInBuffer(CSession& dlg)
{
    if (dlg.m_transfer.length > 0 && dlg.m_transfer.bufferOffset >= 0 &&
        dlg.m_transfer.bufferOffset <= kTransferBufferSize - dlg.m_transfer.length)
        return true;
    dlg.Message("Address Range exceeds size of Buffer.");
    return false;
}

const char* LoaderBlockProblem(FpgaBlockResult result)
{
    switch (result) {
    case FpgaBlockResult::Ok: return "";
    case FpgaBlockResult::NoReply: return "No Reply from Fpga";
    case FpgaBlockResult::NoHandshake:
    case FpgaBlockResult::BadAcknowledge: return "Communication Error";
    }
    return "Communication Error";
}

bool FpgaSendBlock(CSession& dlg)
{
    if (!TransferBlockInBuffer(dlg))
        return false;
    const FpgaBlockResult result =
        SendLoaderBlock(dlg, dlg.m_transfer.buffer.data() + dlg.m_transfer.bufferOffset, dlg.m_transfer.length);
    if (result == FpgaBlockResult::Ok)
        return true;
    dlg.Message(LoaderProblem(dlg, LoaderBlockProblem(result)));
    return false;
}

// Runs "Load Memory Block" for a loader command; Done when a file was read.
// A cancelled dialog (or a file that could not be read) ends the command, so
// that nothing is erased and no block of 0xFF is booted.
Outcome LoadForLoader(CSession& dlg)
{
    const Outcome loaded = LoadMemoryFile(dlg);
    if (loaded != Outcome::Done)
        return loaded;
    if (dlg.m_transfer.length != Loader::kBlockSize) {
        dlg.Message(kPadded);
        dlg.UpdateData(true);
        dlg.m_controls.length = std::to_string(Loader::kBlockSize);
        dlg.UpdateData(false);
        ReadTransferFields(dlg);
    }
    return Outcome::Done;
}

Outcome SerialBootLoad(CSession& dlg)
{
    if (!BlockRoomAt(dlg, dlg.m_transfer.bufferOffset))
        return Outcome::Refused;
    FillBlock(dlg);
    if (const Outcome loaded = LoadForLoader(dlg); loaded != Outcome::Done)
        return loaded;
    return SendAndBoot(dlg);
}

Outcome ReloadAndBoot(CSession& dlg)
{
    if (!BlockRoomAt(dlg, dlg.m_transfer.bufferOffset))
        return Outcome::Refused;
    FillBlock(dlg);
    // Only a regular file is read: a FIFO there would block, a device never end.
    if (SnapshotState(dlg).lastLoadedFile.empty() || KindOfPath(SnapshotState(dlg).lastLoadedFile) != PathKind::Regular) {
        dlg.Message(kUnableToOpen);
        return Outcome::Failed;
    }
    const CAddrLenDlg& range = SnapshotState(dlg).addrLenDlg;
    if (range.m_address < 0 || range.m_address > kTransferBufferSize) {
        dlg.Message("Address Range exceeds size of Buffer.");
        return Outcome::Refused;
    }
    const long room = std::clamp<long>(kTransferBufferSize - range.m_address, 0, range.m_length);
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadFileStart(SnapshotState(dlg).lastLoadedFile, static_cast<size_t>(room), bytes, why)) {
        dlg.Message(kUnableToOpen);
        return Outcome::Failed;
    }
    std::copy(bytes.begin(), bytes.end(), dlg.m_transfer.buffer.begin() + range.m_address);
    return SendAndBoot(dlg);
}
