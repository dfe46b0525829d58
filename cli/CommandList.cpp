// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandList.h"

#include "card/commands/CardMenu.h"

// Builds the command table once, on the first call, by letting each subsystem append its rows, and
// tells by command id which of the tool's names run an entry of the card menu.
const CCliTable& CliCommands()
{
    static const CCliTable table = [] {
        CCliTable t;
        AddLinkArgs(t);
        AddScreenArgs(t);
        AddSnapshotArgs(t);
        AddCardArgs(t);
        AddFirmwareArgs(t);
        return t;
    }();
    return table;
}

// The tarvic-cli commands that run a command of the card's table.
bool IsCardCommand(const std::string& name)
{
    const CCommandEntry* entry = CliCommands().Find(name);
    if (!entry)
        return false;
    for (const CCommand& command : CardMenu())
        if (command.id == entry->command)
            return true;
    return false;
}

std::string CardCommandNames()
{
    std::string names;
    // Rows are walked as they were added, so the names follow the order of the Add calls above.
    for (const CCommandEntry& entry : CliCommands().All())
        if (IsCardCommand(entry.name))
            names += (names.empty() ? "" : ", ") + entry.name;
    return names;
}
