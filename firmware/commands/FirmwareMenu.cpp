// The ROM, flash, loader and clock entries of the menus and their handlers.

#include "app/CommandIds.h"
#include "app/MenuCommands.h"

CMenuEntries FirmwareMenuEntries()
{
    return {nullptr, 0};
}
