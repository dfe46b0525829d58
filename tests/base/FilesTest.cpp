// SPDX-License-Identifier: GPL-3.0-or-later
// A file is written whole or not at all: never a short file where a complete
// one is expected, and never a stray file beside it; and only a regular file
// is read or replaced.

#include "base/Files.h"

#include "support/Bench.h"
#include "support/FileLimits.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(WriteWholeFile, ChunksFollowEachOtherAndReplaceTheOldFile)
{
    CTempDir dir;
    WriteFileBytes(dir.File("out.bin"), Bytes(100000, 0x55));   // longer than the new one
    const Bytes head = B({18});
    const Bytes body = Pattern(16402);
    std::string why;
    ASSERT_TRUE(WriteWholeFile(dir.File("out.bin"), {{head.data(), head.size()}, {body.data(), body.size()}}, why))
        << why;
    EXPECT_EQ(ReadFileBytes(dir.File("out.bin")), head + body);
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"out.bin"});
}

TEST(WriteWholeFile, EmptyFileIsAFile)
{
    CTempDir dir;
    std::string why;
    ASSERT_TRUE(WriteWholeFile(dir.File("dump.bin"), {{nullptr, 0}}, why)) << why;
    EXPECT_TRUE(fs::exists(dir.File("dump.bin")));
    EXPECT_EQ(fs::file_size(dir.File("dump.bin")), 0u);
}

TEST(WriteWholeFile, FailureLeavesNothingBehindAndSaysWhy)
{
    CTempDir dir;
    const Bytes data = Pattern(1000);
    std::string why;

    // No such directory: nothing can be created.
    EXPECT_FALSE(WriteWholeFile(dir.File("no/such/dir/out.bin"), {{data.data(), data.size()}}, why));
    EXPECT_NE(why.find("no/such/dir/out.bin"), std::string::npos) << why;

    // The target is a directory: the data is written, but cannot take its
    // place; what was there stays, and the written copy is removed.
    fs::create_directory(dir.File("target"));
    WriteFileBytes(dir.File("target/keep"), B("kept"));
    why.clear();
    EXPECT_FALSE(WriteWholeFile(dir.File("target"), {{data.data(), data.size()}}, why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(ReadFileBytes(dir.File("target/keep")), B("kept"));
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"target"});
}

// Replacing a file keeps what the user set up around it: a link still leads
// to the file, and the file keeps its permissions.
TEST(WriteWholeFile, LinkAndPermissionsSurviveTheReplacement)
{
    CTempDir dir;
    WriteFileBytes(dir.File("real.snap"), B("old"));
    fs::permissions(dir.File("real.snap"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(dir.File("real.snap"), dir.File("link.snap"));
    const Bytes data = B("new contents");
    std::string why;
    ASSERT_TRUE(WriteWholeFile(dir.File("link.snap"), {{data.data(), data.size()}}, why)) << why;
    EXPECT_TRUE(fs::is_symlink(dir.File("link.snap")));
    EXPECT_EQ(ReadFileBytes(dir.File("real.snap")), data);
    EXPECT_EQ(fs::status(dir.File("real.snap")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"link.snap", "real.snap"}));
}

// Pieces of every size, some smaller than the writer's buffer, some larger,
// some that straddle it, follow each other in order; the target keeps its old
// contents until Commit, and then nothing is left beside it.
TEST(FileWriter, PiecesOfAnySizeReplaceTheTargetOnlyAtCommit)
{
    CTempDir dir;
    const std::string path = dir.File("out.bin");
    WriteFileBytes(path, B("old"));
    const size_t sizes[] = {1, 1000, (256 << 10) - 1, 300 << 10, 7, 600 << 10, 0, 3};
    Bytes all;
    CFileWriter file;
    std::string why;
    ASSERT_TRUE(file.Open(path, why)) << why;
    int seed = 0;
    for (const size_t size : sizes) {
        const Bytes piece = Pattern(size, ++seed);
        ASSERT_TRUE(file.Write(piece.data(), piece.size(), why)) << why;
        all = all + piece;
    }
    EXPECT_EQ(file.Size(), all.size());
    EXPECT_EQ(ReadFileBytes(path), B("old"));
    EXPECT_EQ(FolderNames(dir.Path()).size(), 2u);  // the target and the part file beside it
    ASSERT_TRUE(file.Commit(why)) << why;
    EXPECT_EQ(ReadFileBytes(path), all);
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"out.bin"});
}

