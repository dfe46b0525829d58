// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The snapshot registers in a slot's FAT entry: the same registers as a
// .snap file's block, at the entry's own places.

#include "card/formats/CardLayout.h"
#include "snapshot/formats/SnapRegisters.h"

CSnapRegisters FatRegisters(FatEntry entry);
// The editable registers only, as for the .snap block: SP and I stay, the
// board keeps them in the item's data.
void PutFatRegisters(const CSnapRegisters& registers, FatEntry entry);
