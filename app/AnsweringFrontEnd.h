// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A front end without windows: every dialog of every subsystem is answered
// through one function.

#include "base/FrontEnd.h"

// A front end that answers every dialog through one function: tarvic-cli
// from its arguments, the tests from a script. Each answer checks the
// dialog's class itself (As<CFooDlg>(dlg), base/ModalDlg.h).
class CAnsweringFrontEnd : public CFrontEnd {
public:
    virtual bool Answer(CModalDlg& dlg) = 0;

    bool RunModal(CModalDlg& dlg) final { return Answer(dlg); }
};
