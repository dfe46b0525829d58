// SPDX-License-Identifier: GPL-3.0-or-later
// Save Bitmap: the BMP file's exact bytes, the dialog it asks, and a file that
// could not be written never passing for a saved one.

#include "ViewFixture.h"
#include "screen/ViewState.h"
#include "screen/commands/ScreenHandlers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

constexpr size_t kBmpFileSize = 245814;

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

uint32_t Le32(const Bytes& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

uint16_t Le16(const Bytes& b, size_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}

// A view whose every byte differs from its neighbours, with the four corners
// marked, so a flipped, shifted or short copy shows.
class CSaveFixture : public CViewFixture {
public:
    static constexpr Bgr kBottomLeft{1, 2, 3};
    static constexpr Bgr kTopLeft{4, 5, 6};

    CTempDir dir;

    CSaveFixture()
    {
        for (size_t i = 0; i < ViewState(session).displayPixels.size(); ++i)
            ViewState(session).displayPixels[i] = uint8_t(i * 7 + i / 251);
        SetPixel(ViewState(session).displayPixels, 0, kViewHeight - 1, kBottomLeft);
        SetPixel(ViewState(session).displayPixels, 0, 0, kTopLeft);
    }
};

TEST(SaveBitmap, FileHeaderAndPixels)
{
    CSaveFixture view;
    const std::string path = view.dir.File("view.bmp");
    view.ui.saveFiles.push_back(path);
    SaveBitmap(view.session);
    EXPECT_TRUE(view.ui.shown.empty());   // success is silent

    const Bytes bmp = ReadFile(path);
    ASSERT_EQ(bmp.size(), kBmpFileSize);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Le32(bmp, 2), kBmpFileSize);
    EXPECT_EQ(Le32(bmp, 6), 0u);             // both reserved words
    EXPECT_EQ(Le32(bmp, 10), 54u);
    EXPECT_EQ(Le32(bmp, 14), 40u);           // information header size
    EXPECT_EQ(Le32(bmp, 18), 320u);
    EXPECT_EQ(Le32(bmp, 22), 256u);          // positive: bottom row first
    EXPECT_EQ(Le16(bmp, 26), 1);
    EXPECT_EQ(Le16(bmp, 28), 24);
    EXPECT_EQ(Le32(bmp, 30), 0u);            // no compression
    EXPECT_EQ(Le32(bmp, 34), 245760u);
    for (size_t at = 38; at < 54; at += 4)   // resolutions, colours used and important
        EXPECT_EQ(Le32(bmp, at), 0u) << "header offset " << at;

    EXPECT_EQ(Bgr({bmp[54], bmp[55], bmp[56]}), CSaveFixture::kBottomLeft);
    const size_t topRow = 54 + 255 * kViewRowBytes;
    EXPECT_EQ(Bgr({bmp[topRow], bmp[topRow + 1], bmp[topRow + 2]}), CSaveFixture::kTopLeft);
    EXPECT_TRUE(std::equal(bmp.begin() + 54, bmp.end(), ViewState(view.session).displayPixels.begin()));
}

TEST(SaveBitmap, AsksForABmpInZxData)
{
    CSaveFixture view;
    view.ui.saveFiles.push_back("");
    SaveBitmap(view.session);
    ASSERT_EQ(view.ui.fileQueries.size(), 1u);
    const CFileQuery& q = view.ui.fileQueries[0];
    EXPECT_EQ(q.title, "Save BMP Image");
    ASSERT_EQ(q.filters.size(), 3u);
    EXPECT_EQ(q.filters[0].description, "BMP *.bmp");
    EXPECT_EQ(q.filters[0].patterns, "*.bmp");
    EXPECT_EQ(q.filters[1].patterns, "*.png");
    EXPECT_EQ(q.filters[2].patterns, "*.scr");
    EXPECT_EQ(q.initialDir, "zx-data");
    EXPECT_EQ(q.defaultExt, "bmp");
    EXPECT_TRUE(view.ui.shown.empty());   // a cancel writes nothing and says nothing
    EXPECT_TRUE(fs::is_empty(view.dir.Path()));
}

// By the name's extension: a PNG of the same pixels, or the 6,912 bytes of
// screen memory the view was drawn from, as the Spectrum's own .scr files.
TEST(SaveBitmap, PngAndScreenFilesByExtension)
{
    CSaveFixture view;
    const Bytes screen = ReadFile(std::string(TARVIC_TESTDATA) + "/misifu-intro.scr");
    ASSERT_EQ(screen.size(), size_t(kScreenFileSize));
    view.PutScreen(screen, 1000);
    view.ui.saveFiles = {view.dir.File("view.PNG"), view.dir.File("screen.scr")};
    EXPECT_EQ(SaveBitmap(view.session), Outcome::Done);
    EXPECT_EQ(SaveBitmap(view.session), Outcome::Done);
    EXPECT_TRUE(view.ui.shown.empty());

    EXPECT_EQ(ReadFile(view.dir.File("screen.scr")), screen);
    CViewFixture back;
    ASSERT_TRUE(LoadPicture(back.session, view.dir.File("view.PNG")));
    EXPECT_TRUE(std::equal(ViewState(back.session).sourcePixels.begin(), ViewState(back.session).sourcePixels.begin() + kViewImageSize,
                           ViewState(view.session).displayPixels.begin()));
}

TEST(SaveBitmap, ReplacesAnExistingFileWithoutAsking)
{
    CSaveFixture view;
    const std::string path = view.dir.File("old.bmp");
    std::ofstream(path) << "an older and much shorter file";
    view.ui.saveFiles.push_back(path);
    SaveBitmap(view.session);
    EXPECT_EQ(fs::file_size(path), kBmpFileSize);
    EXPECT_TRUE(view.ui.shown.empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(view.dir.Path()), fs::directory_iterator()), 1);
}

// Tests run as root, so a read-only directory would not stop the write: a
// directory path running through a regular file does.
TEST(SaveBitmap, AFileThatCannotBeWrittenIsReported)
{
    CSaveFixture view;
    std::ofstream(view.dir.File("file.txt")) << "x";
    const std::string path = view.dir.File("file.txt/view.bmp");

    EXPECT_FALSE(WriteBmpFile(path, ViewState(view.session).bitmapInfo, ViewState(view.session).displayPixels.data()));

    view.ui.saveFiles.push_back(path);
    SaveBitmap(view.session);
    ASSERT_EQ(view.ui.shown.size(), 1u);
    EXPECT_NE(view.ui.shown[0].text.find("not saved"), std::string::npos) << view.ui.shown[0].text;
    EXPECT_NE(view.ui.shown[0].text.find(path), std::string::npos) << view.ui.shown[0].text;
    EXPECT_EQ(view.ui.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(std::distance(fs::directory_iterator(view.dir.Path()), fs::directory_iterator()), 1);
}

// The name is taken by a directory: the picture is written beside it and the
// rename fails, so the half-way file must go and the user must hear of it.
TEST(SaveBitmap, NoPartialFileLeftWhenTheLastStepFails)
{
    CSaveFixture view;
    const std::string path = view.dir.File("taken");
    fs::create_directory(path);
    view.ui.saveFiles.push_back(path);
    SaveBitmap(view.session);
    ASSERT_EQ(view.ui.shown.size(), 1u);
    EXPECT_NE(view.ui.shown[0].text.find("not saved"), std::string::npos) << view.ui.shown[0].text;
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(std::distance(fs::directory_iterator(view.dir.Path()), fs::directory_iterator()), 1);
}

}  // namespace
