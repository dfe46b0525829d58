// SPDX-License-Identifier: GPL-3.0-or-later
// The exit status follows what each command did, not the look of its
// messages: a warning before a completed command is success, a refusal, a
// missing answer or a failed exchange stops the chain.

#include "CliFixture.h"

#include <sys/stat.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {
constexpr size_t kMemory48K = 49152;
constexpr size_t kSnap48Size = 1 + kMemory48K + 18;
// What `ports`, chained last, prints: the proof that the chain went on.
constexpr const char* kChainWentOn = "COM ports:\n";

// SP $7F4A, I $3F, $7FFD $10, flags $05 (IM 1, INT on); the rest a pattern.
const Bytes kRegisters = B({0x4A, 0x7F, 1, 2, 3, 4, 5, 6, 7, 8, 0x3F, 0x10, 0x05, 0x00, 0x00,
                            0x00, 0x1F, 0x02});

// A 48K .snap of an older version: it carries only the register bytes of its version.
Bytes OldSnap48(uint8_t version, size_t registerBytes)
{
    return B({version}) + Pattern(kMemory48K) + Bytes(kRegisters.begin(), kRegisters.begin() + registerBytes);
}

struct COutcomeCase {
    const char* situation;
    std::vector<std::string> simArgs;
    std::vector<std::string> args;           // `+ ports` follows
    int exitCode;
    const char* says;                        // on stdout or stderr
    const char* neverSent;                   // a command byte that must not reach the board, or ""
};

const COutcomeCase kCases[] = {
    {"version-17 upload: warned, uploaded", {}, {"upload-snap", "v17.snap"}, 0,
     "Warning, this SnapShot was taken with a different SW version.", ""},
    {"version-16 upload: warned, uploaded", {}, {"upload-snap", "v16.snap"}, 0,
     "Warning, this SnapShot was taken with a different SW version.", ""},
    {"version-16 edit: warned, written", {}, {"edit-snap", "v16.snap", "--7ffd", "1"}, 0,
     "Warning, this SnapShot was taken with a different SW version.", ""},
    {"version-17 edit without options: a view", {}, {"edit-snap", "v17.snap"}, 0, "SP = $7F4A", ""},
    {"refused length", {}, {"rx", "16384", "65537"}, 1, "Block Length too big", " 54 "},
    {"No to a question: stdin is no terminal", {"--hardware", "1"}, {"--hardware", "1", "rtc-set"}, 1,
     "answered No", ""},
    {"nothing to update", {}, {"update", "1FFD", "0"}, 1, "Nothing to Update", " 48 "},
    {"file the dialog cannot give", {}, {"upload-snap", "missing.snap"}, 1, "no such file", " 57 "},
    {"block failing its sum every try",
     {"--fault", "bad-sum:1", "--fault", "bad-sum:2", "--fault", "bad-sum:3"},
     {"rx", "16384", "6912"}, 1, "CheckSum Error.", ""},
    // The log-in's register request loses a byte; the snapshot itself is whole.
    {"register read failed at log-in, snapshot complete", {"--fault", "drop-byte:3"},
     {"snap48", "s.snap"}, 0, "Richiesta registri: Nessuna risposta.", ""},
};
} // namespace

TEST(CliOutcome, ExitStatusFollowsWhatTheCommandDid)
{
    for (const COutcomeCase& c : kCases) {
        SCOPED_TRACE(c.situation);
        CStartDir dir;
        WriteBytes(dir.File("v17.snap"), OldSnap48(17, 18));
        WriteBytes(dir.File("v16.snap"), OldSnap48(16, 16));
        CSimBoard board(dir, c.simArgs);
        ASSERT_TRUE(board.Ready());

        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"+", "ports"});
        const CProcessResult r = RunCli(dir, args);

        EXPECT_EQ(r.exitCode, c.exitCode) << Shown(r);
        EXPECT_THAT(r.out + r.err, HasSubstr(c.says)) << Shown(r);
        if (c.exitCode == 0) {
            EXPECT_THAT(r.out, HasSubstr(kChainWentOn)) << Shown(r);
        } else {
            EXPECT_THAT(r.out, Not(HasSubstr(kChainWentOn))) << Shown(r);
            EXPECT_THAT(r.err, HasSubstr("1 later command(s) not run")) << Shown(r);
        }
        if (*c.neverSent) {
            EXPECT_THAT(board.ReceivedStream(), Not(HasSubstr(c.neverSent)));
        }
    }
}

