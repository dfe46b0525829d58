// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialogs of the line, as every front end shows them: each runs the dialog
// modally and is true when it ended with OK.

class CComPortDlg;

class CLinkDialogs {
public:
    virtual ~CLinkDialogs() = default;
    virtual bool Show(CComPortDlg& dlg) = 0;
};
