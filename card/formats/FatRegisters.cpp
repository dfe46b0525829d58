// SPDX-License-Identifier: GPL-3.0-or-later
#include "card/formats/FatRegisters.h"

// Copies the snapshot registers between a slot's FAT entry and CSnapRegisters, one fixed offset
// per register.
CSnapRegisters FatRegisters(FatEntry entry)
{
    CSnapRegisters r;
    // SP is stored low byte first: $34 then $12 reads as $1234.
    r.sp = static_cast<uint16_t>(entry[FatEntry::kSp] | entry[FatEntry::kSp + 1] << 8);
    r.i = entry[FatEntry::kI];
    r.reg7FFD = entry[FatEntry::k7FFD];
    r.flags = entry[FatEntry::kFlags];
    r.reg24DF = entry[FatEntry::k24DF];
    r.reg1FFD = entry[FatEntry::k1FFD];
    r.fastPage54DF = entry[FatEntry::k54DF];
    r.fastPage7F = entry[FatEntry::k7F];
    r.ddrMsb64DF = entry[FatEntry::k64DF];
    return r;
}

// The entry is passed by value but only wraps a pointer, so these writes land in the caller's
// bytes.
void PutFatRegisters(const CSnapRegisters& r, FatEntry entry)
{
    entry[FatEntry::k7FFD] = r.reg7FFD;
    entry[FatEntry::kFlags] = r.flags;
    entry[FatEntry::k24DF] = r.reg24DF;
    entry[FatEntry::k1FFD] = r.reg1FFD;
    entry[FatEntry::k54DF] = r.fastPage54DF;
    entry[FatEntry::k7F] = r.fastPage7F;
    entry[FatEntry::k64DF] = r.ddrMsb64DF;
}
