// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the card commands keep between uses: the located store and the dialogs
// with their remembered values.

#include "card/dialogs/BackupDlg.h"
#include "card/dialogs/FatEditDlg.h"
#include "card/dialogs/ImageSeqDlg.h"
#include "card/dialogs/RawCardDlg.h"
#include "card/exchanges/CardAccess.h"

#include <cstdint>
#include <memory>

struct CCardState {
    // Absolute sector of the store's first sector, -1 when none was found.
    // Every command that works on the store sets it afresh before use.
    int64_t m_cardBase = -1;
    CFatEditDlg fatEditDlg;
    CBackupDlg backupDlg;
    CRawCardDlg rawCardDlg;
    CImageSeqDlg imageSeqDlg;

    // The way to the card's sectors: the board unless the user chose an
    // image file or a card reader ("Use Card Reader or Image", --card-image).
    CCardAccess& Access() { return m_file ? *m_file : m_board; }
    bool ThroughBoard() { return Access().ThroughBoard(); }
    CBoardCardAccess m_board;
    std::unique_ptr<CCardAccess> m_file;
};
