// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialogs of the snapshot and memory-file commands, as every front end shows them: each runs the dialog
// modally and is true when it ended with OK.

class CAddrLenDlg;
class CSnapRegsDlg;

class CSnapshotDialogs {
public:
    virtual ~CSnapshotDialogs() = default;
    virtual bool Show(CAddrLenDlg& dlg) = 0;
    virtual bool Show(CSnapRegsDlg& dlg) = 0;
};
