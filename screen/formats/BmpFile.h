// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The BMP file of the view: a 14-byte file header, the 40-byte information
// header, then the pixels as they stand in memory (24 bits, bottom row first,
// blue-green-red). Little-endian whatever the host.

#include "screen/formats/ScreenMemory.h"

#include <array>
#include <cstdint>

// The 40-byte BMP information header of the view.
struct BitmapInfoHeader {
    uint32_t size = 40;
    int32_t width = kViewWidth;
    int32_t height = kViewHeight;            // positive: rows bottom-up
    uint16_t planes = 1;
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t sizeImage = kViewImageSize;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};

constexpr int kBmpFileHeaderSize = 14;
constexpr int kBmpInfoHeaderSize = 40;
constexpr int kBmpHeadersSize = kBmpFileHeaderSize + kBmpInfoHeaderSize;

// Both headers of a file whose info.sizeImage pixel bytes follow right after them.
std::array<uint8_t, kBmpHeadersSize> BmpHeaders(const BitmapInfoHeader& info);
