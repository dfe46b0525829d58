// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The snapshot dialogs on screen. Each view shows one dialog object of the
// core, feeds it the events of its controls and writes its members back; the
// rules (ranges, checks, what OK accepts) stay in the dialog object.

#include "snapshot/dialogs/SnapRegsDlg.h"
#include "window/Bindings.h"

#include <QDialog>

#include <string>

class CAddrLenDlg;
class CFrontEnd;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;

// Dialog 131: an offset and a length in the transfer buffer.
class CAddrLenView : public QDialog {
    Q_OBJECT
public:
    CAddrLenView(CAddrLenDlg& dlg, CFrontEnd& ui, QWidget* parent);
    void accept() override;                  // only when the range fits the buffer

private:
    void ReadFields();
    void ShowFields();

    CAddrLenDlg& m_dlg;
    CFrontEnd& m_ui;
    QLineEdit* m_address;                    // 1019
    QLineEdit* m_length;                     // 1020
};

// Dialog 132 "Edit SnapShot Registers".
class CSnapRegsView : public QDialog {
    Q_OBJECT
public:
    CSnapRegsView(CSnapRegsDlg& dlg, QWidget* parent);
    void accept() override;                  // only when both bit fields have three characters

private:
    // The groups of the dialog, top to bottom, left to right.
    QGroupBox* Build7FFD();
    QGroupBox* Build24DF();
    QGroupBox* BuildFlags();
    QGroupBox* Build1FFD();
    QGroupBox* BuildPaging();
    QHBoxLayout* BuildBottomLine();
    // A field of `digits` bits, bound to its member; the dialog object
    // reacts to its every change at once.
    QLineEdit* BitsField(int id, int digits, std::string CSnapRegsDlg::*bits, void (CSnapRegsDlg::*event)());
    // A flag, bound to its member; a click is an event for the dialog object.
    QCheckBox* Flag(const char* text, int id, bool CSnapRegsDlg::*flag);
    // A field bound to its member, taken as it is typed.
    QLineEdit* Taken(QLineEdit* edit, std::string CSnapRegsDlg::*text);
    void ReadControls();
    void WriteControls();
    // Every event: read all controls, let the dialog object react, write back.
    void React(void (CSnapRegsDlg::*event)());

    CSnapRegsDlg& m_dlg;
    CBindings<CSnapRegsDlg> m_bind;          // every control but the interrupt mode
    QButtonGroup* m_interruptMode;           // 1053..1055
};
