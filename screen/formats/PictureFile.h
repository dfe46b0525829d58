// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Picture files of the common formats (BMP, JPEG, PNG, TARGA, TIFF, ...),
// read through the picture library and scaled onto the 320 x 256 view.

#include "screen/formats/BmpFile.h"

#include <cstdint>
#include <string>
#include <vector>

// The picture library is set up once at start and released at the end.
void InitPictureLibrary();
void ReleasePictureLibrary();

// Reads the picture at `path` (its format chosen by the name's extension) and
// scales it onto all kViewImageSize bytes at `view`, nearest neighbour, aspect
// ratio not kept. False, with `view` untouched, for a file it cannot read.
bool ReadPictureFile(const std::string& path, uint8_t* view);
// The same; on failure `why` says what is wrong with the file.
bool ReadPictureFile(const std::string& path, uint8_t* view, std::string& why);

// The view's pixels (info's size, 24 bits, bottom row first) as a PNG file's
// bytes; false with `why` when the picture library cannot make one.
bool EncodePng(const BitmapInfoHeader& info, const uint8_t* pixels, std::vector<uint8_t>& png, std::string& why);
