// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Base of the small dialogs. Each dialog is a plain object with value members
// and the rules of its controls; the front end only shows it and feeds events.
//
// A command hands its dialog to CFrontEnd::RunModal as a CModalDlg. A front
// end without windows answers every dialog in one function; the window shows
// each through its view of the dialog's class, chosen from the list of every
// dialog of the program (app/DialogList.h), and does not build while one of
// them has no view.

#include <string>

class CModalDlg {
public:
    virtual ~CModalDlg() = default;
    virtual int ResourceId() const = 0;
    virtual std::string Caption() const = 0;
};

// The dialog as its class D, or null when it is another: for the front ends
// that answer dialogs from a script or from arguments, where the answer
// expected names the class it fits.
template <class D>
D* As(CModalDlg& dlg)
{
    return dynamic_cast<D*>(&dlg);
}
