// SPDX-License-Identifier: GPL-3.0-or-later
// Files and ports the user points the program at: whatever stands at a path
// is never replaced by something else, a path that cannot be read never
// aborts or hangs the program, and a port held by another program says so.

#include "CliFixture.h"

#include "link/PortNames.h"
#include "link/SerialPort.h"

#include <sys/stat.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

enum class AtPath { Fifo, LinkToFifo, Directory, LinkLoop, LinkToFile };

// Puts `kind` at dir/name; for a link to a file, the file is dir/real.bin.
void Make(const CStartDir& dir, const std::string& name, AtPath kind)
{
    const std::string path = dir.File(name);
    switch (kind) {
    case AtPath::Fifo: mkfifo(path.c_str(), 0600); break;
    case AtPath::LinkToFifo:
        mkfifo(dir.File("pipe").c_str(), 0600);
        fs::create_symlink("pipe", path);
        break;
    case AtPath::Directory: fs::create_directory(path); break;
    case AtPath::LinkLoop:
        fs::create_symlink(name + ".other", path);
        fs::create_symlink(name, path + ".other");
        break;
    case AtPath::LinkToFile:
        WriteBytes(dir.File("real.bin"), B("old"));
        fs::create_symlink("real.bin", path);
        break;
    }
}

} // namespace

