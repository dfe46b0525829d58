// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the register panel shows for a register value, shared by the panel and
// the dialogs that show the same registers.

#include "link/MainControls.h"

#include <cstdint>

struct RegisterState;

// The "Z80 Clock" text of a clock setting (bits 2..0 of $24DF).
const char* ClockText(int index);

// The five register groups of the panel, and the check boxes and radio
// buttons that a value of the group's register sets.
enum class PanelGroup { Reg7FFD, Reg1FFD, Reg24DF, Reg34DF, Reg54DF };
void SetGroupBoxes(CMainControls& controls, PanelGroup group, uint8_t value);
// The up-downs a value of the group's register sets: the RAM bank ($7FFD),
// the clock and the ROM bank's upper bits ($24DF), the fast-page bank ($54DF).
void TakeGroupUpDowns(RegisterState& registers, PanelGroup group, uint8_t value);
