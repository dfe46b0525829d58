// SPDX-License-Identifier: GPL-3.0-or-later
// tarvic-cli's firmware commands against the simulated board: ROM images,
// flash banks and dumps, the FPGA loader and its flash, the board's clock.
// No test here lets the program set the machine's clock: rtc-get runs only
// where it must refuse or is answered No.

#include "CliFixture.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::string Testdata(const std::string& name)
{
    return std::string(TARVIC_TESTDATA) + "/" + name;
}

}  // namespace

TEST(CliFirmware, BitProgramWithVerifyThenCompare)
{
    CStartDir dir;
    CSimBoard board(dir, {"--hardware", "1"});
    ASSERT_TRUE(board.Ready());
    const std::string bit = Testdata("xc3s50an.bit");

    const CProcessResult r = RunCli(dir, {"--hardware", "1", "--yes", "bit-program", bit, "--verify", "+", "bit-compare", bit});

    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    EXPECT_THAT(r.out, HasSubstr("top.ncd\n3s50antqg144\n2009/ 4/17 - 13:11:33\n"));
    EXPECT_THAT(r.out, HasSubstr("54664 Bytes Programmed.\n"));
    EXPECT_THAT(r.out, HasSubstr("54664 bytes successfully compared.\n"));
    // The introducer never shows in the clear: 'U', then <login> before each letter.
    EXPECT_THAT(board.ReceivedStream(), HasSubstr(" 55 <login> 67 "));
    EXPECT_THAT(board.ReceivedStream(), HasSubstr(" 55 <login> 65 00 "));
    EXPECT_THAT(board.ReceivedStream(), Not(HasSubstr(" A5 ")));
}

TEST(CliFirmware, FlashedBankComesBackWithGetRomBank)
{
    CStartDir dir;
    CSimBoard board(dir, {"--hardware", "1"});
    ASSERT_TRUE(board.Ready());
    const Bytes image = Pattern(16384, 5);
    WriteBytes(dir.File("bank.rom"), image);

    const CProcessResult r = RunCli(dir, {"--hardware", "1", "flash-rom", dir.File("bank.rom"), "7", "+",
                                          "get-rom-bank", "7", "+", "save-block", dir.File("back.bin"), "0", "16384"});

    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    EXPECT_EQ(ReadBytes(dir.File("back.bin")), image);
    EXPECT_THAT(board.ReceivedStream(), HasSubstr(" 49 67 "));   // 'I', ROM chip bank 7
}

TEST(CliFirmware, RomSizesAndBankLimits)
{
    CStartDir dir;
    CSimBoard board(dir, {"--hardware", "1"});
    ASSERT_TRUE(board.Ready());
    WriteBytes(dir.File("a.rom"), Pattern(16384, 1));
    WriteBytes(dir.File("b.rom"), Pattern(16385, 2));
    WriteBytes(dir.File("big.rom"), Pattern(40000, 3));

    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exit;
        const char* shown;
    } cases[] = {
        {"16K of 16,385 bytes", {"upload-rom16", dir.File("b.rom")}, 1, "File size should be 16.384 Bytes\n"},
        {"32K from 16,384 and 16,385", {"upload-rom32", dir.File("a.rom"), dir.File("b.rom")}, 1,
         "Total File size should be 32.768 Bytes\n"},
        {"32K from two halves", {"upload-rom32", dir.File("a.rom"), dir.File("a.rom")}, 0, "Append"},
        {"a bank off the step", {"flash-rom", dir.File("big.rom"), "6"}, 1, ""},
        {"a bank past the chip", {"flash-rom", dir.File("big.rom"), "32"}, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--hardware", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CProcessResult r = RunCli(dir, args);
        EXPECT_EQ(r.exitCode, c.exit) << Shown(r);
        EXPECT_THAT(r.out + r.err, HasSubstr(c.shown));
    }
    const CProcessResult off = RunCli(dir, {"--hardware", "1", "flash-rom", dir.File("big.rom"), "6"});
    EXPECT_THAT(off.err, HasSubstr("the bank dialog offers banks 0..28 in steps of 4, not 6"));
}

TEST(CliFirmware, RamChipDumpSavedWhole)
{
    CStartDir dir;
    CSimBoard board(dir, {"--hardware", "0", "--fill-pattern"});
    ASSERT_TRUE(board.Ready());

    const CProcessResult r = RunCli(dir, {"--hardware", "0", "dump-ram-chip", "+", "save-block",
                                          dir.File("chip.bin"), "0", "524288"});

    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    const Bytes chip = ReadBytes(dir.File("chip.bin"));
    ASSERT_EQ(chip.size(), 524288u);
    for (int bank = 0; bank < 32; ++bank) {
        const size_t i = 1000;
        EXPECT_EQ(chip[bank * 16384 + i], static_cast<uint8_t>(i * 7 + (i >> 8) * 3 + bank * 31)) << bank;
    }
}

