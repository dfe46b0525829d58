// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The snapshot and memory-file entries of the File, Tools and Snap menus.

#include "link/Command.h"

// The ids of its entries: the window names its actions after them, and
// the tests find an entry by its id.
namespace CommandId {
// File
constexpr int kLoadMemoryBlock = 32774;
constexpr int kSaveMemoryBlock = 32773;
constexpr int kUploadSnapshot = 32776;
// Tools
constexpr int kDummyReceive = 32772;
constexpr int kReloadAndJump = 32780;
// Snap
constexpr int kSnapshot16K = 32777;
constexpr int kSnapshot48K = 32775;
constexpr int kSnapshot128K = 32781;
constexpr int kEditSnapshot = 32782;
}  // namespace CommandId

const CCommandList& SnapshotMenu();
