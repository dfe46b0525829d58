// The ROM, flash and loader dialogs on screen.

#include "window/MainWindow.h"

#include "firmware/dialogs/RomBankDlg.h"

bool CMainWindow::Show(CRomBankDlg&) { return false; }
