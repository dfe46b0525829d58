// SPDX-License-Identifier: GPL-3.0-or-later
#include "snapshot/formats/SnapRegisters.h"

#include "link/MonitorProtocol.h"

// Converts between the register block's bytes and separate fields, in both directions.
CSnapRegisters CSnapRegisters::FromSnapBlock(const uint8_t* block)
{
    using B = SnapRegisterBlock;
    CSnapRegisters r;
    // Low byte first: 0x34 and 0x12 give 0x1234.
    r.sp = static_cast<uint16_t>(block[B::kSpLow] | block[B::kSpHigh] << 8);
    r.i = block[B::kI];
    r.reg7FFD = block[B::k7FFD];
    r.flags = block[B::kFlags];
    r.reg24DF = block[B::k24DF];
    r.reg1FFD = block[B::k1FFD];
    r.fastPage54DF = block[B::kFastPage54DF];
    r.fastPage7F = block[B::kFastPage7F];
    r.ddrMsb64DF = block[B::kDdrMsb64DF];
    return r;
}

// Overwrites seven bytes and leaves the rest, so `block` must already hold the snapshot's
// registers; a fresh buffer would keep whatever it had for SP and I.
void CSnapRegisters::ToSnapBlock(uint8_t* block) const
{
    using B = SnapRegisterBlock;
    block[B::k7FFD] = reg7FFD;
    block[B::kFlags] = flags;
    block[B::k24DF] = reg24DF;
    block[B::k1FFD] = reg1FFD;
    block[B::kFastPage54DF] = fastPage54DF;
    block[B::kFastPage7F] = fastPage7F;
    block[B::kDdrMsb64DF] = ddrMsb64DF;
}