TEST(CliFirmware, BootLoadPadsAndReloadBootsAgain)
{
    CStartDir dir;
    CSimBoard board(dir, {"--hardware", "1"});
    ASSERT_TRUE(board.Ready());
    WriteBytes(dir.File("boot.bin"), Pattern(10000, 4));

    const CProcessResult r = RunCli(dir, {"--hardware", "1", "fpga-bootload", dir.File("boot.bin"), "+", "fpga-reload"});
    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    EXPECT_THAT(r.out, HasSubstr("File length should be 16384 bytes. Buffer padded.\n"));
    const std::string trace = ReadText(dir.File("sim.trace"));
    size_t boots = 0;
    for (size_t at = trace.find("the block boots"); at != std::string::npos; at = trace.find("the block boots", at + 1))
        ++boots;
    EXPECT_EQ(boots, 2u);

    const CProcessResult alone = RunCli(dir, {"--hardware", "1", "fpga-reload"});
    EXPECT_EQ(alone.exitCode, 1) << Shown(alone);
    EXPECT_THAT(alone.out, HasSubstr("Unable to open file.\n"));
}

TEST(CliFirmware, SpiBootromWithVerify)
{
    CStartDir dir;
    CSimBoard board(dir, {"--hardware", "1"});
    ASSERT_TRUE(board.Ready());
    WriteBytes(dir.File("boot.rom"), Pattern(16384, 6));

    const CProcessResult r = RunCli(dir, {"--hardware", "1", "--yes", "spi-bootrom", dir.File("boot.rom"), "--verify"});

    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    EXPECT_THAT(r.out, HasSubstr("16384 Bytes Programmed.\n"));
    EXPECT_THAT(board.ReceivedStream(), HasSubstr(" 55 <login> 65 0F "));
    EXPECT_THAT(board.ReceivedStream(), HasSubstr(" 55 <login> 72 0F 00 "));
}

TEST(CliFirmware, ClockSetAndARefusedGet)
{
    CStartDir dir;
    CSimBoard board(dir, {"--hardware", "1", "--rtc", "0:0:25:1:1:1:24"});
    ASSERT_TRUE(board.Ready());

    // A record that names no time is refused before the PC's clock is touched.
    const CProcessResult refused = RunCli(dir, {"--hardware", "1", "--yes", "rtc-get"});
    EXPECT_EQ(refused.exitCode, 1) << Shown(refused);
    EXPECT_THAT(refused.out, HasSubstr("the hour is 25"));
    EXPECT_THAT(refused.out, Not(HasSubstr("Local Date and Time has been Updated.")));

    const CProcessResult no = RunCli(dir, {"--hardware", "1", "rtc-get"});   // stdin is no terminal: No
    EXPECT_EQ(no.exitCode, 1) << Shown(no);

    const CProcessResult set = RunCli(dir, {"--hardware", "1", "--yes", "rtc-set"});
    ASSERT_EQ(set.exitCode, 0) << Shown(set);
    EXPECT_THAT(set.out, HasSubstr("ZX-Quendor Date and Time has been Updated.\n"));
    EXPECT_THAT(ReadText(dir.File("sim.trace")), HasSubstr("note clock set to"));
}

TEST(CliFirmware, UsageErrors)
{
    CStartDir dir;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"flash-rom", "x.rom"},
             {"get-rom-bank", "256"},
             {"bit-program", "--verify"},
             {"rtc-set", "now"},
             {"dump-ram-chip", "1"},
             {"upload-rom32", "a", "b", "c"},
             {"spi-bootrom", "a", "--verify", "--verify"},
         }) {
        SCOPED_TRACE(args[0]);
        const CProcessResult r = RunCli(dir, args);
        EXPECT_EQ(r.exitCode, 2) << Shown(r);
    }
}

namespace {

// A .bit file: the preamble, the four header texts, the bitstream key and
// its length, and `stream` bytes of bitstream.
Bytes BitFile(const std::string& design, const Bytes& stream, size_t streamLength)
{
    Bytes out = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x00, 0x00, 0x01};
    const auto field = [&out](char key, const std::string& text) {
        out.push_back(static_cast<uint8_t>(key));
        out.push_back(static_cast<uint8_t>((text.size() + 1) >> 8));
        out.push_back(static_cast<uint8_t>(text.size() + 1));
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    };
    field('a', design);
    field('b', "3s50an");
    field('c', "2024/01/02");
    field('d', "03:04:05");
    out.push_back('e');
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(streamLength >> shift));
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

}  // namespace

