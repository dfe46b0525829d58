// Commands of the card subsystem.

#include "cli/Commands.h"

void AddCardCommands(CCommandTable& table)
{
    table.Add({});
}
