// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main object's own dialog, as every front end shows it.

class CAboutDlg;

class CAppDialogs {
public:
    virtual ~CAppDialogs() = default;
    virtual bool Show(CAboutDlg& dlg) = 0;
};
