// SPDX-License-Identifier: GPL-3.0-or-later
// The view from the shell: a screen received or loaded, saved as a bitmap, a
// picture loaded and reduced by the thresholds.

#include "CliFixture.h"

#include <algorithm>

using ::testing::HasSubstr;

namespace {

constexpr size_t kBmpFileSize = 245814;
constexpr size_t kPixelDataAt = 54;
const std::string kScreen = std::string(TARVIC_TESTDATA) + "/misifu-screen.scr";

// The real screen comes with the repository (tests/data); a build pointed
// elsewhere without it skips instead of failing.
#define REQUIRE_SCREEN_FILE()                                                                     \
    if (!fs::exists(kScreen))                                                                     \
    GTEST_SKIP() << kScreen << " is absent: the real screen files are in tests/data (see its README)"

}  // namespace

TEST(CliScreen, ReceivedAndLoadedScreensGiveTheSameBitmap)
{
    REQUIRE_SCREEN_FILE();
    CStartDir dir;
    CSimBoard board(dir, {"--load", kScreen + "@4000"});
    ASSERT_TRUE(board.Ready());

    const CProcessResult rx = RunCli(dir, {"rx", "16384", "6912", "+", "save-bitmap", "received.bmp"});
    ASSERT_EQ(rx.exitCode, 0) << Shown(rx);
    const CProcessResult load = RunCli(dir, {"load-block", kScreen, "0", "+", "save-bitmap", "loaded.bmp"});
    ASSERT_EQ(load.exitCode, 0) << Shown(load);

    const Bytes received = ReadBytes(dir.File("received.bmp"));
    ASSERT_EQ(received.size(), kBmpFileSize);
    EXPECT_EQ(received, ReadBytes(dir.File("loaded.bmp")));
    // The screen is not all one colour: something was drawn.
    EXPECT_NE(std::count(received.begin() + kPixelDataAt, received.end(), received[kPixelDataAt + 3 * 160 * 320]),
              static_cast<long>(received.size() - kPixelDataAt));
}

TEST(CliScreen, PictureThroughTheThresholds)
{
    REQUIRE_SCREEN_FILE();
    CStartDir dir;
    const CProcessResult made = RunCli(dir, {"load-block", kScreen, "0", "+", "save-bitmap", "screen.bmp"});
    ASSERT_EQ(made.exitCode, 0) << Shown(made);

    // Both thresholds at 0: every channel of every pixel is lit bright.
    const CProcessResult r =
        RunCli(dir, {"load-image", "screen.bmp", "+", "thresholds", "0", "0", "+", "save-bitmap", "white.bmp"});
    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    const Bytes white = ReadBytes(dir.File("white.bmp"));
    ASSERT_EQ(white.size(), kBmpFileSize);
    EXPECT_EQ(std::count(white.begin() + kPixelDataAt, white.end(), 0xFF),
              static_cast<long>(kBmpFileSize - kPixelDataAt));
}

TEST(CliScreen, UnreadablePictureFailsAndSavesNothing)
{
    CStartDir dir;
    WriteBytes(dir.File("broken.png"), Bytes(100, 0x42));
    const CProcessResult r = RunCli(dir, {"load-image", "broken.png", "+", "save-bitmap", "out.bmp"});
    EXPECT_EQ(r.exitCode, 1) << Shown(r);
    EXPECT_FALSE(fs::exists(dir.File("out.bmp")));
    EXPECT_THAT(r.err, HasSubstr("broken.png was not loaded: it cannot be read as a PNG picture"));
}
