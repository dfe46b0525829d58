// SPDX-License-Identifier: GPL-3.0-or-later
// Picture files of many kinds scaled onto the whole view, and the files that
// must change nothing. The pictures are made here with the picture library.

#include "ViewFixture.h"
#include "screen/ViewState.h"
#include "screen/commands/ScreenHandlers.h"
#include "support/MemoryCeiling.h"

#include <FreeImage.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

namespace {

namespace fs = std::filesystem;

using ColourAt = std::function<Bgr(int x, int y)>;   // y from the top

// Frees the picture when the test is done with it.
struct CDib {
    FIBITMAP* dib;
    explicit CDib(FIBITMAP* d) : dib(d) {}
    ~CDib() { FreeImage_Unload(dib); }
    BYTE* Row(int y) const { return FreeImage_GetScanLine(dib, FreeImage_GetHeight(dib) - 1 - y); }
};

void Save(const CDib& picture, FREE_IMAGE_FORMAT format, const std::string& path)
{
    ASSERT_TRUE(FreeImage_Save(format, picture.dib, path.c_str(), 0)) << path;
}

// 24-bit colour, or 32-bit colour with `alpha` as its alpha channel.
std::string MakeTrueColour(const std::string& path, FREE_IMAGE_FORMAT format, int w, int h, const ColourAt& colour,
                           int bpp = 24, const std::function<uint8_t(int, int)>& alpha = nullptr)
{
    CDib picture(FreeImage_Allocate(w, h, bpp));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Bgr c = colour(x, y);
            RGBQUAD q{c.blue, c.green, c.red, alpha ? alpha(x, y) : uint8_t(0xFF)};
            FreeImage_SetPixelColor(picture.dib, x, h - 1 - y, &q);
        }
    Save(picture, format, path);
    return path;
}

// A paletted picture: 1, 4 or 8 bits per pixel, index (x + y) mod the palette size.
std::string MakePaletted(const std::string& path, FREE_IMAGE_FORMAT format, int w, int h, int bpp,
                         const std::vector<Bgr>& palette)
{
    CDib picture(FreeImage_Allocate(w, h, bpp));
    RGBQUAD* entries = FreeImage_GetPalette(picture.dib);
    for (size_t i = 0; i < palette.size(); ++i)
        entries[i] = {palette[i].blue, palette[i].green, palette[i].red, 0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE index = BYTE((x + y) % palette.size());
            FreeImage_SetPixelIndex(picture.dib, x, h - 1 - y, &index);
        }
    Save(picture, format, path);
    return path;
}

// Each view pixel shows the source pixel at (x * w / 320, y * h / 256), both from the top-left.
void ExpectScaled(CViewFixture& view, int w, int h, const ColourAt& colour)
{
    int mismatches = 0;
    for (int y = 0; y < kViewHeight; ++y)
        for (int x = 0; x < kViewWidth; ++x) {
            const Bgr want = colour(x * w / kViewWidth, y * h / kViewHeight);
            if (!(view.Source(x, y) == want) && ++mismatches < 5)
                ADD_FAILURE() << "view pixel " << x << ", " << y << ": " << view.Source(x, y) << " instead of " << want;
        }
    EXPECT_EQ(mismatches, 0);
}

// A colour of its own for every pixel of a picture up to 1024 x 1024.
Bgr Unique(int x, int y)
{
    return {uint8_t(x), uint8_t(y), uint8_t((x >> 8) | (y >> 8) << 2 | 0x80)};
}

class PictureImport : public ::testing::Test {
protected:
    CTempDir dir;
    CViewFixture view;
};

TEST_F(PictureImport, LargerPictureKeepsEverySecondRowAndColumn)
{
    const std::string path = MakeTrueColour(dir.File("big.png"), FIF_PNG, 640, 512, Unique);
    ASSERT_TRUE(LoadPicture(view.session, path));
    ExpectScaled(view, 640, 512, Unique);
    EXPECT_EQ(view.Source(1, 1), Unique(2, 2));
    EXPECT_EQ(view.Source(319, 255), Unique(638, 510));
    EXPECT_EQ(view.ui.viewsShown, 1);
    EXPECT_TRUE(view.ui.shown.empty());
}

