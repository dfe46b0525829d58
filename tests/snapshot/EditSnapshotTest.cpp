// SPDX-License-Identifier: GPL-3.0-or-later
// Edit SnapShot: the registers of a file through the dialog and back into
// the same file, which is otherwise left byte for byte.

#include "snapshot/commands/SnapFileChoice.h"
#include "snapshot/formats/SnapFile.h"
#include "support/Bench.h"
#include "snapshot/dialogs/SnapRegsDlg.h"
#include "snapshot/commands/SnapshotHandlers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using Strings = std::vector<std::string>;

// Builds a whole SnapShot file: the version byte, then dataBytes of pattern with known registers
// set into the block that starts at registersAt. The caller must leave room for at least 15
// register bytes, because offset 14 is written without a check.
Bytes SnapBytes(uint8_t version, size_t dataBytes, int registersAt)
{
    // The version byte takes offset 0, so each data offset below is shifted by 1: with registersAt
    // 49152 the $7FFD byte is file[49164].
    Bytes file = B({version}) + Pattern(dataBytes, 2);
    file[1 + registersAt + 0] = 0x00;        // SP $8000
    file[1 + registersAt + 1] = 0x80;
    file[1 + registersAt + 10] = 0x3F;       // I
    file[1 + registersAt + 11] = 0x10;       // $7FFD
    file[1 + registersAt + 12] = 0x0D;       // INT enable, IM 1, 48K mode
    // $05 fits in those three bits, so OK without an edit gives the same byte back; the whole-file
    // comparisons below depend on that.
    file[1 + registersAt + 14] = 0x05;       // $1FFD: the dialog keeps bits 2-0 only
    return file;
}

}  // namespace

TEST(EditSnapshot, OkWritesTheEditedRegistersIntoTheSameFile)
{
    CBench bench(0, false);
    bench.Start();
    const std::string path = bench.dir.File("zx-data/e.snap");
    const Bytes before = SnapBytes(18, 49170, 49152);
    WriteFileBytes(path, before);
    bench.ui.openFiles.push_back(path);
    CSnapRegsDlg shown;
    bench.ui.dialogs.push_back(AnswerAs<CSnapRegsDlg>([&shown](CSnapRegsDlg& dlg) {
        // Copied before the first edit, so shown keeps what the dialog opened with while dlg goes
        // on to carry the changes.
        shown = dlg;
        // Setting a member raises no event, so the test calls the matching change handler itself
        // after each of the first two edits, as the controls would.
        dlg.m_d2d0 = "111";                  // bank 7
        dlg.OnChangeBits();
        dlg.m_mode128K = true;
        dlg.OnClick();
        dlg.m_fastPage7FText = "1F";
        return dlg.OnOK();
    }));

    EXPECT_EQ(EditSnapshot(bench.session), Outcome::Done);

    EXPECT_EQ(bench.ui.Messages(), Strings{});
    EXPECT_EQ(shown.m_spText, "SP = $8000,  I = $3F");
    EXPECT_EQ(shown.m_d4, "1");
    EXPECT_FALSE(shown.m_mode128K);
    Bytes expected = before;
    // $10 with bank bits 111 becomes $17, and $0D without the 48K bit $08 becomes $05. The rest of
    // expected still comes from before, so a stray write anywhere in the file would show.
    expected[1 + 49152 + 11] = 0x17;
    expected[1 + 49152 + 12] = 0x05;
    expected[1 + 49152 + 16] = 0x1F;         // the edited fast page is kept too
    EXPECT_EQ(ReadFileBytes(path), expected);
    // The edited block is left in the transfer buffer as well, at its data offset. The file has
    // 49171 bytes, and those from 49153 on are the 18 register bytes.
    EXPECT_EQ(bench.Buffer(49152, 18), Bytes(expected.begin() + 1 + 49152, expected.end()));
}

TEST(EditSnapshot, OlderVersionGrowsToAFullBlock)
{
    CBench bench(0, false);
    bench.Start();
    const std::string path = bench.dir.File("zx-data/v16.snap");
    // A version 16 block has 16 register bytes, hence 16384 + 16 = 16400 data bytes. Register
    // offsets 16 and 17 do not exist in this file, and the dialog must show them as 00.
    const Bytes before = SnapBytes(16, 16400, 16384);
    WriteFileBytes(path, before);
    bench.ui.openFiles.push_back(path);
    CSnapRegsDlg shown;
    bench.ui.dialogs.push_back(AnswerAs<CSnapRegsDlg>([&shown](CSnapRegsDlg& dlg) {
        shown = dlg;
        return dlg.OnOK();
    }));

    EXPECT_EQ(EditSnapshot(bench.session), Outcome::Done);

    // The version warning only informs: the dialog still opens and OK still saves.
    EXPECT_EQ(bench.ui.Messages(), Strings{kSnapVersionWarning});
    EXPECT_EQ(shown.m_ddrMsb64DFText, "00");
    EXPECT_EQ(shown.m_fastPage7FText, "00");
    const Bytes after = ReadFileBytes(path);
    // The file grows from 16401 to 16403 bytes: the version byte becomes 18, the old data stays in
    // place and two zero bytes complete the block.
    ASSERT_EQ(after.size(), before.size() + 2);
    EXPECT_EQ(after[0], 0x12);
    EXPECT_EQ(Bytes(after.begin() + 1, after.end() - 2), Bytes(before.begin() + 1, before.end()));
    EXPECT_EQ(Bytes(after.end() - 2, after.end()), B({0, 0}));
}

