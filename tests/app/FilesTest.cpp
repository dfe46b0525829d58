// A file is written whole or not at all: never a short file where a complete
// one is expected, and never a stray file beside it.

#include "app/Files.h"

#include "support/Bench.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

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
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.bin"});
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
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"target"});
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
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"link.snap", "real.snap"}));
}