TEST_F(PictureImport, SmallerPictureShowsTwoByTwoBlocks)
{
    const std::string path = MakeTrueColour(dir.File("small.bmp"), FIF_BMP, 160, 128, Unique);
    ASSERT_TRUE(LoadPicture(view.session, path));
    ExpectScaled(view, 160, 128, Unique);
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
        EXPECT_EQ(view.Source(10 + x, 20 + y), Unique(5, 10));
}

// Odd sizes that divide nothing evenly, and a picture far larger than the view.
TEST_F(PictureImport, AnySizeFillsTheWholeView)
{
    for (auto [w, h] : {std::pair{1, 1}, {3, 700}, {333, 97}, {1024, 1000}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const std::string path = MakeTrueColour(dir.File("odd.png"), FIF_PNG, w, h, Unique);
        ASSERT_TRUE(LoadPicture(view.session, path));
        ExpectScaled(view, w, h, Unique);
    }
}

// The loaded picture is reduced at once with the current thresholds.
TEST_F(PictureImport, LoadedPictureIsShownReduced)
{
    const ColourAt colour = [](int x, int) { return x < 2 ? Bgr{100, 150, 200} : Bgr{150, 150, 150}; };
    const std::string path = MakeTrueColour(dir.File("two.png"), FIF_PNG, 4, 4, colour);
    ASSERT_TRUE(LoadPicture(view.session, path));
    EXPECT_EQ(view.Shown(0, 0), Bgr({0, 255, 255}));
    EXPECT_EQ(view.Shown(319, 255), Bgr({180, 180, 180}));
}

TEST_F(PictureImport, PalettedPicturesTakeTheirPaletteColours)
{
    const std::vector<Bgr> palette = {{10, 20, 30}, {200, 100, 50}, {0, 255, 0}, {255, 0, 255},
                                      {1, 2, 3}, {90, 80, 70}, {255, 255, 255}, {0, 0, 0},
                                      {11, 22, 33}, {44, 55, 66}, {77, 88, 99}, {123, 45, 67},
                                      {250, 0, 0}, {0, 250, 0}, {0, 0, 250}, {128, 128, 128}};
    struct Kind {
        int bpp;
        FREE_IMAGE_FORMAT format;
        const char* name;
    };
    for (const Kind& k : {Kind{1, FIF_BMP, "mono.bmp"}, Kind{4, FIF_BMP, "sixteen.bmp"}, Kind{8, FIF_BMP, "many.bmp"},
                          Kind{4, FIF_PNG, "sixteen.png"}, Kind{8, FIF_PNG, "many.png"}}) {
        SCOPED_TRACE(k.name);
        const std::vector<Bgr> used(palette.begin(), palette.begin() + std::min<size_t>(palette.size(), 1u << k.bpp));
        // 13 columns: the pixels of a row end inside a byte and rows are padded.
        const std::string path = MakePaletted(dir.File(k.name), k.format, 13, 8, k.bpp, used);
        ASSERT_TRUE(LoadPicture(view.session, path));
        ExpectScaled(view, 13, 8, [&](int x, int y) { return used[(x + y) % used.size()]; });
    }
}

// The alpha channel is not drawn: a fully transparent pixel shows its colour.
TEST_F(PictureImport, AlphaChannelIsIgnored)
{
    const auto alpha = [](int x, int y) { return uint8_t((x + y) % 3 * 127); };
    for (const char* name : {"alpha.png", "alpha.tga", "alpha.tif"}) {
        SCOPED_TRACE(name);
        const std::string path = MakeTrueColour(dir.File(name), FreeImage_GetFIFFromFilename(name), 20, 16, Unique, 32, alpha);
        ASSERT_TRUE(LoadPicture(view.session, path));
        ExpectScaled(view, 20, 16, Unique);
    }
}

// 16-bit pixels: the channel masks decide where green ends; 31 (63) is full scale.
TEST_F(PictureImport, SixteenBitPixelsBothLayouts)
{
    struct Layout {
        const char* name;
        unsigned red, green, blue;           // the masks
        uint16_t pure[3];                    // pure red, green and blue at full scale
    };
    const Layout layouts[] = {
        {"555.bmp", FI16_555_RED_MASK, FI16_555_GREEN_MASK, FI16_555_BLUE_MASK, {0x7C00, 0x03E0, 0x001F}},
        {"565.bmp", FI16_565_RED_MASK, FI16_565_GREEN_MASK, FI16_565_BLUE_MASK, {0xF800, 0x07E0, 0x001F}},
    };
    const Bgr expected[4] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {0, 0, 0}};
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        CDib picture(FreeImage_Allocate(4, 1, 16, l.red, l.green, l.blue));
        uint16_t* row = reinterpret_cast<uint16_t*>(picture.Row(0));
        row[0] = l.pure[0];
        row[1] = l.pure[1];
        row[2] = l.pure[2];
        row[3] = 0;
        Save(picture, FIF_BMP, dir.File(l.name));
        ASSERT_TRUE(LoadPicture(view.session, dir.File(l.name)));
        ExpectScaled(view, 4, 1, [&](int x, int) { return expected[x]; });
    }
}

