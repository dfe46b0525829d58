// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Messages that commands of more than one part of the program show, word for
// word the same wherever they come from.

// A file that was chosen but could not be opened or read.
constexpr const char* kUnableToOpen = "Unable to open file.";
// A block that would reach past the end of the transfer buffer.
constexpr const char* kRangeExceedsBuffer = "Address Range exceeds size of Buffer.";
