// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Base of the small dialogs. Each dialog is a plain object with value members
// and the rules of its controls; the front end only shows it and feeds events.
//
// Each subsystem names its dialogs in an interface of its own (its
// dialogs/*Dialogs.h), and every front end implements all of them
// (app/DialogViews.h joins them): adding a dialog adds a pure virtual there,
// so a front end that cannot show it does not compile.

#include <string>

// What a front end is to a dialog: the thing it asks to show it.
class CDialogHost {
public:
    virtual ~CDialogHost() = default;
};

class CModalDlg {
public:
    virtual ~CModalDlg() = default;
    virtual int ResourceId() const = 0;
    virtual std::string Caption() const = 0;
    // Hands the dialog to the host's view of its own class; true when it ended with OK.
    virtual bool ShowIn(CDialogHost& host) = 0;
};

// The base every dialog class derives from:
// `class CFooDlg : public CDialog<CFooDlg, CBarDialogs>`, where CBarDialogs
// is its subsystem's interface with a `bool Show(CFooDlg&)`.
template <class Self, class Views>
class CDialog : public CModalDlg {
public:
    bool ShowIn(CDialogHost& host) override
    {
        Views* views = dynamic_cast<Views*>(&host);
        return views && views->Show(static_cast<Self&>(*this));
    }
};