// Each row a run that, before, ended as something it was not: a success that
// was none, a message that named the wrong cause, bytes that reached the
// terminal raw, or a state that an earlier run left behind.
TEST(CliFirmware, RunsEndAsWhatHappened)
{
    struct Case {
        const char* name;
        std::vector<std::string> simArgs;
        std::vector<std::vector<std::string>> runs;   // tarvic-cli runs, one after the other; the last is judged
        int exit;
        const char* says;                    // on stdout
        const char* boardNote;               // in the board's trace, or ""
    } cases[] = {
        {"boot-load whose boot command was swallowed", {"--hardware", "1", "--fault", "silent:2"},
         {{"--hardware", "1", "fpga-bootload", "boot.bin"}}, 1,
         "the loader did not answer the boot command: the block was not started.", ""},
        {"boot-load after a log-in of the same run", {"--hardware", "1"},
         {{"--hardware", "1", "login", "+", "fpga-bootload", "boot.bin"}}, 0, "16384 Bytes read", "the block boots"},
        // The first run's log-out at its end is swallowed: the board stays logged in.
        {"logout in a new run after one that left the board logged in", {"--hardware", "1", "--fault", "silent:3"},
         {{"--hardware", "1", "login"}, {"--hardware", "1", "logout"}}, 0, "", "left the monitor: log-out"},
        {"logout in a new run of a board not logged in", {"--hardware", "1"}, {{"--hardware", "1", "logout"}}, 0,
         "The monitor was not logged in.", ""},
        // Both ends at their first start: the same board type.
        {"dump-ram-chip with the defaults of both ends", {"--fill-pattern"}, {{"dump-ram-chip"}}, 0, "", ""},
        {"a .bit header's control bytes are shown, never sent raw", {"--hardware", "1"},
         {{"--hardware", "1", "bit-compare", "escape.bit"}}, 1, "\\x1B]0;owned\\x07\\x1B[2J\\x0Dtop.ncd", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStartDir dir;
        WriteBytes(dir.File("boot.bin"), Pattern(16384, 4));
        WriteBytes(dir.File("escape.bit"), BitFile("\x1b]0;owned\x07\x1b[2J\rtop.ncd", Pattern(100), 100));
        CSimBoard board(dir, c.simArgs);
        ASSERT_TRUE(board.Ready());
        CProcessResult r;
        for (const std::vector<std::string>& run : c.runs)
            r = RunCli(dir, run);
        EXPECT_EQ(r.exitCode, c.exit) << Shown(r);
        EXPECT_THAT(r.out, HasSubstr(c.says)) << Shown(r);
        EXPECT_EQ(r.out.find_first_of("\x1b\x07\r"), std::string::npos) << Shown(r);
        if (*c.boardNote) {
            EXPECT_THAT(ReadText(dir.File("sim.trace")), HasSubstr(c.boardNote));
        }
    }
}

// A .bit file is read only as far as the command can use it: a sparse file
// of 1 GB is refused under an address space of 512 MB, where a whole read
// could not even be held.
TEST(CliFirmware, AHugeBitFileIsRefusedWithoutBeingReadWhole)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "an address-space limit and the address sanitizer do not go together";
    CStartDir dir;
    constexpr size_t kGiga = size_t(1) << 30;
    const Bytes head = BitFile("huge.ncd", {}, kGiga);
    WriteBytes(dir.File("huge.bit"), head);
    fs::resize_file(dir.File("huge.bit"), head.size() + kGiga);   // sparse: no disk used

    const CProcessResult r = RunProcess({"/bin/sh", "-c", "ulimit -v 524288 && exec \"$0\" \"$@\"", TARVIC_CLI_PATH,
                                         "--hardware", "1", "--yes", "bit-program", dir.File("huge.bit")},
                                        dir.Path(), kCliTimeoutMs);
    EXPECT_EQ(r.exitCode, 1) << Shown(r);
    EXPECT_THAT(r.out, HasSubstr("The bitstream of 1073741824 bytes would reach the boot ROM firmware at $F0000"))
        << Shown(r);
    EXPECT_THAT(r.err, Not(HasSubstr("unexpected error"))) << Shown(r);
}
