// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The firmware menus' dialog on screen.

#include <QDialog>

class CRomBankDlg;
class QLabel;

// Dialog 135 "ROM_BANK Select": the spinner steps the bank; the three texts
// show its number, its flash address range and what the bank is reserved for.
class CRomBankView : public QDialog {
    Q_OBJECT
public:
    CRomBankView(CRomBankDlg& dlg, QWidget* parent);

private:
    void ShowTexts();

    CRomBankDlg& m_dlg;
    QLabel* m_bank;                          // 1013
    QLabel* m_range;                         // 1079
    QLabel* m_note;                          // 1109
};
