// SPDX-License-Identifier: GPL-3.0-or-later
// The view's commands: pictures saved and loaded, and the two track bars.

#include "screen/commands/ScreenMenu.h"

#include "link/ControlIds.h"
#include "screen/commands/ScreenHandlers.h"

const CCommandList& ScreenMenu()
{
    static const CCommandList commands = {
        {CommandId::kLoadImage, "Load &Image", "load-image", OpenPicture},
        {CommandId::kSaveBitmap, "Save &Bitmap", "save-bitmap", SaveBitmap},
        // Either bar moved: both values are read again.
        {MainControlId::kLowThreshold, "Threshold", "thresholds", OnThresholdScroll},
    };
    return commands;
}
