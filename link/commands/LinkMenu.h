// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The buttons of the main window's line, register and transfer areas.

#include "link/Command.h"

const CCommandList& LinkMenu();
