// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The view's entries of the File menu and its track bars.

#include "link/Command.h"

// The ids of its entries: the window names its actions after them, and
// the tests find an entry by its id.
namespace CommandId {
// File
constexpr int kLoadImage = 32793;
constexpr int kSaveBitmap = 32779;
}  // namespace CommandId

const CCommandList& ScreenMenu();
