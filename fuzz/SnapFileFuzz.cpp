// SPDX-License-Identifier: GPL-3.0-or-later
// A .snap file of any content through the reader, "Edit SnapShot" (the
// registers rewritten in place) and "Upload SnapShot" to a board that accepts
// everything.

#include "support/FuzzSupport.h"

#include "app/CompanionDlg.h"
#include "link/MonitorProtocol.h"
#include "snapshot/formats/SnapFile.h"
#include "snapshot/commands/SnapshotHandlers.h"

namespace {

constexpr uint32_t kLongestAnswered = 16;    // longer bursts are memory, answered after their sum

std::vector<uint8_t> CooperativeBoard(const uint8_t* sent, uint32_t length)
{
    if (length == 1 && (sent[0] == Monitor::kSendRam || sent[0] == Monitor::kSendRom ||
                        sent[0] == Monitor::kSendFlash || sent[0] == Monitor::kReceiveBlock))
        return {Monitor::kHeaderPrompt};
    if (length > kLongestAnswered)
        return {};
    return {Monitor::kAck};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteScratchFile("fuzz.snap", data, size);

    CSnapFile snap;
    std::string why;
    ReadSnapFile(path, snap, why);

    CFuzzSession session;
    session.ui.openFiles.push_back(path);
    EditSnapshot(*session.dlg);

    WriteScratchFile("fuzz.snap", data, size);   // the edit may have rewritten it
    CMemoryLine line(session.dlg->Link().port, CooperativeBoard);
    session.dlg->Link().loggedIn = true;
    session.ui.openFiles.push_back(path);
    UploadSnapshot(*session.dlg);
    return 0;
}
