// SPDX-License-Identifier: GPL-3.0-or-later
// Snapshot and memory-file commands: file arguments answer the file dialogs,
// options answer the register dialog, and the files come out as a user of the
// window would leave them.

#include "CliFixture.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {
constexpr size_t kMemory48K = 49152;
constexpr size_t kRegisterBlock = 1 + kMemory48K;   // after the version byte and the memory
constexpr uint8_t kSnapVersion = 18;

// A 48K .snap: version byte, memory, then the 18-byte register block.
Bytes Snap48(const Bytes& registers)
{
    return B({kSnapVersion}) + Pattern(kMemory48K) + registers;
}

// SP $7F4A, I $3F, $7FFD $15, flags $0D (IM 1, INT on, 48K mode),
// $24DF $2A (MSB 101, clock 14MHz), $1FFD $05, fast pages $1F / $00, DDR_MSB $02.
const Bytes kRegisters = B({0x4A, 0x7F, 1, 2, 3, 4, 5, 6, 7, 8, 0x3F, 0x15, 0x0D, 0x2A, 0x05,
                            0x1F, 0x00, 0x02});
} // namespace

TEST(CliSnapshot, EditSnapWithoutOptionsShowsTheRegistersAndLeavesTheFile)
{
    CStartDir dir;
    const Bytes snap = Snap48(kRegisters);
    WriteBytes(dir.File("game.snap"), snap);

    const CProcessResult r = RunCli(dir, {"edit-snap", "game.snap"});

    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    for (const char* shown : {"SP = $7F4A,  I = $3F", "D5 \"0\"  D4 \"1\"  D3 \"0\"  D2 - D0 \"101\"  $15",
                              "D5 - D3 \"101\"  Clock 14MHz  $2A", "[x] INT enable  IM 1  [ ] 128K mode",
                              "[x] D2  [ ] D1  [x] D0 (Special Mode)",
                              "Quendor Fastpage ($54DF): 1F", "FPGA Quendor DDR_MSB ($64DF): 02"})
        EXPECT_THAT(r.out, HasSubstr(shown));
    EXPECT_EQ(ReadBytes(dir.File("game.snap")), snap);
}

TEST(CliSnapshot, EditSnapOptionsAreWrittenIntoTheRegisterBlock)
{
    CStartDir dir;
    const Bytes snap = Snap48(kRegisters);
    WriteBytes(dir.File("game.snap"), snap);

    const CProcessResult r = RunCli(dir, {"edit-snap", "game.snap", "--7ffd", "$17", "--flags", "0x04",
                                          "--24df", "$C3", "--1ffd", "2"});

    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    Bytes expected = snap;
    expected[kRegisterBlock + 11] = 0x17;
    expected[kRegisterBlock + 12] = 0x04;     // IM 0, INT on, "128K mode" ticked
    expected[kRegisterBlock + 13] = 0xC3;
    expected[kRegisterBlock + 14] = 0x02;
    EXPECT_EQ(ReadBytes(dir.File("game.snap")), expected);
}

TEST(CliSnapshot, RelativeNamesStayValidAfterADialogMovedTheDirectory)
{
    CStartDir dir;
    fs::create_directory(dir.File("sub"));
    CSimBoard board(dir);
    ASSERT_TRUE(board.Ready());

    // Saving into sub/ makes sub/ the current directory; the second command
    // must still find sub/s.snap where the shell meant it.
    const CProcessResult r = RunCli(dir, {"snap48", "sub/s.snap", "+", "edit-snap", "sub/s.snap"});

    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    EXPECT_EQ(ReadBytes(dir.File("sub/s.snap")).size(), 1 + kMemory48K + 18);
    EXPECT_THAT(r.out, HasSubstr("SP = $7F4A"));
    EXPECT_THAT(board.ReceivedStream(), HasSubstr(" 51 "));   // 'Q': the Z80 registers
}

TEST(CliSnapshot, MissingInputFileEndsTheRunWithoutTheNextCommand)
{
    CStartDir dir;
    const CProcessResult r = RunCli(dir, {"load-block", "nothere.bin", "+", "save-block", "out.bin"});

    EXPECT_EQ(r.exitCode, 1) << Shown(r);
    EXPECT_THAT(r.err, HasSubstr("nothere.bin: no such file"));
    EXPECT_THAT(r.out, Not(HasSubstr("Bytes read")));
    EXPECT_FALSE(fs::exists(dir.File("out.bin")));
}
