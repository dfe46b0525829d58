// SPDX-License-Identifier: GPL-3.0-or-later
// Memory blocks in raw files, "dump.bin" and Reload && JP.

#include "link/MonitorProtocol.h"
#include "support/Bench.h"
#include "snapshot/SnapshotState.h"
#include "snapshot/commands/SnapshotHandlers.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// What the dialog displayed when it opened, before anything was typed into it.
struct CRangeSeen {
    std::string title;
    std::string address;
    std::string length;
};

// Answers the Address / Length dialog as a user would: notes what it showed,
// types the address (which resets the length), then the length, then OK.
// An empty text is left as the dialog showed it.
std::function<bool(CModalDlg&)> TypeRange(CScriptedFrontEnd& ui, CRangeSeen& seen, std::string address,
                                          std::string length)
{
    // The answer runs later, when the command opens the dialog. ui and seen are held by reference
    // and must outlive that moment; address and length are copied because they are gone once
    // TypeRange returns.
    return AnswerAs<CAddrLenDlg>([&ui, &seen, address, length](CAddrLenDlg& dlg) {
        // This turns the numbers the command put into the dialog into text, so it must run before
        // the texts are noted or overwritten.
        dlg.OnInitDialog();
        seen = {dlg.Caption(), dlg.m_addressText, dlg.m_lengthText};
        if (!address.empty()) {
            dlg.m_addressText = address;
            // Typing 524000 here makes the length 524306 - 524000 = 306. A length typed before
            // this call would be lost, which is why it comes afterwards.
            dlg.OnChangeAddress();
        }
        if (!length.empty())
            dlg.m_lengthText = length;
        return dlg.OnOK(ui);
    });
}

}  // namespace

