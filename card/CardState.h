#pragma once
// What the card commands keep between uses: the located store and the dialogs
// with their remembered values.

#include "card/dialogs/BackupDlg.h"
#include "card/dialogs/FatEditDlg.h"
#include "card/dialogs/ImageSeqDlg.h"
#include "card/dialogs/RawCardDlg.h"

struct CCardState {
    CFatEditDlg fatEditDlg;
    CBackupDlg backupDlg;
    CRawCardDlg rawCardDlg;
    CImageSeqDlg imageSeqDlg;
};
