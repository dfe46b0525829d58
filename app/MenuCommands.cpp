// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MenuCommands.h"

#include <initializer_list>

// Looks a command id up in the card entries, then the firmware entries; the first match wins,
// nullptr means neither.
MenuHandler FindMenuHandler(int commandId)
{
    for (const CMenuEntries list : {CardMenuEntries(), FirmwareMenuEntries()})
        for (size_t i = 0; i < list.count; ++i)
            if (list.entries[i].commandId == commandId)
                return list.entries[i].handler;
    return nullptr;
}
