// SPDX-License-Identifier: GPL-3.0-or-later
// The buttons of the line, the register panel and the transfer area, with
// the tarvic-cli commands that press them.

#include "link/commands/LinkMenu.h"

#include "link/ControlIds.h"
#include "link/commands/LinkHandlers.h"

namespace {

// Builds the table that ties the buttons of the line, the registers and the transfer area to their
// handlers, with label and command words in the same row. The handlers are called with the session
// alone, but OnPreset also needs to know which area was picked. This template fixes the area at
// compile time, so PresetButton<Preset::Screen> is a plain function that fits the table like
// OnJump does.
template <Preset Area>
Outcome PresetButton(CSession& session)
{
    return OnPreset(session, Area);
}

}  // namespace

const CCommandList& LinkMenu()
{
    using namespace MainControlId;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const CCommandList commands = {
        {kLogIn, "&Log IN", "login logout", LogInOut},
        {kUpdate7FFD, "Update", "update", OnUpdate7FFD},
        {kUpdate1FFD, "Update", "update", OnUpdate1FFD},
        {kUpdate24DF, "Update", "update", OnUpdate24DF},
        {kUpdate34DF, "Update", "update", OnUpdate34DF},
        {kUpdate54DF, "Update", "update", OnUpdate54DF},
        {kRxBlock, "&RX block", "rx", OnRxBlock},
        {kTxBlock, "T&X block", "tx", OnTxBlock},
        {kJump, "&Jump", "jump", OnJump},
        {kKeepAddress, "&Keep address", "", OnKeepAddress},
        {kPresetRomSpace, "Rom Space", "", PresetButton<Preset::RomSpace>},
        {kPreset48K, "&48K", "", PresetButton<Preset::Area48K>},
        {kPresetFirst16K, "First 16K", "", PresetButton<Preset::First16K>},
        {kPresetScreen, "&Screen", "", PresetButton<Preset::Screen>},
        {kPreset0x8000, "0x8000", "", PresetButton<Preset::Area0x8000>},
        {kPreset30000, "30.000", "", PresetButton<Preset::Addr30000>},
        {kPresetUpper16K, "Upper 16K", "", PresetButton<Preset::Upper16K>},
        {kPreset40000, "40.000", "", PresetButton<Preset::Addr40000>},
    };
    return commands;
}
