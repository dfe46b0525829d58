// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every command of the program in one table: each subsystem's own list, and
// the main object's (Options, Help, Exit). The window builds its menus and
// wires its buttons from here, tarvic-cli runs its commands through here, and
// the tests find each command by its id.

#include "card/commands/CardMenu.h"
#include "firmware/commands/FirmwareMenu.h"
#include "link/Command.h"
#include "screen/commands/ScreenMenu.h"
#include "snapshot/commands/SnapshotMenu.h"

#include <string>
#include <vector>

// The ids of the main object's own entries; each subsystem's are in its menu's
// header, all of them seen here.
namespace CommandId {
// File
constexpr int kExit = 32778;                 // File > "Exit Program" and the "Exit" button
// Options
constexpr int kSerialPort = 32771;
constexpr int kReconnect = 32814;            // opens the same port afresh after the line was lost
// Help
constexpr int kAbout = 16;
}  // namespace CommandId

class CSession;

// Every command, each subsystem's in the order it lists them.
const CCommandList& AllCommands();
// The command with this id, or nullptr.
const CCommand* FindCommand(int id);
// The command that tarvic-cli's `cliName` runs, or nullptr.
const CCommand* FindCliCommand(const std::string& cliName);
// The words of a command's tarvic-cli names.
std::vector<std::string> CliNamesOf(const CCommand& command);
// A menu or button text without its mnemonic marks ("&&" is a plain "&"), as
// the status bar and tarvic-cli's help name a command.
std::string PlainText(const char* text);
// Runs the command with this id on the session; Refused for an id no table has.
Outcome RunCommand(CSession& session, int id);

// The menu bar: each menu's title (with its mnemonic), its object name, and
// its entries by command id, kSeparator between groups. Options > Hardware
// is a submenu of its own (kHardwareMenu in the Options list).
struct CMenuLayout {
    const char* title;                       // "&File"
    const char* name;                        // "File"
    std::vector<int> ids;
};
constexpr int kSeparator = 0;
constexpr int kHardwareMenu = -1;
const std::vector<CMenuLayout>& MenuBar();
