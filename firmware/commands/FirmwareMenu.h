// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ROM, flash, loader and clock entries of the File, Tools, Flash and Fpga menus.

#include "link/Command.h"

const CCommandList& FirmwareCommands();
