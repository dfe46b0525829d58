// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands of the view: the screen memory drawn, pictures saved and
// loaded, and the two thresholds that reduce a picture to the Spectrum's colours.

#include "base/Outcome.h"
#include "screen/formats/BmpFile.h"

#include <cstdint>
#include <string>

class CSession;

void RenderScreen(CSession& session);
void BlitView(CSession& session);
Outcome SaveBitmap(CSession& session);           // File > "Save Bitmap"
// The view as .bmp or .png, or its screen memory as .scr, by the extension.
bool WritePicture(CSession& session, const std::string& path, std::string& why);
bool WriteBmpFile(const std::string& path, const BitmapInfoHeader& info, const uint8_t* pixels);
bool LoadPicture(CSession& session, const std::string& path);
// The same; on failure `why` says what is wrong with the file.
bool LoadPicture(CSession& session, const std::string& path, std::string& why);
bool LoadScreenFile(CSession& session, const std::string& path, std::string& why);
void ApplyThresholds(CSession& session);
Outcome OpenPicture(CSession& session);          // File > "Load Image"
Outcome OnThresholdScroll(CSession& session);    // either track bar moved
