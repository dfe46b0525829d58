// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a command ended. Every handler returns one; the front ends act on it
// (tarvic-cli's exit status, the window's status bar). The icon of a message
// box says nothing about it: a warning may precede a command that completes.

enum class Outcome {
    Done,        // the command did what it was asked
    Cancelled,   // the user said No, Cancel, or stopped a long command
    Refused,     // bad input: nothing was sent and no file was touched
    Failed,      // the board, the line or a file let the command down
};

inline const char* OutcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Done: return "done";
    case Outcome::Cancelled: return "cancelled";
    case Outcome::Refused: return "refused";
    case Outcome::Failed: return "failed";
    }
    return "failed";
}