// Every way a writer can end short of a good Commit leaves the target as it
// was (a new name absent) and no part file, and a failure says what failed.
TEST(FileWriter, EveryOtherEndingLeavesTheTargetAsItWas)
{
    enum class End { Abandoned, OutOfScope, AWriteFails, CommitFails };
    struct Case {
        const char* name;
        End end;
        bool existed;
    } const cases[] = {
        {"abandoned", End::Abandoned, true},
        {"dropped without Commit", End::OutOfScope, true},
        {"a write fails past the buffer", End::AWriteFails, true},
        {"the buffered rest fails at Commit", End::CommitFails, true},
        {"a new name that fails", End::AWriteFails, false},
    };
    const Bytes piece = Pattern(64 << 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string path = dir.File("out.bin");
        if (c.existed)
            WriteFileBytes(path, B("old"));
        std::string why;
        {
            // Failures come from a limit on file sizes, as from a full disk.
            CFileSizeLimit limit(c.end == End::CommitFails ? (100 << 10) : (512 << 10));
            ASSERT_TRUE(limit.Set());
            CFileWriter file;
            ASSERT_TRUE(file.Open(path, why)) << why;
            // 192 KB stay in the buffer; 384 KB reach the part file; 1 MB pass the limit.
            const int pieces = c.end == End::CommitFails ? 3 : c.end == End::AWriteFails ? 16 : 6;
            bool written = true;
            for (int i = 0; i < pieces && written; ++i)
                written = file.Write(piece.data(), piece.size(), why);
            if (c.end == End::AWriteFails) {
                EXPECT_FALSE(written);
                EXPECT_NE(why.find("cannot write " + path + ": " + std::strerror(EFBIG)), std::string::npos) << why;
                EXPECT_FALSE(file.Write(piece.data(), piece.size(), why));   // nothing more goes after a failure
                EXPECT_FALSE(file.Commit(why));
            } else {
                EXPECT_TRUE(written) << why;
            }
            if (c.end == End::CommitFails) {
                EXPECT_FALSE(file.Commit(why));
                EXPECT_NE(why.find(std::strerror(EFBIG)), std::string::npos) << why;
            }
            if (c.end == End::Abandoned)
                file.Abandon();
        }
        EXPECT_EQ(FolderNames(dir.Path()), c.existed ? std::vector<std::string>{"out.bin"} : std::vector<std::string>{});
        if (c.existed) {
            EXPECT_EQ(ReadFileBytes(path), B("old"));
        }
    }
}

namespace {

// A character device the test owns: the slave side of a fresh pseudo-terminal.
// A writer that wrongly replaced it would fail on devpts, never touch a
// system device.
class CTerminalDevice {
public:
    CTerminalDevice()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0)
            m_path = ptsname(m_master);
    }
    ~CTerminalDevice()
    {
        if (m_master >= 0)
            close(m_master);
    }
    const std::string& Path() const { return m_path; }

private:
    int m_master = -1;
    std::string m_path;
};

enum class AtPath { RegularFile, NewName, LinkToFile, Fifo, LinkToCharDevice, Directory, DanglingLink, LinkLoop };

}  // namespace

// Whatever stands at the path: only a regular file (or a new name) is
// written, a link keeps leading where it led, and anything else is left as
// it was with a reason that says what it is.
TEST(WriteWholeFile, WritesOnlyRegularFilesAndNewNames)
{
    struct Case {
        AtPath setup;
        bool written;
        const char* whyHas;                  // for a refusal
    } cases[] = {
        {AtPath::RegularFile, true, ""},
        {AtPath::NewName, true, ""},
        {AtPath::LinkToFile, true, ""},
        {AtPath::DanglingLink, true, ""},
        {AtPath::Fifo, false, "is a FIFO, not a regular file"},
        {AtPath::LinkToCharDevice, false, "is a character device, not a regular file"},
        {AtPath::Directory, false, "is a directory, not a regular file"},
        {AtPath::LinkLoop, false, "cannot follow"},
    };
    CTerminalDevice device;
    ASSERT_FALSE(device.Path().empty());
    const Bytes data = B("new contents");
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.setup));
        CTempDir dir;
        const std::string path = dir.File("out.bin");
        switch (c.setup) {
        case AtPath::RegularFile: WriteFileBytes(path, B("old")); break;
        case AtPath::NewName: break;
        case AtPath::LinkToFile:
            WriteFileBytes(dir.File("real.bin"), B("old"));
            fs::create_symlink("real.bin", path);
            break;
        case AtPath::DanglingLink: fs::create_symlink("sub/../real.bin", path); fs::create_directory(dir.File("sub")); break;
        case AtPath::Fifo: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
        case AtPath::LinkToCharDevice: fs::create_symlink(device.Path(), path); break;
        case AtPath::Directory: fs::create_directory(path); break;
        case AtPath::LinkLoop:
            fs::create_symlink("loop.bin", path);
            fs::create_symlink("out.bin", dir.File("loop.bin"));
            break;
        }
        const auto before = FolderNames(dir.Path());
        const fs::file_type typeBefore = fs::symlink_status(path).type();

        std::string why;
        EXPECT_EQ(WriteWholeFile(path, {{data.data(), data.size()}}, why), c.written) << why;
        EXPECT_EQ(fs::symlink_status(path).type(),
                  c.setup == AtPath::NewName ? fs::file_type::regular : typeBefore);
        if (c.written) {
            EXPECT_EQ(ReadFileBytes(path), data);
            std::vector<std::string> after = before;
            if (c.setup == AtPath::NewName)
                after = {"out.bin"};
            if (c.setup == AtPath::DanglingLink)
                after = {"out.bin", "real.bin", "sub"};
            EXPECT_EQ(FolderNames(dir.Path()), after);
        } else {
            EXPECT_NE(why.find(c.whyHas), std::string::npos) << why;
            EXPECT_EQ(FolderNames(dir.Path()), before);   // nothing beside it either
        }
    }
    EXPECT_TRUE(fs::is_character_file(device.Path()));
}

