// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One command of the program: the text its menu entry or button shows, the
// names tarvic-cli knows it by, and the handler that every front end runs.
// Each subsystem lists its own commands in one table beside their code
// (commands/*Menu.cpp); the main object joins the tables (app/CommandTable.h),
// and the window, tarvic-cli and the tests all find a command there.

#include "base/Outcome.h"

#include <vector>

class CSession;

using CommandHandler = Outcome (*)(CSession& session);

struct CCommand {
    int id;                  // CommandId (each menu's header) for a menu entry, MainControlId for a button
    const char* text;        // as the entry or button shows it, mnemonic included: "&Load Memory Block"
    const char* cliNames;    // the tarvic-cli commands that run it, separated by spaces; "" for none
    CommandHandler handler;
};

using CCommandList = std::vector<CCommand>;
