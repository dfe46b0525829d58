// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/formats/ScreenMemory.h"

#include <utility>

namespace {

// The 256 x 192 screen sits inside a frame of 32 pixels on every side.
constexpr int kFrame = 32;
constexpr int kScreenLines = 192;
constexpr int kScreenColumns = 32;           // character cells per line
constexpr int kBitmapBytes = 6144;           // the attributes follow the bitmap

constexpr uint8_t kNormalLevel = 220;
constexpr uint8_t kBrightLevel = 255;
constexpr uint8_t kBrightBit = 0x40;
constexpr uint8_t kFlashBit = 0x80;

struct Colour {
    uint8_t blue, green, red;
};

// Ink takes its channels from bits 0 (blue), 1 (red) and 2 (green); paper
// from the same three bits shifted up by three.
Colour CellColour(uint8_t bits, uint8_t level)
{
    return {uint8_t(bits & 1 ? level : 0), uint8_t(bits & 4 ? level : 0), uint8_t(bits & 2 ? level : 0)};
}

// One byte of the display file becomes eight pixels. With flash set the cell
// shows ink and paper swapped, held still: there is no blinking.
void DrawCellByte(uint8_t bitmap, uint8_t attribute, uint8_t* out)
{
    const uint8_t level = attribute & kBrightBit ? kBrightLevel : kNormalLevel;
    Colour ink = CellColour(attribute & 7, level);
    Colour paper = CellColour((attribute >> 3) & 7, level);
    if (attribute & kFlashBit)
        std::swap(ink, paper);
    for (int k = 0; k < 8; ++k) {
        const Colour& c = bitmap & (0x80 >> k) ? ink : paper;
        *out++ = c.blue;
        *out++ = c.green;
        *out++ = c.red;
    }
}

// The display file interleaves its lines: line y = 64t + 8r + l lies at 2048t + 256l + 32r.
int LineOffset(int y)
{
    const int third = y / 64;
    const int row = (y / 8) % 8;
    const int line = y % 8;
    return 2048 * third + 256 * line + 32 * row;
}

// Screen line y goes to `top` + y x `rowStep`: the rows of both pictures are
// stored bottom-up, so the step is negative.
void DrawLines(const uint8_t* screen, uint8_t* top, long rowStep)
{
    const uint8_t* attributes = screen + kBitmapBytes;
    for (int y = 0; y < kScreenLines; ++y) {
        const uint8_t* bitmap = screen + LineOffset(y);
        const uint8_t* attr = attributes + kScreenColumns * (y / 8);
        uint8_t* out = top + y * rowStep;
        for (int c = 0; c < kScreenColumns; ++c, out += 24)
            DrawCellByte(bitmap[c], attr[c], out);
    }
}

}  // namespace

void DrawScreenMemory(const uint8_t* screen, uint8_t* view)
{
    // Picture row 32 + y is memory row 223 - y.
    DrawLines(screen, view + (kViewHeight - 1 - kFrame) * kViewRowBytes + 3 * kFrame, -long(kViewRowBytes));
}

void DrawScreenPicture(const uint8_t* screen, uint8_t* picture)
{
    DrawLines(screen, picture + (kScreenHeight - 1) * kScreenRowBytes, -long(kScreenRowBytes));
}

void ScreenColour(uint8_t colour, bool bright, uint8_t* bgr)
{
    const Colour c = CellColour(colour & 7, bright ? kBrightLevel : kNormalLevel);
    bgr[0] = c.blue;
    bgr[1] = c.green;
    bgr[2] = c.red;
}
