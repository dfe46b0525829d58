// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands of the view: the screen memory drawn, pictures saved and
// loaded, and the two thresholds that reduce a picture to the Spectrum's colours.

#include "app/Outcome.h"
#include "screen/formats/BmpFile.h"

#include <cstdint>
#include <string>

class CSession;

void RenderScreen(CSession& dlg);
void BlitView(CSession& dlg);
Outcome SaveBitmap(CSession& dlg);           // File > "Save Bitmap"
// The view as .bmp or .png, or its screen memory as .scr, by the extension.
bool WritePicture(CSession& dlg, const std::string& path, std::string& why);
bool WriteBmpFile(const std::string& path, const BitmapInfoHeader& info, const uint8_t* pixels);
bool LoadPicture(CSession& dlg, const std::string& path);
// The same; on failure `why` says what is wrong with the file.
bool LoadPicture(CSession& dlg, const std::string& path, std::string& why);
bool LoadScreenFile(CSession& dlg, const std::string& path, std::string& why);
void ApplyThresholds(CSession& dlg);
Outcome OpenPicture(CSession& dlg);          // File > "Load Image"
Outcome OnThresholdScroll(CSession& dlg);    // either track bar moved