// The file decides how much is read and the typed address decides where. The transfer length
// follows the number of bytes read, except that the 70,000-byte file leaves the old 300 standing.
TEST(LoadMemoryFile, ReadsIntoTheRangeAndSetsTheLength)
{
    struct Case {
        const char* name;
        size_t fileBytes;
        std::string address;                 // typed into the dialog, "" keeps it
        int at;
        int lengthAfter;                     // m_blockLength afterwards
        std::string box;
    } const cases[] = {
        {"a screen sets the length", 6912, "", 0, 6912, "6912 Bytes read at Address $0."},
        {"70,000 bytes keep the length", 70000, "", 0, 300, "70000 Bytes read at Address $0."},
        {"at another address", 1000, "49152", 49152, 1000, "1000 Bytes read at Address $C000."},
        {"cut at the end of the buffer", 5000, "524000", 524000, 306, "306 Bytes read at Address $7FEE0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBench bench(0, false);
        bench.Start();
        // Address 30000 and length 300 match no file in the table, so a value that was kept can be
        // told from one that was set by the load.
        bench.SetTransfer(30000, 300, 0);
        const Bytes file = Pattern(c.fileBytes, 4);
        WriteFileBytes(bench.dir.File("zx-data/code.bin"), file);
        CRangeSeen seen;
        bench.ui.dialogs.push_back(TypeRange(bench.ui, seen, c.address, ""));
        bench.ui.openFiles.push_back(bench.dir.File("zx-data/code.bin"));
        const int viewsBefore = bench.ui.viewsShown;

        EXPECT_EQ(LoadMemoryFile(bench.session), Outcome::Done);

        EXPECT_EQ(seen.title, "Load Block");
        EXPECT_EQ(seen.address, "0");
        EXPECT_EQ(seen.length, "524306");
        EXPECT_EQ(bench.ui.Messages(), Strings{c.box});
        EXPECT_EQ(bench.ui.shown[0].icon, MsgIcon::Information);
        // The last case has 5000 bytes for 524306 - 524000 = 306 places, so the first 306 bytes of
        // the file are expected and the rest is dropped.
        const size_t n = std::min<size_t>(c.fileBytes, kTransferBufferSize - c.at);
        EXPECT_EQ(bench.Buffer(c.at, n), Bytes(file.begin(), file.begin() + n));
        // The byte just below the range must still hold the fill value. At address 0 there is no
        // such byte to look at.
        if (c.at > 0) {
            EXPECT_EQ(bench.Buffer(c.at - 1, 1), Bytes{CBench::kFill});
        }
        EXPECT_EQ(bench.session.Transfer().length, c.lengthAfter);
        EXPECT_EQ(bench.session.Controls().length, std::to_string(c.lengthAfter));
        EXPECT_EQ(bench.session.Transfer().address, 30000);
        EXPECT_EQ(bench.session.Transfer().bufferOffset, 0);   // the dialog's address does not move it
        EXPECT_EQ(bench.session.Transfer().lastLoadedFile, bench.dir.File("zx-data/code.bin"));
        EXPECT_GT(bench.ui.viewsShown, viewsBefore);
    }
}

// Two ways to end without a file: the range is accepted but the file does not open, or the range
// dialog itself is cancelled. The first must leave the buffer, the length and the remembered file
// name alone.
TEST(LoadMemoryFile, NothingChangesWithoutAFile)
{
    CBench bench(0, false);
    bench.Start();
    CRangeSeen seen;
    bench.ui.dialogs.push_back(TypeRange(bench.ui, seen, "", ""));
    bench.ui.openFiles.push_back(bench.dir.File("zx-data/absent.bin"));
    EXPECT_EQ(LoadMemoryFile(bench.session), Outcome::Failed);
    EXPECT_EQ(bench.ui.Messages(), Strings{"Unable to open file."});
    EXPECT_EQ(bench.session.Transfer().lastLoadedFile, "");
    EXPECT_EQ(bench.session.Transfer().length, 6912);
    EXPECT_EQ(bench.Buffer(0, 16), Bytes(16, CBench::kFill));

    // Drops the box of the first half, so that the empty message list below speaks for the
    // cancelled command alone.
    bench.ui.Clear();
    bench.ui.dialogs.push_back([](CModalDlg&) { return false; });   // Cancel: no file dialog follows
    EXPECT_EQ(LoadMemoryFile(bench.session), Outcome::Cancelled);
    EXPECT_EQ(bench.ui.Messages(), Strings{});
}

TEST(SaveMemoryBlock, WritesTheRangeWholeOrSaysSo)
{
    CBench bench(0, false);
    bench.Start();
    const Bytes memory = Pattern(2000, 6);
    // The pattern fills buffer addresses 1000 to 2999, so pattern byte i sits at address 1000 + i.
    std::copy(memory.begin(), memory.end(), bench.session.Transfer().buffer.begin() + 1000);
    bench.SetTransfer(16384, 6912, 1000);

    CRangeSeen seen;
    bench.ui.dialogs.push_back(TypeRange(bench.ui, seen, "1500", "700"));
    bench.ui.saveFiles.push_back(bench.dir.File("zx-data/part.bin"));
    EXPECT_EQ(SaveMemoryBlock(bench.session), Outcome::Done);
    EXPECT_EQ(seen.title, "Save Block");
    EXPECT_EQ(seen.address, "1000");
    EXPECT_EQ(seen.length, "6912");
    EXPECT_EQ(bench.ui.Messages(), Strings{});
    // Address 1500 is pattern byte 500, and 700 bytes from there end before pattern byte 1200.
    EXPECT_EQ(ReadFileBytes(bench.dir.File("zx-data/part.bin")), Bytes(memory.begin() + 500, memory.begin() + 1200));
    EXPECT_EQ(bench.session.Transfer().bufferOffset, 1000);   // the transfer values stay
    EXPECT_EQ(bench.session.Transfer().length, 6912);

    // A name taken by a directory: the user is told, nothing is left behind.
    fs::create_directory(bench.dir.File("zx-data/taken.bin"));
    bench.ui.dialogs.push_back(TypeRange(bench.ui, seen, "", ""));
    bench.ui.saveFiles.push_back(bench.dir.File("zx-data/taken.bin"));
    EXPECT_EQ(SaveMemoryBlock(bench.session), Outcome::Failed);
    ASSERT_EQ(bench.ui.shown.size(), 1u);
    EXPECT_EQ(bench.ui.shown[0].text.rfind("The memory block was not saved (", 0), 0u) << bench.ui.shown[0].text;
    // Two entries remain, part.bin and the directory taken.bin, so the failed save left no partial
    // or temporary file beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(bench.dir.File("zx-data")), fs::directory_iterator{}), 2);
}

// A front end that fills the members without the dialog's own check still
// cannot make a write reach outside the buffer.
TEST(SaveMemoryBlock, RangeOutsideTheBufferNeverReachesTheFile)
{
    // A negative start, a negative length, and a range one byte too long: 524300 + 7 = 524307
    // against a buffer of 524306.
    struct Case {
        int address;
        int length;
    } const cases[] = {{-10, 100}, {100, -1}, {524300, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.address << " + " << c.length);
        CBench bench(0, false);
        bench.Start();
        bench.ui.dialogs.push_back(AnswerAs<CAddrLenDlg>([c](CAddrLenDlg& dlg) {
            // The numbers are set directly and OnOK is not called, so only the check made by the
            // command itself can stop the save.
            dlg.m_address = c.address;
            dlg.m_length = c.length;
            return true;
        }));
        EXPECT_EQ(SaveMemoryBlock(bench.session), Outcome::Refused);         // no file dialog is scripted: none may open
        // The command has one text for all three cases, whereas the dialog words negative values
        // differently.
        EXPECT_EQ(bench.ui.Messages(), Strings{"Address Range exceeds size of Buffer."});
    }
}

TEST(DummyReceive, StoresAndListsWhatArrived)
{
    struct Case {
        const char* name;
        Bytes arrived;
        std::string listing;                 // "" when checked by its length only
    } const cases[] = {
        {"three bytes", B({0x0A, 0xFF, 0x00}), "3 Bytes received at 0-offset: $A $FF $0 "},
        {"nothing", {}, "0 Bytes received at 0-offset: "},
        {"more than the box holds", Bytes(2000, 0xFF), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBench bench;
        if (!c.arrived.empty())
            bench.board.Say(c.arrived, 300);   // after start-up has opened the port
        bench.Start();
        // The offset starts at 500 so that the reset to 0 checked below is a visible change.
        bench.SetTransfer(30000, 6912, 500);
        ASSERT_EQ(bench.board.Unmet(), "");  // everything is in the port now

        EXPECT_EQ(DummyReceive(bench.session), Outcome::Done);

        const Strings boxes = bench.ui.Messages();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(bench.ui.shown[0].icon, MsgIcon::Information);
        if (!c.listing.empty()) {
            EXPECT_EQ(boxes[0], c.listing);
        } else {
            // 33 characters of heading and 1241 entries of "$FF " fit in 5,000.
            EXPECT_EQ(boxes[0].size(), 33u + 1241 * 4);
            EXPECT_EQ(boxes[0].rfind("2000 Bytes received at 0-offset: $FF $FF ", 0), 0u);
        }
        // The cut applies to the message box alone: the dump file and the buffer hold all 2000
        // bytes.
        EXPECT_EQ(ReadFileBytes(bench.dir.File("dump.bin")), c.arrived);
        // An empty result from reading could also mean that there is no file, so the case with
        // nothing received needs this separate check.
        EXPECT_TRUE(fs::exists(bench.dir.File("dump.bin")));
        EXPECT_EQ(bench.Buffer(0, c.arrived.size()), c.arrived);
        EXPECT_EQ(bench.session.Transfer().bufferOffset, 0);
        EXPECT_EQ(bench.session.Transfer().length, static_cast<int>(c.arrived.size()));
        EXPECT_EQ(bench.session.Controls().zxAddress, "30000");
    }
}

TEST(DummyReceive, UnwritableDumpIsReported)
{
    CBench bench;
    bench.Start();
    // A directory that already holds the name makes writing the dump impossible.
    fs::create_directory(bench.dir.File("dump.bin"));
    EXPECT_EQ(DummyReceive(bench.session), Outcome::Failed);
    const Strings boxes = bench.ui.Messages();
    // The failed dump does not suppress the listing: the warning comes first and the usual count
    // follows, although the outcome is Failed.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].rfind("\"dump.bin\" was not written (", 0), 0u) << boxes[0];
    EXPECT_EQ(bench.ui.shown[0].icon, MsgIcon::Warning);
    EXPECT_EQ(boxes[1], "0 Bytes received at 0-offset: ");
}

// With no load behind it the command has no file to open, so it fails there and the board is asked
// for nothing.
TEST(ReloadAndJump, BeforeAnyLoad)
{
    CBench bench;
    bench.Start();
    bench.LogInQuietly();
    EXPECT_EQ(ReloadAndJump(bench.session), Outcome::Failed);
    EXPECT_EQ(bench.ui.Messages(), Strings{"Unable to open file."});
    EXPECT_EQ(bench.board.Unmet(), "");
}

TEST(ReloadAndJump, SendsTheFileWhereTheLastTxBlockWentAndJumps)
{
    CBench bench;
    const Bytes code = Pattern(3000, 8);
    // The expected conversation in line order: the command letter, the header, the data with its
    // checksum, then the jump. Numbers go low byte first, so $B8 $0B is $0BB8 = 3000.
    bench.board.Expect(B("R"), B("p"));
    bench.board.Expect(B({0, 0x00, 0x80, 0xB8, 0x0B}), B("*"));   // bank 0, $8000, 3000 bytes
    bench.board.Expect(code + Le16(BlockSum(code.data(), code.size())), B("*"));
    // The jump is scripted without a reply, and the command must count it as done once it is sent.
    bench.board.Expect(B({'J', 0x00, 0x80}));
    bench.Start();
    bench.LogInQuietly();
    WriteFileBytes(bench.dir.File("fw.bin"), code);
    bench.session.Transfer().lastLoadedFile = bench.dir.File("fw.bin");
    bench.session.Transfer().reloadAddress = 0x8000;      // as the last TX block left them
    // The file goes to this buffer offset, not to 0, before it is sent; the buffer check below
    // looks for it there.
    bench.session.Transfer().reloadOffset = 2000;

    EXPECT_EQ(ReloadAndJump(bench.session), Outcome::Done);

    EXPECT_EQ(bench.ui.Messages(), Strings{"JP Command sent."});
    EXPECT_EQ(bench.Buffer(2000, 3000), code);
    EXPECT_EQ(bench.session.Controls().bufferAddress, "2000");
    EXPECT_EQ(bench.session.Controls().zxAddress, "32768");
    EXPECT_EQ(bench.session.Controls().jumpAddress, "32768");
    EXPECT_EQ(bench.session.Controls().length, "3000");
    // After the jump the board runs the loaded code instead of the monitor, so the session must no
    // longer count as logged in.
    EXPECT_FALSE(bench.session.Link().loggedIn);
    EXPECT_EQ(bench.board.Unmet(), "");
}

// An empty file would be sent as a block of no bytes: refused before the line.
TEST(ReloadAndJump, EmptyFileIsNotSent)
{
    CBench bench;
    bench.Start();
    bench.LogInQuietly();
    WriteFileBytes(bench.dir.File("empty.bin"), {});
    bench.session.Transfer().lastLoadedFile = bench.dir.File("empty.bin");
    EXPECT_EQ(ReloadAndJump(bench.session), Outcome::Refused);
    EXPECT_EQ(bench.ui.Messages(), Strings{"Please specify a Block Length > 0"});
    // Nothing was sent, so the log in is still good.
    EXPECT_TRUE(bench.session.Link().loggedIn);
    EXPECT_EQ(bench.board.Unmet(), "");
}
