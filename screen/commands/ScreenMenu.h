// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The view's entries of the File menu and its track bars.

#include "link/Command.h"

const CCommandList& ScreenCommands();
