// SPDX-License-Identifier: GPL-3.0-or-later
// "Serial BootLoad" and "Reload and Boot Same file": a 16,384-byte image to
// the FPGA loader, then started with 'b'.

#include "firmware/commands/FirmwareHandlers.h"

#include "base/CommonTexts.h"
#include "base/Files.h"
#include "firmware/FirmwareState.h"
#include "firmware/commands/FirmwareSteps.h"
#include "link/Session.h"
#include "snapshot/SnapshotState.h"

#include <algorithm>

namespace {

constexpr const char* kBootUnanswered =
    "The block was sent, but the loader did not answer the boot command: the block was not started.";
constexpr uint8_t kErasedByte = 0xFF;

// The loader's block from Transfer().bufferOffset must lie inside the
// transfer buffer; it is filled with erased bytes before the image goes in.
bool ClearBlock(CSession& session)
{
    const int offset = session.Transfer().bufferOffset;
    if (offset < 0 || offset > kTransferBufferSize - Loader::kBlockSize) {
        session.Message(kRangeExceedsBuffer);
        return false;
    }
    std::fill_n(session.Transfer().buffer.begin() + offset, Loader::kBlockSize, kErasedByte);
    return true;
}

// The loader answers nothing to 'b' itself; its '*' to the 'U' before it is
// the one sign that the command was heard.
Outcome SendAndBoot(CSession& session)
{
    if (LeaveMonitorForLoader(session) != Outcome::Done || FpgaSendBlock(session) != Outcome::Done)
        return Outcome::Failed;
    if (!FpgaCommand(LoaderOf(session), Loader::kBoot).ok()) {
        session.Message(LoaderProblem(session, kBootUnanswered));
        return Outcome::Failed;
    }
    return Outcome::Done;
}

// The file "Load Memory Block" read last, read again into the range its
// dialog holds. Only a regular file is read: a FIFO there would block, a
// device never end.
Outcome ReloadLastFile(CSession& session)
{
    const std::string& path = session.Transfer().lastLoadedFile;
    if (path.empty() || KindOfPath(path) != PathKind::Regular) {
        session.Message(kUnableToOpen);
        return Outcome::Failed;
    }
    const CAddrLenDlg& range = SnapshotState(session).addrLenDlg;
    if (range.m_address < 0 || range.m_address > kTransferBufferSize) {
        session.Message(kRangeExceedsBuffer);
        return Outcome::Refused;
    }
    const long room = std::clamp<long>(kTransferBufferSize - range.m_address, 0, range.m_length);
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadFileStart(path, static_cast<size_t>(room), bytes, why)) {
        session.Message(kUnableToOpen);
        return Outcome::Failed;
    }
    std::copy(bytes.begin(), bytes.end(), session.Transfer().buffer.begin() + range.m_address);
    return Outcome::Done;
}

// The loader's block cleared, the image put in by `fill`, then sent and started.
Outcome BootImage(CSession& session, Outcome (*fill)(CSession&))
{
    if (!ClearBlock(session))
        return Outcome::Refused;
    if (const Outcome filled = fill(session); filled != Outcome::Done)
        return filled;
    return SendAndBoot(session);
}

}  // namespace

Outcome SerialBootLoad(CSession& session)
{
    return BootImage(session, LoadForLoader);
}

Outcome ReloadAndBoot(CSession& session)
{
    return BootImage(session, ReloadLastFile);
}
