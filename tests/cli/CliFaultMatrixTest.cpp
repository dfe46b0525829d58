// Every board command of tarvic-cli against every fault the simulated board
// can inject. Each row must end soundly: a message, a non-zero exit, no run
// past the wall-time guard, no half-written file, and a board that answers
// `registers` from a fresh run of the program on the same line afterwards.
//
// The rows are the product of two tables: the commands (what they send and
// which files they write) and the faults (which counts of the board's events
// they hit, given where the command's own exchanges start). One gtest row per
// pair, so ctest runs them side by side.

#include "CliFixture.h"

#include <algorithm>
#include <functional>

using ::testing::HasSubstr;

namespace {

// Far above the ten seconds a dead board may take to be reported, plus the
// shut-down; a row that reaches it has hung.
constexpr int kGuardMs = 40000;

// What the log-in of a fresh run costs on the board's counters: 'U' is a
// command; the '*' to 'U' and the '*' to the sequence are replies; no block.
// Most commands then read the registers ('S': one command, one reply), and a
// failure there is only reported: the command goes on.
constexpr long kLoginCommands = 1;
constexpr long kLoginReplies = 2;

// What a command does on the line, for the faults that need it.
enum Does : unsigned {
    kMonitor = 1u << 0,       // logs in and talks to the monitor
    kBlockIn = 1u << 1,       // a block with a sum from the board ('T', 'Q')
    kBlockOut = 1u << 2,      // a block with a sum to the board ('R', 'E', 'F', 'W')
    kBank = 1u << 3,          // bank requests ('I')
    kLoaderWrite = 1u << 4,   // loader blocks, erases and programs
    kLoaderRead = 1u << 5,    // loader reads
    kIsLogin = 1u << 6,       // its own exchange is the log-in: the faults start there
    kPlainLogin = 1u << 7,    // its log-in reads no registers
    kLoaderFlash = 1u << 8,   // loader erases and programs
};

struct CCommand {
    const char* name;
    std::vector<std::string> args;           // after --hardware 1 (files in the start directory)
    unsigned does;
    const char* output;                      // the file it writes, or ""
    size_t outputSize;                       // that file's size when complete
};

const std::vector<CCommand>& Commands()
{
    static const std::vector<CCommand> commands = {
        {"login", {"login"}, kMonitor | kIsLogin, "", 0},
        {"registers", {"registers"}, kMonitor | kIsLogin, "", 0},
        {"update", {"update", "7FFD", "0x10"}, kMonitor | kPlainLogin, "", 0},
        {"rx", {"rx", "16384", "6912", "+", "save-block", "rx.bin", "0", "6912"}, kMonitor | kBlockIn, "rx.bin", 6912},
        {"tx", {"load-block", "data.bin", "0", "6912", "+", "tx", "16384", "6912"}, kMonitor | kBlockOut, "", 0},
        // 'J' has no answer: only its log-in can show a fault.
        {"jump", {"jump", "32768"}, kMonitor | kIsLogin, "", 0},
        {"snap16", {"snap16", "s16.snap"}, kMonitor | kBlockIn, "s16.snap", 1 + 16384 + 18},
        {"snap48", {"snap48", "s48.snap"}, kMonitor | kBlockIn, "s48.snap", 1 + 49152 + 18},
        {"snap128", {"snap128", "s128.snap"}, kMonitor | kBlockIn, "s128.snap", 1 + 131072 + 18},
        {"upload_snap", {"upload-snap", "up.snap"}, kMonitor | kBlockOut, "", 0},
        {"upload_rom16", {"upload-rom16", "a.rom"}, kMonitor | kBlockOut, "", 0},
        {"upload_rom32", {"upload-rom32", "a.rom", "a.rom"}, kMonitor | kBlockOut, "", 0},
        {"upload_rom64", {"upload-rom64", "rom64.rom"}, kMonitor | kBlockOut, "", 0},
        {"flash_rom", {"flash-rom", "a.rom", "4"}, kMonitor | kBlockOut, "", 0},
        {"flash_bootrom", {"--yes", "flash-bootrom", "a.rom"}, kMonitor | kBlockOut, "", 0},
        {"get_rom_bank", {"get-rom-bank", "3"}, kMonitor | kBank, "", 0},
        {"dump_ram_chip", {"dump-ram-chip"}, kMonitor | kBank, "", 0},
        {"dump_rom_chip", {"dump-rom-chip"}, kMonitor | kBank, "", 0},
        {"fpga_bootload", {"fpga-bootload", "boot.bin"}, kLoaderWrite, "", 0},
        {"fpga_reload", {"fpga-bootload", "boot.bin", "+", "fpga-reload"}, kLoaderWrite, "", 0},
        {"bit_program", {"bit-program", "core.bit", "--verify"}, kLoaderWrite | kLoaderFlash | kLoaderRead, "", 0},
        {"bit_compare", {"bit-compare", "core.bit"}, kLoaderRead, "", 0},
        // Programmed without a read-back: the compare that follows is the check.
        {"bit_program_compare", {"bit-program", "core.bit", "+", "bit-compare", "core.bit"},
         kLoaderWrite | kLoaderFlash | kLoaderRead, "", 0},
        {"spi_bootrom", {"spi-bootrom", "a.rom", "--verify"}, kLoaderWrite | kLoaderFlash | kLoaderRead, "", 0},
        {"rtc_set", {"--yes", "rtc-set"}, kMonitor, "", 0},
    };
    return commands;
}

// "kind:N" for N = first .. first + count - 1: a fault that every try of the
// exchange meets.
std::vector<std::string> Faults(const std::string& kind, long first, long count)
{
    std::vector<std::string> specs;
    for (long n = first; n < first + count; ++n)
        specs.insert(specs.end(), {"--fault", kind + ":" + std::to_string(n)});
    return specs;
}

// The first count of the command's own exchanges.
long AfterLogin(const CCommand& c, long loginCount)
{
    if (c.does & kIsLogin)
        return 1;
    return loginCount + ((c.does & kPlainLogin) ? 1 : 2);
}

struct CFaultKind {
    const char* name;
    unsigned needs;                          // the command must do one of these
    // One fault the program's next try gets past: the command may then end
    // done, its output whole. Every other fault must fail the command.
    bool mayRecover;
    const char* says;                        // a part of the message that must show, or ""
    std::function<std::vector<std::string>(const CCommand&)> specs;
};

const std::vector<CFaultKind>& FaultKinds()
{
    static const std::vector<CFaultKind> kinds = {
        // The monitor's faults start with the command's first exchange after the log-in.
        {"drop_byte", kMonitor, true, "",
         [](const CCommand& c) { return Faults("drop-byte", AfterLogin(c, kLoginReplies), 1); }},
        {"silent", kMonitor, true, "",
         [](const CCommand& c) { return Faults("silent", AfterLogin(c, kLoginCommands), 1); }},
        {"lone_aa", kMonitor, true, "",
         [](const CCommand& c) {
             std::vector<std::string> s = Faults("silent", AfterLogin(c, kLoginCommands), 1);
             s.insert(s.end(), {"--fault", "aa-after:0.3"});
             return s;
         }},
        {"bad_sum", kBlockIn | kBlockOut, false, "", [](const CCommand&) { return Faults("bad-sum", 1, 3); }},
        {"hangup", kBlockIn | kBlockOut, false, "", [](const CCommand&) { return Faults("hangup", 1, 1); }},
        {"bank_hash", kBank, false, "", [](const CCommand&) { return Faults("bad-ack", 1, 3); }},
        {"loader_hash", kLoaderWrite, false, "", [](const CCommand&) { return Faults("bad-ack", 1, 3); }},
        {"flash_silent", kLoaderFlash, false, "",
         [](const CCommand&) { return Faults("flash-silent", 1, 1); }},
        // A program the flash answers as done but never stores: the read-back catches it.
        {"lying_write", kLoaderFlash, false, "at offset",
         [](const CCommand&) { return Faults("lost-program", 1, 1); }},
        {"short_read", kLoaderRead, false, "", [](const CCommand&) { return Faults("short-read", 1, 3); }},
        {"loader_silent", kLoaderWrite | kLoaderRead, false, "",
         [](const CCommand&) { return Faults("silent", 1, 1); }},
    };
    return kinds;
}

struct CRow {
    const CCommand* command;
    const CFaultKind* fault;
};

std::vector<CRow> Rows()
{
    std::vector<CRow> rows;
    for (const CCommand& c : Commands())
        for (const CFaultKind& f : FaultKinds())
            if (c.does & f.needs)
                rows.push_back({&c, &f});
    return rows;
}

void PrintTo(const CRow& row, std::ostream* os)
{
    *os << row.command->name << " / " << row.fault->name;
}

std::string RowName(const ::testing::TestParamInfo<CRow>& info)
{
    return std::string(info.param.command->name) + "_" + info.param.fault->name;
}

// Files a writer leaves beside its target while it writes.
std::vector<std::string> LeftOvers(const std::string& dir)
{
    std::vector<std::string> found;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.find(".part") != std::string::npos || name.find(".new") != std::string::npos)
            found.push_back(name);
    }
    return found;
}

