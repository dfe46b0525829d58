#pragma once
// What the ROM, flash, loader and clock commands keep between uses.

#include "firmware/dialogs/RomBankDlg.h"

struct CFirmwareState {
    CRomBankDlg romBankDlg;
};
