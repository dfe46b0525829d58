// Commands of the firmware subsystem.

#include "cli/Commands.h"

void AddFirmwareCommands(CCommandTable& table)
{
    table.Add({});
}
