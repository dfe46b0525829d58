// SPDX-License-Identifier: GPL-3.0-or-later
// How the commands end when the user stops them or the input will not do,
// with nothing sent to the board in any of these cases.

#include "firmware/commands/FirmwareHandlers.h"
#include "support/Bench.h"
#include "snapshot/commands/SnapshotHandlers.h"
#include "screen/commands/ScreenHandlers.h"
#include "link/commands/LinkHandlers.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: script queues the user's answers or makes files, run calls the command,
// and expected is what it must return. Both are plain function pointers, so the lambdas in the
// table cannot capture anything.
struct COutcomeCase {
    const char* situation;
    void (*script)(CBench& bench);
    Outcome (*run)(CSession& session);
    Outcome expected;
};

// A full-length snapshot of 1 + 49152 + 18 = 49171 bytes.
Bytes Snap48()
{
    return B({18}) + Pattern(49152) + Pattern(18, 3);
}

// Cancelled rows answer a file dialog with an empty name, or another dialog or question with
// false. Refused rows give input the command turns down, and Failed rows let it begin on something
// that cannot work.
const COutcomeCase kCases[] = {
    {"Save Bitmap, save dialog cancelled", [](CBench& b) { b.ui.saveFiles.push_back(""); },
     [](CSession& d) { return SaveBitmap(d); }, Outcome::Cancelled},
    {"UpLoad SnapShot, open dialog cancelled", [](CBench& b) { b.ui.openFiles.push_back(""); },
     [](CSession& d) { return UploadSnapshot(d); }, Outcome::Cancelled},
    {"Edit SnapShot, register dialog cancelled",
     [](CBench& b) {
         // The file has to be complete, so that the command gets as far as the register dialog
         // that is then cancelled.
         WriteFileBytes(b.dir.File("a.snap"), Snap48());
         b.ui.openFiles.push_back(b.dir.File("a.snap"));
         b.ui.dialogs.push_back([](CModalDlg&) { return false; });
     },
     [](CSession& d) { return EditSnapshot(d); }, Outcome::Cancelled},
    {"Save Memory Block, range dialog cancelled",
     [](CBench& b) { b.ui.dialogs.push_back([](CModalDlg&) { return false; }); },
     [](CSession& d) { return SaveMemoryBlock(d); }, Outcome::Cancelled},
    {"ZX-Quendor Clock Update, No to the question", [](CBench& b) { b.ui.answers.push_back(false); },
     SetRtc, Outcome::Cancelled},
    {"PC Clock Update, No to the question", [](CBench& b) { b.ui.answers.push_back(false); },
     GetRtc, Outcome::Cancelled},
    {"Serial Port, dialog cancelled", [](CBench& b) { b.ui.dialogs.push_back([](CModalDlg&) { return false; }); },
     [](CSession& d) { return static_cast<CCompanionDlg&>(d).OnSerialPort(); }, Outcome::Cancelled},
    {"UpLoad SnapShot, file too short",
     [](CBench& b) {
         // This makes 20001 bytes, well short of the 49171 that Snap48 builds.
         WriteFileBytes(b.dir.File("short.snap"), B({18}) + Pattern(20000));
         b.ui.openFiles.push_back(b.dir.File("short.snap"));
     },
     [](CSession& d) { return UploadSnapshot(d); }, Outcome::Refused},
    {"TX block of length 0", [](CBench& b) { b.SetTransfer(16384, 0, 0); },
     [](CSession& d) { return OnTxBlock(d); }, Outcome::Refused},
    {"Load Image of a file that is no picture",
     [](CBench& b) {
         WriteFileBytes(b.dir.File("text.png"), B("not a picture"));
         b.ui.openFiles.push_back(b.dir.File("text.png"));
     },
     [](CSession& d) { return OpenPicture(d); }, Outcome::Failed},
    {"Save Memory Block into a folder that is not there",
     [](CBench& b) {
         // The range dialog is accepted, so the failure comes from the save path, whose folder is
         // never made.
         b.ui.dialogs.push_back([](CModalDlg&) { return true; });
         b.ui.saveFiles.push_back(b.dir.File("none/block.bin"));
     },
     [](CSession& d) { return SaveMemoryBlock(d); }, Outcome::Failed},
};

}  // namespace

TEST(Outcome, StoppedOrRefusedCommandsSendNothing)
{
    for (const COutcomeCase& c : kCases) {
        SCOPED_TRACE(c.situation);
        // Each case gets its own bench, so neither queued answers nor received bytes carry over to
        // the next.
        CBench bench;
        bench.Start();
        c.script(bench);
        EXPECT_EQ(c.run(bench.session), c.expected);
        // Received() covers the start as well as the command, so starting must not send anything
        // either.
        EXPECT_EQ(bench.board.Received(), Bytes{});
    }
}
