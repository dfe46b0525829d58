// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A front end without windows: every dialog of every subsystem is answered
// through one function.

#include "app/DialogViews.h"
#include "base/FrontEnd.h"

// A front end that answers every dialog through one function: tarvic-cli
// from its arguments, the tests from a script. Each answer checks the
// dialog's class itself.
class CAnsweringFrontEnd : public CFrontEnd, public CDialogViews {
public:
    virtual bool Answer(CModalDlg& dlg) = 0;

    bool Show(CAboutDlg& dlg) override;
    bool Show(CAddrLenDlg& dlg) override;
    bool Show(CComPortDlg& dlg) override;
    bool Show(CSnapRegsDlg& dlg) override;
    bool Show(CFatEditDlg& dlg) override;
    bool Show(CBackupDlg& dlg) override;
    bool Show(CRawCardDlg& dlg) override;
    bool Show(CImageSeqDlg& dlg) override;
    bool Show(CBrowseDlg& dlg) override;
    void ShowBrowsing(CBrowseDlg&) override {}
    bool Show(CRomBankDlg& dlg) override;
};
