// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the card commands keep between uses: the located store and the dialogs
// with their remembered values.

#include "card/dialogs/BackupDlg.h"
#include "card/dialogs/FatEditDlg.h"
#include "card/dialogs/ImageSeqDlg.h"
#include "card/dialogs/RawCardDlg.h"

#include <cstdint>

struct CCardState {
    // Absolute sector of the store's first sector, -1 when none was found.
    // Every command that works on the store sets it afresh before use.
    int64_t m_cardBase = -1;
    CFatEditDlg fatEditDlg;
    CBackupDlg backupDlg;
    CRawCardDlg rawCardDlg;
    CImageSeqDlg imageSeqDlg;
};
