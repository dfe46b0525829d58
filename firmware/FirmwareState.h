// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the ROM, flash, loader and clock commands keep between uses.

#include "base/Outcome.h"
#include "link/Session.h"
#include "firmware/dialogs/RomBankDlg.h"

struct CFirmwareState {
    CRomBankDlg romBankDlg;
    // "bit-program --verify" and "spi-bootrom --verify": after programming,
    // read the range back with 'r' and compare it.
    bool verifyFlash = false;
};

// What the firmware commands keep, in the session.
inline CFirmwareState& FirmwareState(CSession& session)
{
    return session.State<CFirmwareState>();
}
