// SPDX-License-Identifier: GPL-3.0-or-later
// Commands of the view: the bitmap, picture import and the two thresholds.

#include "app/CompanionDlg.h"
#include "cli/CliFrontEnd.h"
#include "cli/Commands.h"
#include "screen/commands/ScreenCommands.h"

namespace {
constexpr int64_t kMaxThreshold = 255;

CommandRun ParseSaveBitmap(CArgs& args)
{
    const std::string file = args.File("FILE");
    return [file](CCompanionDlg& dlg, CCliFrontEnd& ui) {
        ui.QueueFile(file);
        return SaveBitmap(dlg);
    };
}

CommandRun ParseLoadImage(CArgs& args)
{
    const std::string file = args.File("FILE");
    return [file](CCompanionDlg& dlg, CCliFrontEnd& ui) {
        ui.QueueFile(file);
        // The window shows no box for a picture it cannot read; the reason
        // comes as a note, which a script reads on stderr.
        return OpenPicture(dlg);
    };
}

CommandRun ParseThresholds(CArgs& args)
{
    const int low = static_cast<int>(args.Number("LOW", 0, kMaxThreshold));
    const int high = static_cast<int>(args.Number("HIGH", 0, kMaxThreshold));
    return [low, high](CCompanionDlg& dlg, CCliFrontEnd&) {
        dlg.m_controls.lowThreshold = low;
        dlg.m_controls.highThreshold = high;
        return OnThresholdScroll(dlg);
    };
}
} // namespace

void AddScreenCommands(CCommandTable& table)
{
    table.Add({
        {"save-bitmap", "FILE", "\"Save Bitmap\": .bmp, .png, or .scr (the screen memory) by FILE's extension",
         ParseSaveBitmap},
        {"load-image", "FILE", "\"Load Image\"; a .scr goes into the buffer as the screen, ready for tx 16384 6912",
         ParseLoadImage},
        {"thresholds", "LOW HIGH", "moves the two track bars (0..255)", ParseThresholds},
    });
}