// The board's own notes from its trace (log-in, faults, port closed), without
// the bytes, which would drown them.
std::string Notes(const std::string& trace)
{
    std::string notes;
    std::istringstream in(ReadText(trace));
    for (std::string line; std::getline(in, line);)
        if (line.find(" note ") != std::string::npos)
            notes += line + "\n";
    return notes;
}

CProcessResult RunGuarded(const CStartDir& dir, std::vector<std::string> args)
{
    args.insert(args.begin(), {TARVIC_CLI_PATH, "--hardware", "1"});
    return RunProcess(args, dir.Path(), kGuardMs);
}

class CliFaultMatrix : public ::testing::TestWithParam<CRow> {};

TEST_P(CliFaultMatrix, EndsSoundly)
{
    const CCommand& command = *GetParam().command;
    const CFaultKind& fault = *GetParam().fault;
    CStartDir dir;
    WriteBytes(dir.File("data.bin"), Pattern(6912, 1));
    WriteBytes(dir.File("a.rom"), Pattern(16384, 2));
    WriteBytes(dir.File("rom64.rom"), Pattern(65536, 3));
    WriteBytes(dir.File("boot.bin"), Pattern(16384, 4));
    WriteBytes(dir.File("up.snap"), B({18}) + Pattern(49152, 5) +
                                        B({0x4A, 0x7F, 1, 2, 3, 4, 5, 6, 7, 8, 0x3F, 0x10, 0x05, 0, 0, 0, 0x1F, 2}));
    fs::copy_file(std::string(TARVIC_TESTDATA) + "/xc3s50an.bit", dir.File("core.bit"));

    std::vector<std::string> simArgs = {"--hardware", "1"};
    const std::vector<std::string> specs = fault.specs(command);
    simArgs.insert(simArgs.end(), specs.begin(), specs.end());
    CSimBoard board(dir, simArgs);
    ASSERT_TRUE(board.Ready());

    const CProcessResult r = RunGuarded(dir, command.args);

    EXPECT_FALSE(r.timedOut) << Shown(r);
    EXPECT_THAT(ReadText(dir.File("sim.trace")), HasSubstr("note fault:")) << "the fault never hit the command";
    if (!fault.mayRecover || r.exitCode != 0) {
        EXPECT_NE(r.exitCode, 0) << Shown(r);
        EXPECT_FALSE(r.out.empty()) << "no message\n" << Shown(r);
    }
    EXPECT_THAT(r.out, HasSubstr(fault.says)) << Shown(r);
    EXPECT_TRUE(LeftOvers(dir.Path()).empty()) << LeftOvers(dir.Path()).front();
    if (*command.output && r.exitCode == 0) {
        EXPECT_TRUE(fs::exists(dir.File(command.output))) << "done, yet no " << command.output;
    }
    if (*command.output && fs::exists(dir.File(command.output))) {
        EXPECT_EQ(fs::file_size(dir.File(command.output)), command.outputSize) << "half-written " << command.output;
    }

    const CProcessResult next = RunGuarded(dir, {"registers"});
    EXPECT_EQ(next.exitCode, 0) << "the board is out of step afterwards\n"
                                << Shown(next) << "--- what the board did\n" << Notes(dir.File("sim.trace"));
}

INSTANTIATE_TEST_SUITE_P(EveryCommandEveryFault, CliFaultMatrix, ::testing::ValuesIn(Rows()), RowName);

}  // namespace
