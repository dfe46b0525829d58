// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Menu entries whose handlers live in a subsystem's commands folder. The
// window asks here for the handler of a command id; each subsystem lists its
// own entries, so a new command is added beside its code, not in the window.

#include "app/Outcome.h"

#include <cstddef>

class CSession;

using MenuHandler = Outcome (*)(CSession& dlg);

struct CMenuEntry {
    int commandId;                           // app/CommandIds.h
    MenuHandler handler;
};

struct CMenuEntries {
    const CMenuEntry* entries;
    size_t count;
};

// Each subsystem's list (card/commands/CardMenu.cpp, firmware/commands/FirmwareMenu.cpp).
CMenuEntries CardMenuEntries();
CMenuEntries FirmwareMenuEntries();

// The handler of `commandId`, or nullptr when no subsystem has one.
MenuHandler FindMenuHandler(int commandId);
