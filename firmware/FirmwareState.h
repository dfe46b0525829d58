// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the ROM, flash, loader and clock commands keep between uses.

#include "app/Outcome.h"
#include "link/Session.h"
#include "firmware/dialogs/RomBankDlg.h"

#include <functional>

// A range of the transfer buffer: where a block starts and its length (or the
// most it may take).
struct CBufferRange {
    int address = 0;
    int length = 0;
};

struct CFirmwareState {
    CRomBankDlg romBankDlg;
    // "bit-program --verify" and "spi-bootrom --verify": after programming,
    // read the range back with 'r' and compare it.
    bool verifyFlash = false;

    // "Load Memory Block", and the range its dialog holds now. The loader
    // commands load their image with the first; "Reload and Boot Same file"
    // reads the last loaded file again into the second. Both belong to the
    // memory file commands: the main object hands them over when it is made.
    std::function<Outcome(CSession&)> loadMemoryBlock;
    std::function<CBufferRange(CSession&)> memoryBlockRange;
};

// What the firmware commands keep, in the session.
inline CFirmwareState& FirmwareState(CSession& session)
{
    return session.State<CFirmwareState>();
}