// Sixteen bits per channel and sixteen-bit grey are brought down to 8 bits a channel.
TEST_F(PictureImport, WideChannelsAreConverted)
{
    {
        CDib picture(FreeImage_AllocateT(FIT_RGB16, 2, 1));
        FIRGB16* row = reinterpret_cast<FIRGB16*>(picture.Row(0));
        row[0] = {0xFFFF, 0, 0};
        row[1] = {0, 0xFFFF, 0xFFFF};
        Save(picture, FIF_TIFF, dir.File("wide.tif"));
        ASSERT_TRUE(LoadPicture(view.session, dir.File("wide.tif")));
        ExpectScaled(view, 2, 1, [](int x, int) { return x == 0 ? Bgr{0, 0, 255} : Bgr{255, 255, 0}; });
    }
    {
        CDib picture(FreeImage_AllocateT(FIT_UINT16, 2, 1));
        uint16_t* row = reinterpret_cast<uint16_t*>(picture.Row(0));
        row[0] = 0;
        row[1] = 0xFFFF;
        Save(picture, FIF_PNG, dir.File("grey16.png"));
        ASSERT_TRUE(LoadPicture(view.session, dir.File("grey16.png")));
        ExpectScaled(view, 2, 1, [](int x, int) { return x == 0 ? Bgr{0, 0, 0} : Bgr{255, 255, 255}; });
    }
}

// What a failed load leaves: the loaded picture, the view and the screen as they were.
class FailedLoad : public PictureImport {
protected:
    Bytes sourceBefore, displayBefore;

    void SetUp() override
    {
        std::fill(ViewState(view.session).sourcePixels.begin(), ViewState(view.session).sourcePixels.end(), 77);
        sourceBefore = ViewState(view.session).sourcePixels;
        displayBefore = ViewState(view.session).displayPixels;
    }
    void ExpectNothingChanged()
    {
        EXPECT_EQ(ViewState(view.session).sourcePixels, sourceBefore);
        EXPECT_EQ(ViewState(view.session).displayPixels, displayBefore);
        EXPECT_EQ(view.ui.viewsShown, 0);
        EXPECT_TRUE(view.ui.shown.empty());
    }
};

TEST_F(FailedLoad, FilesThatAreNoPicture)
{
    const std::string good = MakeTrueColour(dir.File("good.bmp"), FIF_BMP, 8, 8, Unique);
    fs::copy_file(good, dir.File("picture.net"));    // a real picture, but no format claims ".net"
    fs::copy_file(good, dir.File("noextension"));
    std::ofstream(dir.File("garbage.bmp")) << "this is not a bitmap at all, just text";
    std::ofstream(dir.File("empty.png"));
    const std::string png = MakeTrueColour(dir.File("whole.png"), FIF_PNG, 64, 64, Unique);
    fs::copy_file(png, dir.File("truncated.png"));
    fs::resize_file(dir.File("truncated.png"), fs::file_size(png) / 3);

    // A header claiming a picture of 11 GB is refused before its pixels are allocated.
    const std::string huge = std::string(TARVIC_SCREEN_FIXTURES) + "/bmp-header-claims-11-gigabytes.bmp";

    for (const std::string& path : {dir.File("picture.net"), dir.File("noextension"), dir.File("garbage.bmp"), dir.File("empty.png"),
                                    dir.File("truncated.png"), dir.File("missing.png"), huge, std::string()}) {
        SCOPED_TRACE(path);
        std::string why;
        EXPECT_FALSE(LoadPicture(view.session, path, why));
        EXPECT_FALSE(why.empty());
        ExpectNothingChanged();
        EXPECT_FALSE(ViewState(view.session).pictureLoaded);
    }
}