// Bytes past the register block (a file of D = 16,500) are not cut off.
TEST(EditSnapshot, BytesAfterTheBlockStay)
{
    CBench bench(0, false);
    bench.Start();
    const std::string path = bench.dir.File("zx-data/long.snap");
    // The block ends at 16384 + 18 = 16402, so 98 bytes follow it. The registers must be found by
    // their fixed offset, not by counting back from the end of the file.
    const Bytes before = SnapBytes(18, 16500, 16384);
    WriteFileBytes(path, before);
    bench.ui.openFiles.push_back(path);
    bench.ui.dialogs.push_back(AnswerAs<CSnapRegsDlg>([](CSnapRegsDlg& dlg) { return dlg.OnOK(); }));
    EXPECT_EQ(EditSnapshot(bench.session), Outcome::Done);
    EXPECT_EQ(ReadFileBytes(path), before);
}

TEST(EditSnapshot, CancelOrABadFileLeavesTheFileAlone)
{
    struct Case {
        const char* name;
        Bytes file;
        bool dialogOpens;
        std::string box;                     // the start of the one box, "" for none
    } const cases[] = {
        {"cancel", SnapBytes(18, 16402, 16384), true, ""},
        {"too short for its version", SnapBytes(18, 16400, 16384), false,
         "This SnapShot file is too short: a 16K SnapShot of version 18 needs 16402"},
        {"empty", {}, false, "The SnapShot file is empty."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBench bench(0, false);
        bench.Start();
        const std::string path = bench.dir.File("zx-data/c.snap");
        WriteFileBytes(path, c.file);
        bench.ui.openFiles.push_back(path);
        // A dialog answer is queued only where the file is good enough to be edited; the bad files
        // must be turned away before that point.
        if (c.dialogOpens)
            bench.ui.dialogs.push_back(AnswerAs<CSnapRegsDlg>([](CSnapRegsDlg& dlg) {
                dlg.m_d5 = "1";              // edits, then Cancel
                dlg.OnChangeBit();
                return false;
            }));
        EXPECT_EQ(EditSnapshot(bench.session), c.dialogOpens ? Outcome::Cancelled : Outcome::Refused);
        const Strings boxes = bench.ui.Messages();
        if (c.box.empty()) {
            EXPECT_EQ(boxes, Strings{});
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            // Searching backwards from position 0 can match only at the start, so this tests that
            // the box begins with the expected text.
            EXPECT_EQ(boxes[0].rfind(c.box, 0), 0u) << boxes[0];
            EXPECT_NE(boxes[0].find("The file was not changed."), std::string::npos);
        }
        EXPECT_EQ(ReadFileBytes(path), c.file);
    }
}

// No SnapShot is longer than the version byte and the whole transfer buffer.
// A 48K file with a gigabyte after it (a hole) would otherwise read as a
// 128K one, get registers written into its tail and be copied whole.
TEST(EditSnapshot, AFileLongerThanAnySnapshotIsRefusedUntouched)
{
    // 32 banks of 16384 bytes, 18 register bytes and the version byte make 524307, the figure
    // quoted in the refusal below.
    const uint64_t kLongest = 1 + kSnapMaxDataBytes;
    struct Case {
        const char* name;
        uint64_t size;
        bool refused;
    } const cases[] = {
        {"a gigabyte after a 48K snapshot", 1 + 49170 + (uint64_t(1) << 30), true},
        {"one byte longer than the longest", kLongest + 1, true},
        {"the longest there is", kLongest, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBench bench(0, false);
        bench.Start();
        const std::string path = bench.dir.File("zx-data/long.snap");
        // Only this 49171-byte start is really written; truncate then extends the file to the
        // wanted size with bytes that read as zero.
        const Bytes start = SnapBytes(18, 49170, 49152);
        WriteFileBytes(path, start);
        ::truncate(path.c_str(), off_t(c.size));
        bench.ui.openFiles.push_back(path);
        if (!c.refused)
            bench.ui.dialogs.push_back(AnswerAs<CSnapRegsDlg>([](CSnapRegsDlg& dlg) { return dlg.OnOK(); }));

        EXPECT_EQ(EditSnapshot(bench.session), c.refused ? Outcome::Refused : Outcome::Done);
        EXPECT_EQ(uint64_t(std::filesystem::file_size(path)), c.size);
        if (c.refused) {
            EXPECT_EQ(bench.ui.Messages(),
                      Strings{path + " holds " + std::to_string(c.size) + " bytes: no SnapShot is that long (at most "
                              "524307 bytes: the version byte, 32 banks of 16,384 bytes and the register "
                              "block).\r\nThe file was not changed."});
            // Only the written start is read back, since the first case is more than a gigabyte
            // long; the size check above covers the rest.
            Bytes head(start.size());
            std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
            EXPECT_EQ(head, start);
        }
    }
}

TEST(EditSnapshot, MissingFile)
{
    CBench bench(0, false);
    bench.Start();
    bench.ui.openFiles.push_back(bench.dir.File("zx-data/absent.snap"));
    // A file that cannot be opened counts as Failed, while one that opens but has an impossible
    // length is Refused, as in the tests above.
    EXPECT_EQ(EditSnapshot(bench.session), Outcome::Failed);
    EXPECT_EQ(bench.ui.Messages(), Strings{"Unable to open file."});
}
