// SPDX-License-Identifier: GPL-3.0-or-later
// The screen of an item from any bytes: a .snap, .mmc or .scr file, read
// whole and read from the file piece by piece (the reader fetches only what
// the screen needs), then drawn as a tile and at its own size. Both reads
// must agree, a screen must have its size, an item without one its text.
//
// Input: a choice byte, two bytes of length, then the file's bytes.
//   byte 0: the kind (0 .snap, 1 .mmc, 2 .scr, by its value modulo 3).
//   bytes 1-2: the file is stretched to this many times four bytes (little-
//           endian) by repeating its bytes, so that the lengths where the
//           kinds of snapshot change (16,403, 49,171, 131,091 bytes) and a
//           128K backup's banks are reached without huge inputs.

#include "support/FuzzSupport.h"

#include "card/formats/ItemScreen.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    static const ScreenFileKind kKinds[] = {ScreenFileKind::Snap, ScreenFileKind::Mmc, ScreenFileKind::Scr};
    static const char* const kNames[] = {"item.snap", "item.mmc", "item.scr"};
    const int kind = data[0] % 3;
    const size_t stretched = size_t(data[1] | data[2] << 8) * 4;
    std::vector<uint8_t> file(data + 3, data + size);
    for (size_t i = 0; !file.empty() && file.size() < stretched; ++i)
        file.push_back(file[i]);

    const CItemScreen whole = ScreenOfFileBytes(kKinds[kind], file.data(), file.size());
    switch (whole.kind) {
    case CItemScreen::Kind::Screen: FuzzCheck(whole.bytes.size() == 6912, "a screen is 6,912 bytes"); break;
    case CItemScreen::Kind::Picture:
        FuzzCheck(whole.bytes.size() == size_t(ItemScreen::kPictureImageBytes), "a picture is 85 sectors' lines");
        break;
    case CItemScreen::Kind::None: FuzzCheck(!whole.text.empty(), "an item without a screen says why"); break;
    }

    const std::string path = WriteScratchFile(kNames[kind], file.data(), file.size());
    const CItemScreen read = ReadScreenFile(path);
    FuzzCheck(read.kind == whole.kind && read.bytes == whole.bytes && read.fault == whole.fault &&
                  read.text == whole.text,
              "the file read piece by piece gives what its whole bytes give");

    std::vector<uint8_t> tile(ItemScreen::kTileBytes);
    DrawTile(whole, tile.data());
    const CScreenPicture picture = DrawScreenOf(whole);
    FuzzCheck(picture.pixels.size() == size_t(picture.width) * size_t(picture.height) * 3,
              "the picture has its size");
    return 0;
}
