// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Com Port Selection" on screen. The view shows the dialog object of the
// core, feeds it the arrows' steps and writes its texts back; which numbers
// are allowed stays in the dialog object.

#include <QDialog>

class CComPortDlg;
class QLabel;

class CComPortView : public QDialog {
    Q_OBJECT
public:
    CComPortView(CComPortDlg& dlg, QWidget* parent);

private:
    void ShowNumber();

    CComPortDlg& m_dlg;
    QLabel* m_number;                        // 1002
    QLabel* m_device;                        // where the number leads on this machine
};
