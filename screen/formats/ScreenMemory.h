// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The board's screen memory (6,144 bitmap bytes with their lines
// interleaved, then 768 attribute bytes) and the 320 x 256 view it is drawn
// into: 3 bytes a pixel, blue-green-red, bottom row first.

#include <cstdint>

constexpr int kPixelBufferSize = 246720;     // room for 320 x 257 pixels of 3 bytes
constexpr int kViewWidth = 320;
constexpr int kViewHeight = 256;
constexpr int kViewRowBytes = kViewWidth * 3;
constexpr int kViewImageSize = kViewRowBytes * kViewHeight;   // 245,760
constexpr int kScreenFileSize = 6912;

// Draws the 6,912 bytes at `screen` into the 256 x 192 centre of the view at
// `view`; the frame of 32 pixels around it keeps what it holds.
void DrawScreenMemory(const uint8_t* screen, uint8_t* view);

// The screen alone, without the frame: a 256 x 192 picture of rows of 768
// bytes, bottom row first, blue-green-red, drawn by the very code that draws
// the view, so that a tile of a snapshot and the view of the same bytes agree.
constexpr int kScreenWidth = 256;
constexpr int kScreenHeight = 192;
constexpr int kScreenRowBytes = kScreenWidth * 3;
constexpr int kScreenPictureSize = kScreenRowBytes * kScreenHeight;   // 147,456
void DrawScreenPicture(const uint8_t* screen, uint8_t* picture);

// One of the view's colours, blue-green-red: `colour` the Spectrum's colour
// number (bit 0 blue, bit 1 red, bit 2 green), each channel 220, or 255 when
// `bright`; black stays black.
void ScreenColour(uint8_t colour, bool bright, uint8_t* bgr);
