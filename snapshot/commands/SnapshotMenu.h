// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The snapshot and memory-file entries of the File, Tools and Snap menus.

#include "link/Command.h"

const CCommandList& SnapshotCommands();
