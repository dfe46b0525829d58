// SPDX-License-Identifier: GPL-3.0-or-later
// Commands of the view: the bitmap, picture import and the two thresholds.

#include "app/CommandTable.h"
#include "app/CompanionDlg.h"
#include "link/ControlIds.h"
#include "cli/CliFrontEnd.h"
#include "cli/Commands.h"
#include "cli/Runs.h"

namespace {
constexpr int64_t kMaxThreshold = 255;

CommandRun ParseThresholds(CArgs& args, int command)
{
    const int low = static_cast<int>(args.Number("LOW", 0, kMaxThreshold));
    const int high = static_cast<int>(args.Number("HIGH", 0, kMaxThreshold));
    return [low, high, command](CCompanionDlg& session, CCliFrontEnd&) {
        session.Controls().lowThreshold = low;
        session.Controls().highThreshold = high;
        return RunCommand(session, command);
    };
}

// A picture is read from a file into the view: no port, no log-in. So it may
// come before an image-seq in a --card-image run.
CommandRun ParseLoadImage(CArgs& args, int command)
{
    args.RunsWithoutBoard();
    return ParseFile(args, command);
}
} // namespace

void AddScreenArgs(CCliTable& table)
{
    table.Add({
        TableCommand(CommandId::kSaveBitmap, "FILE",
                     "{}: .bmp, .png, or .scr (the screen memory) by FILE's extension", ParseFile),
        // The window shows no box for a picture it cannot read; the reason
        // comes as a note, which a script reads on stderr.
        TableCommand(CommandId::kLoadImage, "FILE",
                     "{}; a .scr goes into the buffer as the screen, ready for tx 16384 6912", ParseLoadImage),
        TableCommand(MainControlId::kLowThreshold, "LOW HIGH", "moves the two track bars (0..255)",
                     ParseThresholds),
    });
}
