// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The screen view: the picture shown, the picture loaded from a file, and
// the two bars that reduce it to the Spectrum's colours.

#include "link/Session.h"
#include "screen/formats/BmpFile.h"

#include <cstdint>
#include <string>
#include <vector>

struct CViewState {
    std::vector<uint8_t> displayPixels;
    std::vector<uint8_t> sourcePixels;
    BitmapInfoHeader bitmapInfo;
    std::string picturePath;
    // Where "Send Image Sequence" takes its pictures from: the folder of the
    // last picture Load Image did load. A load that failed or was cancelled,
    // and every other file dialog, leave it where it was; the window keeps
    // it across runs.
    std::string sequenceFolder;
    bool pictureLoaded = false;              // the picture buffer holds a picture the bars may reduce
    int lowThreshold = kDefaultLowThreshold;
    int highThreshold = kDefaultHighThreshold;
};

// The view's state in the session.
inline CViewState& ViewState(CSession& session)
{
    return session.State<CViewState>();
}
