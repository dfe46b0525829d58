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
