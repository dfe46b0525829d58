// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Base of the small dialogs. Each dialog is a plain object with value members
// and the rules of its controls; the front end only shows it and feeds events.
//
// A front end shows dialogs through CDialogHost, which names every dialog of
// the program: adding a dialog adds a pure virtual here, so a front end that
// cannot show it does not compile (instead of cancelling it at run time).

#include <string>

class CAboutDlg;
class CAddrLenDlg;
class CBackupDlg;
class CComPortDlg;
class CFatEditDlg;
class CImageSeqDlg;
class CRawCardDlg;
class CRomBankDlg;
class CSnapRegsDlg;

class CDialogHost {
public:
    virtual ~CDialogHost() = default;
    // Each runs the dialog modally; true when it ended with OK.
    virtual bool Show(CAboutDlg& dlg) = 0;
    virtual bool Show(CAddrLenDlg& dlg) = 0;
    virtual bool Show(CComPortDlg& dlg) = 0;
    virtual bool Show(CSnapRegsDlg& dlg) = 0;
    virtual bool Show(CFatEditDlg& dlg) = 0;
    virtual bool Show(CBackupDlg& dlg) = 0;
    virtual bool Show(CRawCardDlg& dlg) = 0;
    virtual bool Show(CImageSeqDlg& dlg) = 0;
    virtual bool Show(CRomBankDlg& dlg) = 0;
};

class CModalDlg {
public:
    virtual ~CModalDlg() = default;
    virtual int ResourceId() const = 0;
    virtual std::string Caption() const = 0;
    // Hands the dialog to the host's overload for its own class.
    virtual bool ShowIn(CDialogHost& host) = 0;
};

// The base every dialog class derives from: `class CFooDlg : public CDialog<CFooDlg>`.
template <class Self>
class CDialog : public CModalDlg {
public:
    bool ShowIn(CDialogHost& host) override { return host.Show(static_cast<Self&>(*this)); }
};
