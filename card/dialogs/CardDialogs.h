// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialogs of the card commands, as every front end shows them: each runs the dialog
// modally and is true when it ended with OK.

class CFatEditDlg;
class CBackupDlg;
class CRawCardDlg;
class CImageSeqDlg;
class CBrowseDlg;

class CCardDialogs {
public:
    virtual ~CCardDialogs() = default;
    virtual bool Show(CFatEditDlg& dlg) = 0;
    virtual bool Show(CBackupDlg& dlg) = 0;
    virtual bool Show(CRawCardDlg& dlg) = 0;
    virtual bool Show(CImageSeqDlg& dlg) = 0;
    // "Browse Snapshots" is shown twice over: modally, until the user picks an
    // action (Show), and, while the command reads the items' screens, without
    // waiting (ShowBrowsing), so that the tiles fill in as they are read. A
    // front end without a window has nothing to show then.
    virtual bool Show(CBrowseDlg& dlg) = 0;
    virtual void ShowBrowsing(CBrowseDlg& dlg) = 0;
};
