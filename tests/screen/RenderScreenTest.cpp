// SPDX-License-Identifier: GPL-3.0-or-later
// The display file drawn into the centre of the view: colours, bit order, the
// interleaved line order, the frame left alone and offsets outside the buffer.

#include "ViewFixture.h"
#include "screen/ViewState.h"
#include "screen/commands/ScreenHandlers.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>

namespace {

constexpr int kBitmapSize = 6144;
constexpr Bgr kBlack{0, 0, 0};
constexpr Bgr kWhite{220, 220, 220};
constexpr Bgr kBrightWhite{255, 255, 255};
constexpr Bgr kBlue{220, 0, 0};
constexpr Bgr kRed{0, 0, 220};
constexpr Bgr kGreen{0, 220, 0};
constexpr Bgr kMagenta{220, 0, 220};
constexpr Bgr kBrightBlue{255, 0, 0};
constexpr Bgr kBrightRed{0, 0, 255};

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// One cell byte at the top-left corner of the screen and the eight pixels it gives.
struct CellCase {
    const char* name;
    uint8_t attribute;
    uint8_t bitmap;
    std::array<Bgr, 8> pixels;
};

const CellCase kCellCases[] = {
    {"attribute 0 is black whatever the bitmap", 0x00, 0xA5, {kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack}},
    {"white paper at the normal level", 0x38, 0x00, {kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite}},
    {"bright white paper", 0x78, 0x00,
     {kBrightWhite, kBrightWhite, kBrightWhite, kBrightWhite, kBrightWhite, kBrightWhite, kBrightWhite, kBrightWhite}},
    {"bit 7 is the leftmost pixel", 0x47, 0x80, {kBrightWhite, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack}},
    {"flash swaps a full cell to paper", 0x87, 0xFF, {kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack}},
    {"flash swaps an empty cell to ink", 0x87, 0x00, {kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite}},
    {"red ink is the third byte", 0x02, 0xFF, {kRed, kRed, kRed, kRed, kRed, kRed, kRed, kRed}},
    {"blue ink is the first byte", 0x01, 0xFF, {kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue}},
    {"green ink is the second byte", 0x04, 0xFF, {kGreen, kGreen, kGreen, kGreen, kGreen, kGreen, kGreen, kGreen}},
    {"paper bits 3, 4, 5 are blue, red, green", 0x08 | 0x10, 0x00,
     {kMagenta, kMagenta, kMagenta, kMagenta, kMagenta, kMagenta, kMagenta, kMagenta}},
    {"green paper", 0x20, 0x00, {kGreen, kGreen, kGreen, kGreen, kGreen, kGreen, kGreen, kGreen}},
    {"red ink on blue paper, pixels in bit order", 0x0A, 0xC1, {kRed, kRed, kBlue, kBlue, kBlue, kBlue, kBlue, kRed}},
    {"bright applies to ink and paper", 0x4A, 0xC1,
     {kBrightRed, kBrightRed, kBrightBlue, kBrightBlue, kBrightBlue, kBrightBlue, kBrightBlue, kBrightRed}},
};

TEST(RenderScreen, CellColours)
{
    for (const CellCase& c : kCellCases) {
        SCOPED_TRACE(c.name);
        CViewFixture view;
        Bytes screen(kScreenFileSize, 0);
        screen[0] = c.bitmap;
        screen[kBitmapSize] = c.attribute;
        view.PutScreen(screen, 0);
        RenderScreen(view.session);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(view.Shown(32 + k, 32), c.pixels[k]) << "pixel " << k;
    }
}

// A single full byte on white paper with black ink: exactly its eight pixels
// turn black, wherever the display file puts them.
struct LineCase {
    int fileOffset;                          // of the bitmap byte
    int row;                                 // picture row, from the top
    int column;                              // picture column of its leftmost pixel
};

const LineCase kLineCases[] = {
    {0, 32, 32},
    {256, 33, 32},                           // the next pixel line of the same character row
    {32, 40, 32},                            // the next character row
    {2048, 96, 32},                          // the second third of the screen
    {31, 32, 280},                           // the last column
    {6143, 223, 280},                        // the last byte of the bitmap: bottom right
    {2048 + 1792 + 224 + 5, 32 + 64 + 56 + 7, 72},   // third 1, character row 7, pixel line 7
};

TEST(RenderScreen, DisplayFileLineOrder)
{
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE("display-file offset " + std::to_string(c.fileOffset));
        CViewFixture view;
        Bytes screen(kScreenFileSize, 0x38);
        std::fill_n(screen.begin(), kBitmapSize, 0);
        screen[c.fileOffset] = 0xFF;
        view.PutScreen(screen, 0);
        RenderScreen(view.session);
        int black = 0;
        for (int y = 32; y < 224; ++y)
            for (int x = 32; x < 288; ++x) {
                const bool ink = y == c.row && x >= c.column && x < c.column + 8;
                EXPECT_EQ(view.Shown(x, y), ink ? kBlack : kWhite) << "x " << x << ", y " << y;
                black += view.Shown(x, y) == kBlack;
            }
        EXPECT_EQ(black, 8);
    }
}

// Each attribute byte colours the 8 x 8 cell in its row and column, in plain order.
TEST(RenderScreen, AttributeCellsInPlainOrder)
{
    CViewFixture view;
    Bytes screen(kScreenFileSize, 0);
    screen[kBitmapSize + 32 * 9 + 3] = 0x10;   // red paper in character row 9, column 3
    view.PutScreen(screen, 0);
    RenderScreen(view.session);
    for (int y = 32; y < 224; ++y)
        for (int x = 32; x < 288; ++x) {
            const bool red = y >= 32 + 72 && y < 32 + 80 && x >= 32 + 24 && x < 32 + 32;
            ASSERT_EQ(view.Shown(x, y), red ? kRed : kBlack) << "x " << x << ", y " << y;
        }
}

