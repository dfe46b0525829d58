// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AnsweringFrontEnd.h"

#include "app/AboutDlg.h"
#include "link/dialogs/ComPortDlg.h"
#include "card/dialogs/BackupDlg.h"
#include "card/dialogs/BrowseDlg.h"
#include "card/dialogs/FatEditDlg.h"
#include "card/dialogs/ImageSeqDlg.h"
#include "card/dialogs/RawCardDlg.h"
#include "firmware/dialogs/RomBankDlg.h"
#include "snapshot/dialogs/AddrLenDlg.h"
#include "snapshot/dialogs/SnapRegsDlg.h"

// Each overload passes its dialog to Answer as a CModalDlg reference and returns that answer
// unchanged, so one function decides for all of these classes. Nothing is kept between calls. The
// dialog headers are needed because converting to the base reference requires the complete class;
// a forward declaration would not compile here.
bool CAnsweringFrontEnd::Show(CAboutDlg& dlg) { return Answer(dlg); }
bool CAnsweringFrontEnd::Show(CAddrLenDlg& dlg) { return Answer(dlg); }
bool CAnsweringFrontEnd::Show(CComPortDlg& dlg) { return Answer(dlg); }
bool CAnsweringFrontEnd::Show(CSnapRegsDlg& dlg) { return Answer(dlg); }
bool CAnsweringFrontEnd::Show(CFatEditDlg& dlg) { return Answer(dlg); }
bool CAnsweringFrontEnd::Show(CBackupDlg& dlg) { return Answer(dlg); }
bool CAnsweringFrontEnd::Show(CRawCardDlg& dlg) { return Answer(dlg); }
bool CAnsweringFrontEnd::Show(CImageSeqDlg& dlg) { return Answer(dlg); }
bool CAnsweringFrontEnd::Show(CBrowseDlg& dlg) { return Answer(dlg); }
bool CAnsweringFrontEnd::Show(CRomBankDlg& dlg) { return Answer(dlg); }
