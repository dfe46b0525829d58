// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/formats/BmpFile.h"

#include "link/Bytes.h"

// Writes each field at its fixed offset instead of copying the struct, so neither padding nor host
// byte order reaches the file.
std::array<uint8_t, kBmpHeadersSize> BmpHeaders(const BitmapInfoHeader& info)
{
    // Bytes not listed become zero; the reserved four at offset 6 stay so.
    std::array<uint8_t, kBmpHeadersSize> bytes{'B', 'M'};
    const uint32_t dataOffset = kBmpHeadersSize;   // no colour table: 24-bit pixels
    // Whole file size: 54 + 246,720 = 246,774 for the view.
    WriteLe32(&bytes[2], dataOffset + info.sizeImage);
    WriteLe32(&bytes[10], dataOffset);
    uint8_t* at = &bytes[kBmpFileHeaderSize];
    WriteLe32(at + 0, info.size);
    WriteLe32(at + 4, uint32_t(info.width));
    // The cast keeps a negative height's two's-complement bits.
    WriteLe32(at + 8, uint32_t(info.height));
    WriteLe16(at + 12, info.planes);
    WriteLe16(at + 14, info.bitCount);
    WriteLe32(at + 16, info.compression);
    WriteLe32(at + 20, info.sizeImage);
    WriteLe32(at + 24, uint32_t(info.xPelsPerMeter));
    WriteLe32(at + 28, uint32_t(info.yPelsPerMeter));
    WriteLe32(at + 32, info.clrUsed);
    WriteLe32(at + 36, info.clrImportant);
    return bytes;
}
