// SPDX-License-Identifier: GPL-3.0-or-later
// tarvic-cli against a board that misbehaves: every kind of fault the
// simulated board can inject, on each kind of exchange, and the board dying
// in the middle of a paced receive. Each run ends with its message and exit
// status 1 within the time a dead board may take to be reported, and leaves
// no file that looks complete.

#include "CliFixture.h"

#include <chrono>
#include <thread>

using ::testing::HasSubstr;

namespace {
constexpr size_t kMemory48K = 49152;

// Every command reports a board that stopped answering within 10 s of its
// first unanswered byte. A run also has its start-up and its shut-down (an
// unanswered log-out and the pause before the port closes).
constexpr int64_t kReportBoundMs = 10000;
constexpr int64_t kStartAndShutDownMs = 3000;

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// One fault, repeated on every event from `first` on: a board that fails the
// same way however often the program tries.
std::vector<std::string> Always(const std::string& kind, int first)
{
    std::vector<std::string> args;
    for (int n = first; n < first + 200; ++n)
        args.insert(args.end(), {"--fault", kind + ":" + std::to_string(n)});
    return args;
}

std::vector<std::string> Once(const std::string& kind, int n)
{
    return {"--fault", kind + ":" + std::to_string(n)};
}

struct CFaultRun {
    const char* name;
    std::vector<std::string> faults;
    std::vector<std::string> command;
    const char* says;
    const char* written;                     // the file the command would write, or ""
    // A board that answers, but refuses each block, lets every try take
    // its line time: that comes on top of the time a dead board is given.
    int64_t lineMs = 0;
};

// Three tries of a 6,912-byte block and its sum at 19,200 baud.
constexpr int64_t kThreeBlockTriesMs = 3 * (6912 + 4) * 10 * 1000 / 19200;

// Events as the board counts them (see sim/README.md): the log-in is command
// 1 ('U') and replies 1 and 2, its register request command 2 and reply 3;
// the command under test starts at command 3, reply 4. Blocks count from 1 in
// the order they pass ('Q' is one).
const CFaultRun kRuns[] = {
    {"LogInSilent", Always("silent", 1), {"login"}, "No reply from  ZX-Quendoro.", ""},
    {"LogInDropByte", Always("drop-byte", 2), {"login"}, "No reply from  ZX-Quendoro.", ""},
    {"RegistersSilent", Always("silent", 2), {"registers"}, "Richiesta registri: Nessuna risposta.", ""},
    {"RegistersDropByte", Always("drop-byte", 3), {"registers"}, "Richiesta registri: Nessuna risposta.", ""},

    {"RxSilent", Always("silent", 3), {"rx", "16384", "6912"},
     "Communication Error.\nThe board on COM1 stopped answering", ""},
    {"RxDropByte", Always("drop-byte", 5), {"rx", "16384", "6912"}, "Communication Error.", ""},
    {"RxBadSum", Always("bad-sum", 1), {"rx", "16384", "6912"}, "CheckSum Error.", "", kThreeBlockTriesMs},
    {"RxHangup", Once("hangup", 1), {"rx", "16384", "6912"}, "Communication Error.\nThe line on COM1 hung up", ""},

    {"TxSilent", Always("silent", 3), {"tx", "16384", "6912"}, "No Reply or Sync Error.", ""},
    {"TxDropByte", Always("drop-byte", 4), {"tx", "16384", "6912"}, "No Reply or Sync Error.", ""},
    {"TxBadSum", Always("bad-sum", 1), {"tx", "16384", "6912"}, "Communication Error", "", kThreeBlockTriesMs},
    {"TxHangup", Once("hangup", 1), {"tx", "16384", "6912"}, "No Reply or Sync Error.\nThe line on COM1 hung up",
     ""},

    {"Snap48Silent", Always("silent", 3), {"snap48", "s.snap"}, "No reply from  ZX-Quendoro.", "s.snap"},
    {"Snap48DropByte", Always("drop-byte", 5), {"snap48", "s.snap"}, "Communication Error.", "s.snap"},
    {"Snap48BadSum", Always("bad-sum", 1), {"snap48", "s.snap"}, "CheckSum Error.", "s.snap"},
    {"Snap48Hangup", Once("hangup", 2), {"snap48", "s.snap"}, "Communication Error.", "s.snap"},

    {"Snap128Silent", Always("silent", 3), {"snap128", "s.snap"}, "No reply from  ZX-Quendoro.", "s.snap"},
    {"Snap128DropByte", Always("drop-byte", 7), {"snap128", "s.snap"}, "Communication Error.", "s.snap"},
    {"Snap128BadSum", Always("bad-sum", 2), {"snap128", "s.snap"}, "CheckSum Error.", "s.snap"},
    {"Snap128Hangup", Once("hangup", 3), {"snap128", "s.snap"}, "Communication Error.", "s.snap"},

    {"UploadSilent", Always("silent", 3), {"upload-snap", "game.snap"}, "No Reply.", ""},
    {"UploadDropByte", Always("drop-byte", 4), {"upload-snap", "game.snap"}, "No Reply.", ""},
    {"UploadBadSum", Always("bad-sum", 1), {"upload-snap", "game.snap"}, "Communication Error.", ""},
    {"UploadHangup", Once("hangup", 2), {"upload-snap", "game.snap"}, "Errore di comunicazione.", ""},
};

void PrintTo(const CFaultRun& run, std::ostream* os)
{
    *os << run.name;
}

// Nothing the command wrote may stand under its name or beside it.
void ExpectNothingWritten(const CStartDir& dir, const char* written)
{
    if (*written) {
        EXPECT_FALSE(fs::exists(dir.File(written))) << written;
    }
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
}

Bytes GameSnap()
{
    return B({18}) + Pattern(kMemory48K) +
           B({0x4A, 0x7F, 1, 2, 3, 4, 5, 6, 7, 8, 0x3F, 0x10, 0x05, 0x00, 0x00, 0x00, 0x1F, 0x02});
}

class CliFault : public ::testing::TestWithParam<CFaultRun> {};

} // namespace

