// SPDX-License-Identifier: GPL-3.0-or-later
// The .snap reading rule: the kind from the length alone, the register bytes
// that each version carries, and files too short for what they claim.

#include "snapshot/formats/SnapFile.h"

#include "support/Bench.h"

#include <gtest/gtest.h>

namespace {

// A file of `dataBytes` after the version byte.
std::string MakeSnap(const CTempDir& dir, uint8_t version, size_t dataBytes)
{
    // The name is fixed, so a second call with the same directory replaces the first file.
    const std::string path = dir.File("t.snap");
    // The file is dataBytes + 1 long, because the version byte comes first and is not part of the
    // count.
    WriteFileBytes(path, B({version}) + Pattern(dataBytes));
    return path;
}

}  // namespace

// Pairs of neighbouring lengths pin the two limits: 16500 is still 16K and 16501 is 48K, 49200 is
// still 48K and 49201 is 128K. Full captures lie below those limits, for example 16384 + 18 =
// 16402, so some surplus bytes don't change the kind.
TEST(SnapFile, KindFollowsTheLengthAtTheBoundaries)
{
    struct Case {
        long dataBytes;
        SnapKind kind;
        // Compared with memoryBytes: the register block starts right where the memory image ends.
        int registersAt;
    } const cases[] = {
        {16402, SnapKind::K16, 16384},       // a 16K capture
        {16500, SnapKind::K16, 16384},
        {16501, SnapKind::K48, 49152},
        {49170, SnapKind::K48, 49152},       // a 48K capture
        {49200, SnapKind::K48, 49152},
        {49201, SnapKind::K128, 131072},
        {131090, SnapKind::K128, 131072},    // a 128K capture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataBytes);
        const SnapLayout& layout = SnapLayoutFor(c.dataBytes);
        EXPECT_EQ(layout.kind, c.kind);
        EXPECT_EQ(layout.memoryBytes, c.registersAt);
    }
}

TEST(SnapFile, OlderVersionsLackTheirLastRegisterBytes)
{
    struct Case {
        int version;
        int carried;                         // register bytes at the end of such a file
    } const cases[] = {
        {19, 18}, {18, 18}, {17, 18}, {16, 16}, {15, 15}, {14, 14}, {3, 14}, {0, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(SnapRegisterBytesOf(static_cast<uint8_t>(c.version)), c.carried);
        // The filler is non-zero so that a cleared byte can be told from an untouched one.
        Bytes block(18, 0x77);
        ClearMissingRegisterBytes(static_cast<uint8_t>(c.version), block.data());
        Bytes expected(18, 0x77);
        // For version 16 only bytes 16 and 17 become 0. For 17 and later the range is empty, so
        // the whole block must survive.
        std::fill(expected.begin() + c.carried, expected.end(), 0);
        EXPECT_EQ(block, expected);
    }
}

TEST(SnapFile, FileShorterThanItsKindAndVersionNeedIsRefused)
{
    struct Case {
        const char* name;
        // The length needed is the memory size of the kind plus the register bytes of the version,
        // so version 16 needs 16384 + 16 = 16400. The kind is settled first: 16501 bytes already
        // count as 48K and fall short of 49152 + 18 = 49170.
        uint8_t version;
        size_t dataBytes;
        bool usable;
        const char* why;                     // part of the reason, "" when usable
    } const cases[] = {
        {"16K of version 18", 18, 16402, true, ""},
        {"16K one register byte short", 18, 16401, false, "16K SnapShot of version 18 needs 16402 bytes"},
        {"version 17 needs all 18", 17, 16401, false, "needs 16402"},
        {"version 16 carries 16", 16, 16400, true, ""},
        {"version 16 one short", 16, 16399, false, "needs 16400 bytes after the version byte, the file has 16399"},
        {"version 15 carries 15", 15, 16399, true, ""},
        {"version 14 carries 14", 14, 16398, true, ""},
        {"version 9 carries 14", 9, 16398, true, ""},
        {"version 14 one short", 14, 16397, false, "needs 16398"},
        {"no register block at all", 18, 16384, false, "needs 16402"},
        {"just past 16K is a short 48K", 18, 16501, false, "48K SnapShot of version 18 needs 49170"},
        {"just past 48K is a short 128K", 18, 49201, false, "128K SnapShot of version 18 needs 131090"},
        {"128K of version 18", 18, 131090, true, ""},
        {"only the version byte", 18, 0, false, "the file has 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own directory, result object and reason, so nothing carries over from
        // the row before.
        CTempDir dir;
        CSnapFile snap;
        std::string why;
        const SnapReadResult result = ReadSnapFile(MakeSnap(dir, c.version, c.dataBytes), snap, why);
        EXPECT_EQ(result, c.usable ? SnapReadResult::Ok : SnapReadResult::Unusable);
        // Searching for "" succeeds at position 0, so usable rows put no demand on the reason
        // text.
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        if (c.usable) {
            EXPECT_EQ(snap.version, c.version);
            EXPECT_EQ(snap.data, Pattern(c.dataBytes));
        }
    }
}

TEST(SnapFile, EmptyAndMissingFiles)
{
    CTempDir dir;
    CSnapFile snap;
    std::string why;
    EXPECT_EQ(ReadSnapFile(dir.File("absent.snap"), snap, why), SnapReadResult::CannotOpen);

    // Zero bytes, so even the version byte is absent; a file with only that byte gets a different
    // reason in the table above.
    WriteFileBytes(dir.File("empty.snap"), {});
    EXPECT_EQ(ReadSnapFile(dir.File("empty.snap"), snap, why), SnapReadResult::Unusable);
    // An exact match, so text left in the reused string by the failed open would show up here.
    EXPECT_EQ(why, "The SnapShot file is empty.");
}

// The rest of the file is read only as far as the transfer buffer reaches.
TEST(SnapFile, ReadsNoMoreThanTheTransferBufferHolds)
{
    CTempDir dir;
    CSnapFile snap;
    std::string why;
    // Surplus data is cut off, not refused. ASSERT ends the test on failure, before the layout
    // pointer is followed below.
    ASSERT_EQ(ReadSnapFile(MakeSnap(dir, 18, kTransferBufferSize + 100), snap, why), SnapReadResult::Ok);
    EXPECT_EQ(snap.DataBytes(), kTransferBufferSize);
    EXPECT_EQ(snap.layout->kind, SnapKind::K128);
}
