// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every command tarvic-cli knows: the table each subsystem's arguments file
// adds its rows to, put together once.

#include "cli/Commands.h"

#include <string>

// One per subsystem file (cli/<Subsystem>Args.cpp).
void AddLinkArgs(CCliTable& table);
void AddScreenArgs(CCliTable& table);
void AddSnapshotArgs(CCliTable& table);
void AddCardArgs(CCliTable& table);
void AddFirmwareArgs(CCliTable& table);

// Every command the tool knows.
const CCliTable& CliCommands();

// The card's commands: with those that need no board, the only ones a run
// with --card-image may hold.
bool IsCardCommand(const std::string& name);
// Their names, in the tool's order: "fat, fat-set, backup, ...".
std::string CardCommandNames();