TEST_P(CliFault, EndsWithItsMessageAndExit1InTime)
{
    const CFaultRun& run = GetParam();
    CStartDir dir;
    WriteBytes(dir.File("game.snap"), GameSnap());
    CSimBoard board(dir, run.faults);
    ASSERT_TRUE(board.Ready());

    std::vector<std::string> argv = run.command;
    argv.insert(argv.begin(), TARVIC_CLI_PATH);
    const int64_t start = NowMs();
    const CProcessResult r =
        RunProcess(argv, dir.Path(), static_cast<int>(kReportBoundMs + 2 * kStartAndShutDownMs + run.lineMs));
    const int64_t took = NowMs() - start;

    EXPECT_EQ(r.exitCode, 1) << Shown(r);
    EXPECT_THAT(r.out, HasSubstr(run.says)) << Shown(r);
    EXPECT_LE(took, kReportBoundMs + kStartAndShutDownMs + run.lineMs) << Shown(r);
    ExpectNothingWritten(dir, run.written);
}

INSTANTIATE_TEST_SUITE_P(Faults, CliFault, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<CFaultRun>& info) { return info.param.name; });

// The board dies (no hang-up, no goodbye) while a paced 48K snapshot is being
// received: the program says so within the bound and writes no snapshot.
TEST(CliFaultKill, BoardKilledDuringAPacedReceive)
{
    CStartDir dir;
    CSimBoard board(dir, {"--hardware", "1", "--pace"});
    ASSERT_TRUE(board.Ready());
    CChildProcess cli;
    ASSERT_TRUE(cli.Start({TARVIC_CLI_PATH, "--hardware", "1", "snap48", "s.snap"}, dir.Path()));

    const std::string header = " 54 00 00 40 00 C0 ";   // the 48K of memory are on their way
    const int64_t start = NowMs();
    while (board.ReceivedStream().find(header) == std::string::npos && NowMs() - start < kCliTimeoutMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(board.ReceivedStream().find(header), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));   // part of the memory has come
    board.Kill();
    const int64_t killed = NowMs();

    std::string out;
    while (const std::optional<std::string> line = cli.ReadLine(static_cast<int>(kReportBoundMs + kStartAndShutDownMs)))
        out += *line + "\n";
    const std::optional<int> exitCode = cli.Wait(static_cast<int>(kReportBoundMs + kStartAndShutDownMs));
    const int64_t took = NowMs() - killed;

    ASSERT_TRUE(exitCode.has_value()) << "still running after the bound\n" << out;
    EXPECT_EQ(*exitCode, 1) << out;
    EXPECT_THAT(out, HasSubstr("Communication Error."));
    EXPECT_LE(took, kReportBoundMs + kStartAndShutDownMs) << out;
    ExpectNothingWritten(dir, "s.snap");
}