// save-block to a path that is not a regular file: refused and left as it
// was (a FIFO or device would otherwise become a plain file); through a link
// to a file, the file gets the bytes and the link stays.
TEST(CliFiles, SaveBlockNeverReplacesWhatIsNotARegularFile)
{
    struct Case {
        AtPath kind;
        int exitCode;
        const char* says;
        fs::file_type after;
    } cases[] = {
        {AtPath::Fifo, 1, "is a FIFO, not a regular file", fs::file_type::fifo},
        {AtPath::LinkToFifo, 1, "is a FIFO, not a regular file", fs::file_type::symlink},
        {AtPath::Directory, 1, "is a directory, not a regular file", fs::file_type::directory},
        {AtPath::LinkLoop, 1, "cannot follow", fs::file_type::symlink},
        {AtPath::LinkToFile, 0, "", fs::file_type::symlink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        CStartDir dir;
        Make(dir, "out.bin", c.kind);
        const CProcessResult r = RunCli(dir, {"save-block", "out.bin", "0", "100"});
        EXPECT_EQ(r.exitCode, c.exitCode) << Shown(r);
        EXPECT_THAT(r.out, HasSubstr(c.says)) << Shown(r);
        EXPECT_EQ(fs::symlink_status(dir.File("out.bin")).type(), c.after);
        if (c.kind == AtPath::LinkToFile) {
            EXPECT_EQ(fs::file_size(dir.File("real.bin")), 100u);
        }
        EXPECT_TRUE(fs::exists(dir.File("Tarvic.cfg"))) << "the shut-down ran";
    }
}

// A file to read that is a loop of links, a FIFO or a directory: the command
// stops with what the path is (no abort, no wait for a writer), and the
// program shuts down normally.
TEST(CliFiles, UnreadablePathsStopTheCommandAndShutDownNormally)
{
    struct Case {
        std::vector<std::string> command;
        AtPath kind;
        const char* says;
    } cases[] = {
        {{"upload-snap", "a.snap"}, AtPath::LinkLoop, "Too many levels of symbolic links"},
        {{"edit-snap", "a.snap"}, AtPath::LinkLoop, "Too many levels of symbolic links"},
        {{"load-block", "a.snap"}, AtPath::LinkLoop, "Too many levels of symbolic links"},
        {{"load-block", "a.snap"}, AtPath::Fifo, "is a FIFO"},
        {{"upload-snap", "a.snap"}, AtPath::Directory, "is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command[0] + " " + std::to_string(static_cast<int>(c.kind)));
        CStartDir dir;
        Make(dir, "a.snap", c.kind);
        std::vector<std::string> args = c.command;
        args.insert(args.end(), {"+", "ports"});
        const CProcessResult r = RunCli(dir, args);
        EXPECT_EQ(r.exitCode, 1) << Shown(r);
        EXPECT_FALSE(r.timedOut);
        EXPECT_THAT(r.err, HasSubstr(c.says)) << Shown(r);
        EXPECT_THAT(r.out, Not(HasSubstr("COM ports:"))) << "the chain stopped";
        EXPECT_TRUE(fs::exists(dir.File("Tarvic.cfg"))) << "the shut-down ran";
    }
}

// A relative file name needs the current directory; one removed under the
// program is a usage error naming the file, not an abort.
TEST(CliFiles, RemovedCurrentDirectoryIsAUsageError)
{
    CStartDir dir;
    const std::string gone = dir.File("gone");
    fs::create_directory(gone);
    const std::string script = "cd '" + gone + "' && rmdir '" + gone + "' && exec '" TARVIC_CLI_PATH "' load-block f.bin";
    const CProcessResult r = RunProcess({"/bin/sh", "-c", script}, dir.Path(), kCliTimeoutMs);
    EXPECT_EQ(r.exitCode, 2) << Shown(r);
    EXPECT_THAT(r.err, HasSubstr("f.bin")) << Shown(r);
}

// Tarvic.cfg and Tarvic.ini as FIFOs used to block the start-up for ever.
TEST(CliFiles, SettingsFilesThatAreFifosKeepTheDefaults)
{
    CStartDir dir;
    mkfifo(dir.File("Tarvic.cfg").c_str(), 0600);
    mkfifo(dir.File("Tarvic.ini").c_str(), 0600);
    // A command that needs no board but the whole start-up and shut-down.
    const CProcessResult r = RunCli(dir, {"thresholds", "130", "180"});
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << Shown(r);
    EXPECT_THAT(r.out, HasSubstr("Tarvic.cfg is damaged (it is a FIFO, not a regular file)"));
    EXPECT_THAT(r.out, HasSubstr("Tarvic.ini is a FIFO, not a regular file: the defaults stay in force."));
    EXPECT_THAT(r.out, HasSubstr("Tarvic.cfg was not saved"));
    EXPECT_EQ(fs::symlink_status(dir.File("Tarvic.cfg")).type(), fs::file_type::fifo);
}

// A range that starts at the very end of the 524,306-byte buffer is empty.
TEST(CliFiles, EmptyRangeAtTheEndOfTheBuffer)
{
    CStartDir dir;
    WriteBytes(dir.File("f.bin"), Pattern(10));
    const CProcessResult save = RunCli(dir, {"save-block", "out.bin", "524306", "0"});
    EXPECT_EQ(save.exitCode, 0) << Shown(save);
    EXPECT_EQ(fs::file_size(dir.File("out.bin")), 0u);
    const CProcessResult load = RunCli(dir, {"load-block", "f.bin", "524306"});
    EXPECT_EQ(load.exitCode, 0) << Shown(load);
    EXPECT_THAT(load.out, HasSubstr("0 Bytes read at Address $80012."));
}

// Another program holds the board's line: start-up says which port is busy,
// and the command fails without touching the other program's exchange.
TEST(CliFiles, PortHeldByAnotherProgramIsNamed)
{
    CStartDir dir;
    CSimBoard board(dir);
    ASSERT_TRUE(board.Ready());
    CSerialPort other;
    ASSERT_TRUE(OpenComPort(other, 1, 19200, dir.Path()));

    const CProcessResult r = RunCli(dir, {"rx", "16384", "6912"});
    EXPECT_EQ(r.exitCode, 1) << Shown(r);
    EXPECT_THAT(r.out, HasSubstr("Unable to Open Serial Port.\nCOM1 (" + dir.File("COM1") +
                                 ") is in use by another program."));
    EXPECT_TRUE(board.Received().empty()) << board.ReceivedStream();
}