// The frame keeps what it held (here the fill of an earlier picture); the
// screen is read at the buffer offset, not at 0.
TEST(RenderScreen, FrameKeptAndOffsetHonoured)
{
    CViewFixture view;
    Bytes screen(kScreenFileSize, 0x78);     // bright white paper, no ink pixels
    std::fill_n(screen.begin(), kBitmapSize, 0);
    view.PutScreen(screen, 16384);
    RenderScreen(view.session);
    EXPECT_EQ(view.ui.viewsShown, 1);
    for (int y = 0; y < kViewHeight; ++y)
        for (int x = 0; x < kViewWidth; ++x) {
            const bool screenArea = y >= 32 && y < 224 && x >= 32 && x < 288;
            const Bgr fill{CViewFixture::kFill, CViewFixture::kFill, CViewFixture::kFill};
            ASSERT_EQ(view.Shown(x, y), screenArea ? kBrightWhite : fill) << "x " << x << ", y " << y;
        }
    // The 257th row of the buffer is not part of the picture and is never written.
    for (size_t i = kViewImageSize; i < kPixelBufferSize; ++i)
        ASSERT_EQ(ViewState(view.session).displayPixels[i], CViewFixture::kFill);
}

// The last offset whose 6,912 bytes still fit is drawn; one past it, or a
// negative one, would read outside the buffer and leaves the view as it was.
TEST(RenderScreen, OffsetsAtAndPastTheBufferEnd)
{
    const long lastFit = kTransferBufferSize - kScreenFileSize;   // 517,394
    {
        CViewFixture view;
        Bytes screen(kScreenFileSize, 0x38);
        std::fill_n(screen.begin(), kBitmapSize, 0);
        view.PutScreen(screen, lastFit);
        RenderScreen(view.session);
        EXPECT_EQ(view.Shown(32, 32), kWhite);
        EXPECT_EQ(view.Shown(287, 223), kWhite);
    }
    for (long offset : {lastFit + 1, long(kTransferBufferSize), -1L, -6912L}) {
        SCOPED_TRACE("offset " + std::to_string(offset));
        CViewFixture view;
        std::fill(view.session.Transfer().buffer.begin(), view.session.Transfer().buffer.end(), 0x38);
        const Bytes before = ViewState(view.session).displayPixels;
        view.PointAt(offset);
        RenderScreen(view.session);
        EXPECT_EQ(ViewState(view.session).displayPixels, before);
        EXPECT_TRUE(view.ui.shown.empty());
    }
}

// A picture import leaves its border in the frame; a screen drawn afterwards
// replaces only the centre.
TEST(RenderScreen, ImportedBorderSurvivesARedraw)
{
    CViewFixture view;
    std::fill(ViewState(view.session).sourcePixels.begin(), ViewState(view.session).sourcePixels.end(), 200);
    ApplyThresholds(view.session);              // all bright white
    RenderScreen(view.session);                 // a black screen
    EXPECT_EQ(view.Shown(0, 0), kBrightWhite);
    EXPECT_EQ(view.Shown(31, 100), kBrightWhite);
    EXPECT_EQ(view.Shown(288, 100), kBrightWhite);
    EXPECT_EQ(view.Shown(100, 224), kBrightWhite);
    EXPECT_EQ(view.Shown(32, 32), kBlack);
    EXPECT_EQ(view.Shown(287, 223), kBlack);
}

// A decoder written apart from the program's: the screen address built from the
// bits of y the way the Spectrum's hardware builds it, colours from a table.
Bgr ExpectedPixel(const Bytes& scr, int sx, int sy)
{
    const int address = (sy & 0xC0) << 5 | (sy & 0x07) << 8 | (sy & 0x38) << 2 | sx >> 3;
    const uint8_t attr = scr[0x1800 + (sy >> 3) * 32 + (sx >> 3)];
    bool set = scr[address] >> (7 - (sx & 7)) & 1;
    if (attr & 0x80)
        set = !set;
    const int colour = set ? attr & 7 : attr >> 3 & 7;   // G R B
    static const int kBlue[8] = {0, 1, 0, 1, 0, 1, 0, 1};
    static const int kRed[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    static const int kGreen[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    const int level = attr & 0x40 ? 255 : 220;
    return {uint8_t(kBlue[colour] * level), uint8_t(kGreen[colour] * level), uint8_t(kRed[colour] * level)};
}

TEST(RenderScreen, RealScreenFilesMatchAnIndependentDecoder)
{
    for (const char* name : {"misifu-screen.scr", "misifu-menu.scr", "misifu-intro.scr", "misifu-LOVE.scr"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(TARVIC_TESTDATA) + "/" + name;
        if (!std::ifstream(path))
            GTEST_SKIP() << path << " is absent: the real screen files are in tests/data (see its README)";
        const Bytes scr = ReadFile(path);
        ASSERT_EQ(scr.size(), size_t(kScreenFileSize));
        CViewFixture view;
        view.PutScreen(scr, 100000);
        RenderScreen(view.session);
        int mismatches = 0;
        for (int sy = 0; sy < 192; ++sy)
            for (int sx = 0; sx < 256; ++sx)
                if (!(view.Shown(32 + sx, 32 + sy) == ExpectedPixel(scr, sx, sy)) && ++mismatches < 5)
                    ADD_FAILURE() << "screen pixel " << sx << ", " << sy << ": " << view.Shown(32 + sx, 32 + sy)
                                  << " instead of " << ExpectedPixel(scr, sx, sy);
        EXPECT_EQ(mismatches, 0);
    }
}

}  // namespace
