// SPDX-License-Identifier: GPL-3.0-or-later
// What happens around the loader's exchanges: the monitor left, the block of
// the transfer buffer sent, the image loaded for it, and the words for what failed.

#include "firmware/commands/FirmwareSteps.h"

#include "base/CommonTexts.h"
#include "firmware/FirmwareState.h"
#include "link/Session.h"
#include "link/commands/LinkHandlers.h"
#include "link/commands/LinkTexts.h"
#include "snapshot/commands/SnapshotHandlers.h"

namespace {

constexpr const char* kPadded = "File length should be 16384 bytes. Buffer padded.";
constexpr const char* kMonitorStayed =
    "The monitor did not log out, and the FPGA loader answers only while it is logged out: "
    "nothing was sent to the loader.";

}  // namespace

CLoaderLine LoaderOf(CSession& session)
{
    return {session.Link().port, session.Config().settings.fpgaIntroducer};
}

Outcome LeaveMonitorForLoader(CSession& session)
{
    if (!session.Link().loggedIn)
        return Outcome::Done;
    if (LogOut(session) == Outcome::Done)
        return Outcome::Done;
    // The log-out has said why it failed; a line that is gone needs no more words.
    if (!session.Link().port.LineLost())
        session.Message(kMonitorStayed);
    return Outcome::Failed;
}

std::string LoaderProblem(const CSession& session, const std::string& text)
{
    return session.Link().port.LineLost() ? LineHungUpText(session.Config().comPort) : text;
}

const char* LoaderBlockProblem(const CFpgaBlockResult& result)
{
    using Kind = CFpgaBlockResult::Kind;
    switch (result.kind) {
    case Kind::Ok: return "";
    case Kind::NoReply: return "No Reply from Fpga";
    case Kind::Stalled: return "The block was not sent: the line stopped taking bytes.";
    case Kind::NoHandshake:
    case Kind::BadAcknowledge: return "Communication Error";
    }
    return "Communication Error";
}

Outcome TransferBlockInBuffer(CSession& session)
{
    if (session.Transfer().length > 0 && session.Transfer().bufferOffset >= 0 &&
        session.Transfer().bufferOffset <= kTransferBufferSize - session.Transfer().length)
        return Outcome::Done;
    session.Message(kRangeExceedsBuffer);
    return Outcome::Refused;
}

Outcome FpgaSendBlock(CSession& session)
{
    if (const Outcome inside = TransferBlockInBuffer(session); inside != Outcome::Done)
        return inside;
    const CTransferState& transfer = session.Transfer();
    const CFpgaBlockResult result =
        SendLoaderBlock(LoaderOf(session), transfer.buffer.data() + transfer.bufferOffset, transfer.length);
    if (result.ok())
        return Outcome::Done;
    session.Message(LoaderProblem(session, LoaderBlockProblem(result)));
    return Outcome::Failed;
}

// A cancelled dialog (or a file that could not be read) ends the command, so
// that nothing is erased and no block of 0xFF is booted.
Outcome LoadForLoader(CSession& session)
{
    if (const Outcome loaded = LoadMemoryFile(session); loaded != Outcome::Done)
        return loaded;
    if (session.Transfer().length != Loader::kBlockSize) {
        session.Message(kPadded);
        session.UpdateData(true);
        session.Controls().length = std::to_string(Loader::kBlockSize);
        session.UpdateData(false);
        ReadTransferFields(session);
    }
    return Outcome::Done;
}