// "Load Image" shows no box for a file it cannot read, but the status bar says why.
TEST_F(FailedLoad, OpenPictureSaysWhyInANote)
{
    std::ofstream(dir.File("garbage.bmp")) << "this is not a bitmap at all, just text";
    fs::copy_file(dir.File("garbage.bmp"), dir.File("picture.xyz"));
    const struct {
        const char* file;
        const char* note;
    } cases[] = {
        {"garbage.bmp", "garbage.bmp was not loaded: it cannot be read as a BMP picture (its header is damaged, or claims more than 64 million pixels)."},
        {"picture.xyz", "picture.xyz was not loaded: its name does not end in the extension of a picture format that can be read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        view.ui.notes.clear();
        view.ui.openFiles.push_back(dir.File(c.file));
        OpenPicture(view.session);
        EXPECT_EQ(view.ui.notes, std::vector<std::string>{c.note});
        ExpectNothingChanged();
    }
}

TEST_F(FailedLoad, OpenPictureAsksWithTheImageFilters)
{
    view.ui.openFiles.push_back("");
    ViewState(view.session).picturePath = "left from before";
    OpenPicture(view.session);
    EXPECT_EQ(ViewState(view.session).picturePath, "");   // a cancel empties it and loads nothing
    ExpectNothingChanged();

    ASSERT_EQ(view.ui.fileQueries.size(), 1u);
    const CFileQuery& q = view.ui.fileQueries[0];
    EXPECT_EQ(q.title, "Open Image File");
    EXPECT_EQ(q.initialDir, "Net5 Files");
    EXPECT_EQ(q.defaultExt, "BMP");
    EXPECT_TRUE(q.mustExist);
    const std::vector<std::pair<std::string, std::string>> filters = {
        {"NET, BMP, JPG, TARGA, PCD, TIFF, PNG, SCR Files", "*.net;*.bmp;*.jpg;*.tga;*.pcd;*.tif;*.tiff;*.png;*.scr;"},
        {"NET5 Files *.net", "*.net"},
        {"BMP Files *.bmp", "*.bmp"},
        {"JPG Picture Files *.jpg", "*.jpg"},
        {"TARGA Files *.tga *.targa", "*.tga;*.targa"},
        {"PhotoCD Files *.pcd", "*.pcd"},
        {"TIFF Files *.tif *.tiff", "*.tif;*.tiff"},
        {"PNG Files *.png", "*.png"},
        {"Spectrum screen *.scr", "*.scr"},
    };
    ASSERT_EQ(q.filters.size(), filters.size());
    for (size_t i = 0; i < filters.size(); ++i) {
        EXPECT_EQ(q.filters[i].description, filters[i].first);
        EXPECT_EQ(q.filters[i].patterns, filters[i].second);
    }
}

// A ".net" file without a plugin for it: nothing changes and nothing is shown,
// but the path chosen is kept.
TEST_F(FailedLoad, OpenPictureKeepsThePathOfAFileItCannotRead)
{
    const std::string path = dir.File("scene.net");
    std::ofstream(path) << "NET5";
    view.ui.openFiles.push_back(path);
    OpenPicture(view.session);
    EXPECT_EQ(fs::path(ViewState(view.session).picturePath), fs::path(path));
    ExpectNothingChanged();
}

TEST_F(PictureImport, OpenPictureLoadsTheChosenFile)
{
    const std::string path = MakeTrueColour(dir.File("chosen.png"), FIF_PNG, 320, 256, Unique);
    view.ui.openFiles.push_back(path);
    OpenPicture(view.session);
    EXPECT_EQ(fs::path(ViewState(view.session).picturePath), fs::path(path));
    ExpectScaled(view, 320, 256, Unique);
    EXPECT_EQ(view.ui.viewsShown, 1);
    EXPECT_TRUE(view.ui.shown.empty());
}

// BMP files with the 124-byte header that ImageMagick writes by default, made
// by `convert` from 8 x 4 pictures: true colour and bit fields with alpha in
// Unique colours, and a palette of colours far enough apart to stay distinct.
TEST_F(PictureImport, NewerBmpHeadersAsImageMagickWritesThem)
{
    const ColourAt spread = [](int x, int y) { return Bgr{uint8_t(x * 30), uint8_t(y * 60), 0x80}; };
    const std::pair<const char*, ColourAt> cases[] = {
        {"imagemagick-v5-24bit.bmp", Unique},
        {"imagemagick-v5-32bit-alpha.bmp", Unique},
        {"imagemagick-v5-8bit-palette.bmp", spread},
    };
    for (const auto& [name, colour] : cases) {
        SCOPED_TRACE(name);
        std::string why;
        ASSERT_TRUE(LoadPicture(view.session, std::string(TARVIC_SCREEN_FIXTURES) + "/" + name, why)) << why;
        ExpectScaled(view, 8, 4, colour);
    }
}

// The same files with a gigabyte after the pixels (a hole: the test stays
// small): only the headers, the palette and the pixels are read, so the load
// fits well under a ceiling that a read of the whole file would break.
TEST_F(PictureImport, NewerBmpHeadersReadOnlyWhatThePictureNeeds)
{
    const ColourAt spread = [](int x, int y) { return Bgr{uint8_t(x * 30), uint8_t(y * 60), 0x80}; };
    const std::pair<const char*, ColourAt> cases[] = {
        {"imagemagick-v5-24bit.bmp", Unique},
        {"imagemagick-v5-32bit-alpha.bmp", Unique},
        {"imagemagick-v5-8bit-palette.bmp", spread},
    };
    for (const auto& [name, colour] : cases) {
        SCOPED_TRACE(name);
        const std::string path = dir.File(name);
        fs::copy_file(std::string(TARVIC_SCREEN_FIXTURES) + "/" + name, path);
        fs::resize_file(path, fs::file_size(path) + (uint64_t(1) << 30));
        std::string why;
        bool loaded = false;
        {
            CMemoryCeiling ceiling(uint64_t(256) << 20);
            ASSERT_TRUE(ceiling.Set());
            loaded = LoadPicture(view.session, path, why);
        }
        ASSERT_TRUE(loaded) << why;
        ExpectScaled(view, 8, 4, colour);
    }
}

// A .scr is the screen itself: into the transfer buffer at the Buffer
// Address, the fields set for a TX block to 16384, shown as received. A file
// of another length changes nothing.
TEST_F(PictureImport, ScreenFileGoesIntoTheBufferReadyToSend)
{
    const std::string scr = std::string(TARVIC_TESTDATA) + "/misifu-menu.scr";
    std::ifstream in(scr, std::ios::binary);
    const Bytes screen(std::istreambuf_iterator<char>(in), {});
    ASSERT_EQ(screen.size(), size_t(kScreenFileSize));
    view.PointAt(2000);
    view.ui.openFiles.push_back(scr);
    EXPECT_EQ(OpenPicture(view.session), Outcome::Done);
    EXPECT_TRUE(std::equal(screen.begin(), screen.end(), view.session.Transfer().buffer.begin() + 2000));
    EXPECT_EQ(view.session.Transfer().address, 16384);
    EXPECT_EQ(view.session.Transfer().length, kScreenFileSize);
    EXPECT_FALSE(ViewState(view.session).pictureLoaded);

    CViewFixture drawn;
    drawn.PutScreen(screen, 0);
    RenderScreen(drawn.session);
    EXPECT_EQ(ViewState(view.session).displayPixels, ViewState(drawn.session).displayPixels);

    const std::string shorter = dir.File("short.scr");
    std::ofstream(shorter, std::ios::binary).write(reinterpret_cast<const char*>(screen.data()), 6911);
    const Bytes before = view.session.Transfer().buffer;
    view.PointAt(0);
    view.ui.openFiles.push_back(shorter);
    EXPECT_EQ(OpenPicture(view.session), Outcome::Failed);
    EXPECT_EQ(view.session.Transfer().buffer, before);
}

}  // namespace
