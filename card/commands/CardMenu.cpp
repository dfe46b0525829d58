// The SD/MMC menu's entries and their handlers.

#include "app/CommandIds.h"
#include "app/MenuCommands.h"

CMenuEntries CardMenuEntries()
{
    return {nullptr, 0};
}
