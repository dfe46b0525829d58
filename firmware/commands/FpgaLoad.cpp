// SPDX-License-Identifier: GPL-3.0-or-later
// "Serial BootLoad" and "Reload and Boot Same file": a 16,384-byte image to
// the FPGA loader, then started with 'b'.

#include "firmware/commands/FirmwareCommands.h"

#include "app/CommonTexts.h"
#include "app/Files.h"
#include "firmware/FirmwareState.h"
#include "firmware/commands/FirmwareSteps.h"
#include "link/Session.h"

#include <algorithm>

namespace {

constexpr const char* kBootUnanswered =
    "The block was sent, but the loader did not answer the boot command: the block was not started.";
constexpr uint8_t kErasedByte = 0xFF;

// The loader's block from m_transfer.bufferOffset must lie inside the
// transfer buffer; it is filled with erased bytes before the image goes in.
bool ClearBlock(CSession& dlg)
{
    const int offset = dlg.m_transfer.bufferOffset;
    if (offset < 0 || offset > kTransferBufferSize - Loader::kBlockSize) {
        dlg.Message(kRangeExceedsBuffer);
        return false;
    }
    std::fill_n(dlg.m_transfer.buffer.begin() + offset, Loader::kBlockSize, kErasedByte);
    return true;
}

// The loader answers nothing to 'b' itself; its '*' to the 'U' before it is
// the one sign that the command was heard.
Outcome SendAndBoot(CSession& dlg)
{
    if (LeaveMonitorForLoader(dlg) != Outcome::Done || FpgaSendBlock(dlg) != Outcome::Done)
        return Outcome::Failed;
    if (FpgaCommand(LoaderOf(dlg), Loader::kBoot) != LoaderHandshake::Ready) {
        dlg.Message(LoaderProblem(dlg, kBootUnanswered));
        return Outcome::Failed;
    }
    return Outcome::Done;
}

// The file "Load Memory Block" read last, read again into the range its
// dialog holds. Only a regular file is read: a FIFO there would block, a
// device never end.
Outcome ReloadLastFile(CSession& dlg)
{
    const std::string& path = dlg.m_transfer.lastLoadedFile;
    const auto& rangeOf = FirmwareState(dlg).memoryBlockRange;
    if (path.empty() || KindOfPath(path) != PathKind::Regular || !rangeOf) {
        dlg.Message(kUnableToOpen);
        return Outcome::Failed;
    }
    const CBufferRange range = rangeOf(dlg);
    if (range.address < 0 || range.address > kTransferBufferSize) {
        dlg.Message(kRangeExceedsBuffer);
        return Outcome::Refused;
    }
    const long room = std::clamp<long>(kTransferBufferSize - range.address, 0, range.length);
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadFileStart(path, static_cast<size_t>(room), bytes, why)) {
        dlg.Message(kUnableToOpen);
        return Outcome::Failed;
    }
    std::copy(bytes.begin(), bytes.end(), dlg.m_transfer.buffer.begin() + range.address);
    return Outcome::Done;
}

// The loader's block cleared, the image put in by `fill`, then sent and started.
Outcome BootImage(CSession& dlg, Outcome (*fill)(CSession&))
{
    if (!ClearBlock(dlg))
        return Outcome::Refused;
    if (const Outcome filled = fill(dlg); filled != Outcome::Done)
        return filled;
    return SendAndBoot(dlg);
}

}  // namespace

Outcome SerialBootLoad(CSession& dlg)
{
    return BootImage(dlg, LoadForLoader);
}

Outcome ReloadAndBoot(CSession& dlg)
{
    return BootImage(dlg, ReloadLastFile);
}
