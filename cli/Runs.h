// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs that commands of several subsystems share: a command whose one
// argument is its file, one without arguments, and the "Address"/"Length"
// dialog answered before the file of a memory block or a loader image.

#include "cli/CliFrontEnd.h"
#include "cli/Commands.h"

#include <cstdint>
#include <optional>
#include <string>

// FILE answers the command's file dialog.
CommandRun ParseFile(CArgs& args, int command);
// The command as a click runs it.
CommandRun ParseNoArguments(CArgs& args, int command);

// The address and length typed into the dialog; what is not given keeps
// what the dialog proposes.
struct CRange {
    std::optional<int64_t> address, length;
};

// Fills "Address" and "Length" of the range dialog as a user types them: the
// address first, since typing it resets the length to the rest of the buffer.
ModalAnswer AnswerAddrLen(const CRange& range, CCliFrontEnd& ui);
// The range dialog answered, then the file dialog, then the command.
CommandRun RangeThenFile(const std::string& file, const CRange& range, int command);
