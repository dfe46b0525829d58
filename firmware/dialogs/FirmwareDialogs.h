// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialogs of the firmware commands, as every front end shows them: each runs the dialog
// modally and is true when it ended with OK.

class CRomBankDlg;

class CFirmwareDialogs {
public:
    virtual ~CFirmwareDialogs() = default;
    virtual bool Show(CRomBankDlg& dlg) = 0;
};
