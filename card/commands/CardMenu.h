// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The SD/MMC menu.

#include "link/Command.h"

const CCommandList& CardCommands();
