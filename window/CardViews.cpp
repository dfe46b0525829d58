// The SD/MMC menu's dialogs on screen.

#include "window/MainWindow.h"

#include "card/dialogs/BackupDlg.h"
#include "card/dialogs/FatEditDlg.h"
#include "card/dialogs/ImageSeqDlg.h"
#include "card/dialogs/RawCardDlg.h"

bool CMainWindow::Show(CFatEditDlg&) { return false; }
bool CMainWindow::Show(CBackupDlg&) { return false; }
bool CMainWindow::Show(CRawCardDlg&) { return false; }
bool CMainWindow::Show(CImageSeqDlg&) { return false; }