// Reading opens regular files only, and never waits: a FIFO with no writer
// would block a plain open or read for ever.
TEST(ReadWholeFile, RefusesWhatIsNotARegularFileAtOnce)
{
    CTempDir dir;
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    fs::create_directory(dir.File("dir"));
    fs::create_symlink("loop2", dir.File("loop1"));
    fs::create_symlink("loop1", dir.File("loop2"));
    CTerminalDevice device;
    struct Case {
        std::string path;
        const char* whyHas;
    } cases[] = {
        {dir.File("fifo"), "is a FIFO"},
        {dir.File("dir"), "is a directory"},
        {device.Path(), "is a character device"},
        {dir.File("loop1"), "cannot open"},
        {dir.File("absent"), "cannot open"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        std::string why;
        EXPECT_FALSE(ReadWholeFile(c.path, bytes, why)) << c.path;
        EXPECT_NE(why.find(c.whyHas), std::string::npos) << why;
    }
    // What stands at a path, with the system's reason where it cannot be examined.
    std::string reason;
    EXPECT_EQ(KindOfPath(dir.File("loop1"), reason), PathKind::LinkLoop);
    EXPECT_EQ(reason, std::strerror(ELOOP));
    EXPECT_EQ(KindOfPath(dir.File("fifo") + "/x", reason), PathKind::ThroughAFile);
    EXPECT_EQ(reason, std::strerror(ENOTDIR));
    EXPECT_EQ(KindOfPath(dir.File("absent")), PathKind::Missing);

    WriteFileBytes(dir.File("ten"), Pattern(10));
    std::vector<uint8_t> start;
    std::string why;
    ASSERT_TRUE(ReadFileStart(dir.File("ten"), 4, start, why)) << why;
    const Bytes ten = Pattern(10);
    EXPECT_EQ(Bytes(start.begin(), start.end()), Bytes(ten.begin(), ten.begin() + 4));
}

// What the user meant stays as it was: a read-only file is not replaced
// through the rename, a typed name that exists gets no extension added, a
// folder that cannot take files is found before use, and a save cleans up the
// parts that killed processes left beside its target.
TEST(WriteWholeFile, KeepsTheUsersIntent)
{
    CTempDir dir;
    const Bytes data = B("new");
    std::string why;

    // Read-only: refused with the reason, contents and rights untouched.
    WriteFileBytes(dir.File("kept.bin"), B("old"));
    ::chmod(dir.File("kept.bin").c_str(), 0444);
    EXPECT_FALSE(WriteWholeFile(dir.File("kept.bin"), {{data.data(), data.size()}}, why));
    EXPECT_NE(why.find(dir.File("kept.bin") + " is read-only"), std::string::npos) << why;
    EXPECT_EQ(ReadFileBytes(dir.File("kept.bin")), B("old"));
    EXPECT_EQ(fs::status(dir.File("kept.bin")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    // Parts beside the target: one of a process that has ended goes, one of a
    // live process (the parent of this test) and one of another name stay.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = "out.bin.part" + std::to_string(child) + "-0";
    const std::string live = "out.bin.part" + std::to_string(getppid()) + "-0";
    WriteFileBytes(dir.File(dead), B("stale"));
    WriteFileBytes(dir.File(live), B("busy"));
    WriteFileBytes(dir.File("other.bin.part" + std::to_string(child) + "-0"), B("not ours"));
    ASSERT_TRUE(WriteWholeFile(dir.File("out.bin"), {{data.data(), data.size()}}, why)) << why;
    EXPECT_FALSE(fs::exists(dir.File(dead)));
    EXPECT_TRUE(fs::exists(dir.File(live)));
    EXPECT_TRUE(fs::exists(dir.File("other.bin.part" + std::to_string(child) + "-0")));

    // The save dialog's default extension.
    WriteFileBytes(dir.File("dump"), B("x"));
    struct Name {
        std::string typed, made;
    } names[] = {
        {dir.File("fresh"), dir.File("fresh.bin")},
        {dir.File("dump"), dir.File("dump")},        // exists: taken as typed
        {"/dev/null", "/dev/null"},
        {dir.File("game.snap"), dir.File("game.snap")},
    };
    for (const Name& n : names)
        EXPECT_EQ(SaveNameOf(n.typed, "bin"), n.made);

    // Folders.
    EXPECT_TRUE(FolderWritable(dir.File("new-folder"), why)) << why;
    EXPECT_TRUE(fs::is_directory(dir.File("new-folder")));
    EXPECT_FALSE(FolderWritable(dir.File("dump"), why));
    EXPECT_NE(why.find("not a folder"), std::string::npos) << why;
    fs::create_directory(dir.File("locked"));
    ::chmod(dir.File("locked").c_str(), 0555);
    EXPECT_FALSE(FolderWritable(dir.File("locked"), why));
    EXPECT_NE(why.find("is read-only"), std::string::npos) << why;
    ::chmod(dir.File("locked").c_str(), 0755);
}