TEST(CliOutcome, OldVersionsAreUploadedAndRewrittenWhole)
{
    CStartDir dir;
    WriteBytes(dir.File("v16.snap"), OldSnap48(16, 16));
    CSimBoard board(dir, {"--fault", "drop-byte:3"});
    ASSERT_TRUE(board.Ready());

    const CProcessResult r = RunCli(dir, {"upload-snap", "v16.snap", "+", "edit-snap", "v16.snap", "--7ffd",
                                          "2", "+", "snap48", "s.snap"});

    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    // 'W' with the twelve register bytes, 'P' with the interrupt bytes the file lacks as 0.
    EXPECT_THAT(board.ReceivedStream(), HasSubstr(" 57 4A 7F 01 02 03 04 05 06 07 08 3F 10 "));
    EXPECT_THAT(board.ReceivedStream(), HasSubstr(" 50 05 00 00 00 00 00 "));
    const Bytes edited = ReadBytes(dir.File("v16.snap"));
    ASSERT_EQ(edited.size(), kSnap48Size);
    EXPECT_EQ(edited[0], 18);
    EXPECT_EQ(edited[1 + kMemory48K + 11], 2);
    EXPECT_EQ(ReadBytes(dir.File("s.snap")).size(), kSnap48Size);
}

// A path that exists but is no file to open is named for what it is; the run
// ends normally (exit 1, Tarvic.cfg saved), never with an abort.
TEST(CliOutcome, PathsThatAreNoFileAreNamed)
{
    struct CPathCase {
        const char* command;
        const char* path;
        const char* says;
    };
    const CPathCase cases[] = {
        {"upload-snap", "folder.snap", "folder.snap: is a directory"},
        {"edit-snap", "fifo.snap", "fifo.snap: is a FIFO"},
        {"load-block", "loop.bin", "loop.bin: Too many levels of symbolic links"},
        {"upload-snap", "gone.snap", "gone.snap: no such file"},
        {"load-block", "plain.snap/x.bin", "plain.snap/x.bin: no such file"},
    };
    for (const CPathCase& c : cases) {
        SCOPED_TRACE(c.command);
        CStartDir dir;
        fs::create_directory(dir.File("folder.snap"));
        ASSERT_EQ(mkfifo(dir.File("fifo.snap").c_str(), 0600), 0);
        fs::create_symlink("loop.bin", dir.File("loop.bin"));
        WriteBytes(dir.File("plain.snap"), Bytes(27, 0));

        const CProcessResult r = RunCli(dir, {c.command, c.path, "+", "ports"});

        EXPECT_EQ(r.exitCode, 1) << Shown(r);
        EXPECT_THAT(r.err, HasSubstr(c.says)) << Shown(r);
        EXPECT_THAT(r.out, Not(HasSubstr(kChainWentOn)));
        EXPECT_TRUE(fs::exists(dir.File("Tarvic.cfg"))) << "no normal shut-down";
    }
}

TEST(CliOutcome, ARelativeNameInADeletedDirectoryIsAUsageError)
{
    CStartDir dir;
    fs::create_directory(dir.File("gone"));
    const std::string script = "cd gone && rmdir ../gone && exec \"$0\" load-block f.bin";
    const CProcessResult r = RunProcess({"/bin/sh", "-c", script, TARVIC_CLI_PATH}, dir.Path(), kCliTimeoutMs);

    EXPECT_EQ(r.exitCode, 2) << Shown(r);
    EXPECT_THAT(r.err, HasSubstr("FILE: \"f.bin\": "));
}
