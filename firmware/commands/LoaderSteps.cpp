// SPDX-License-Identifier: GPL-3.0-or-later
// What happens around the loader's exchanges: the monitor left, the block of
// the transfer buffer sent, the image loaded for it, and the words for what failed.

#include "firmware/commands/FirmwareSteps.h"

#include "app/CommonTexts.h"
#include "firmware/FirmwareState.h"
#include "link/Session.h"
#include "link/commands/LinkCommands.h"
#include "link/exchanges/Ack.h"

namespace {

constexpr const char* kPadded = "File length should be 16384 bytes. Buffer padded.";
constexpr const char* kMonitorStayed =
    "The monitor did not log out, and the FPGA loader answers only while it is logged out: "
    "nothing was sent to the loader.";

}  // namespace

CLoaderLine LoaderOf(CSession& dlg)
{
    return {dlg.m_link.port, dlg.m_settings.fpgaIntroducer};
}

Outcome LeaveMonitorForLoader(CSession& dlg)
{
    if (!dlg.m_link.loggedIn)
        return Outcome::Done;
    if (LogOut(dlg) == Outcome::Done)
        return Outcome::Done;
    // The log-out has said why it failed; a line that is gone needs no more words.
    if (!dlg.m_link.port.LineLost())
        dlg.Message(kMonitorStayed);
    return Outcome::Failed;
}

std::string LoaderProblem(const CSession& dlg, const std::string& text)
{
    return dlg.m_link.port.LineLost() ? LineHungUpText(dlg.m_comPort) : text;
}

const char* LoaderBlockProblem(FpgaBlockResult result)
{
    switch (result) {
    case FpgaBlockResult::Ok: return "";
    case FpgaBlockResult::NoReply: return "No Reply from Fpga";
    case FpgaBlockResult::Stalled: return "The block was not sent: the line stopped taking bytes.";
    case FpgaBlockResult::NoHandshake:
    case FpgaBlockResult::BadAcknowledge: return "Communication Error";
    }
    return "Communication Error";
}

Outcome TransferBlockInBuffer(CSession& dlg)
{
    if (dlg.m_transfer.length > 0 && dlg.m_transfer.bufferOffset >= 0 &&
        dlg.m_transfer.bufferOffset <= kTransferBufferSize - dlg.m_transfer.length)
        return Outcome::Done;
    dlg.Message(kRangeExceedsBuffer);
    return Outcome::Refused;
}

Outcome FpgaSendBlock(CSession& dlg)
{
    if (const Outcome inside = TransferBlockInBuffer(dlg); inside != Outcome::Done)
        return inside;
    const FpgaBlockResult result = SendLoaderBlock(
        LoaderOf(dlg), dlg.m_transfer.buffer.data() + dlg.m_transfer.bufferOffset, dlg.m_transfer.length);
    if (result == FpgaBlockResult::Ok)
        return Outcome::Done;
    dlg.Message(LoaderProblem(dlg, LoaderBlockProblem(result)));
    return Outcome::Failed;
}

// A cancelled dialog (or a file that could not be read) ends the command, so
// that nothing is erased and no block of 0xFF is booted.
Outcome LoadForLoader(CSession& dlg)
{
    const auto& load = FirmwareState(dlg).loadMemoryBlock;
    if (!load)
        return Outcome::Failed;              // a session with no memory file commands
    if (const Outcome loaded = load(dlg); loaded != Outcome::Done)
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
