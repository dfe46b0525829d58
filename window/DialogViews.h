// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small dialogs on screen. Each view shows one dialog object of the core,
// feeds it the events of its controls and writes its members back; the rules
// (ranges, checks, what OK accepts) stay in the dialog object.

#include <QDialog>

class CAboutDlg;
class CAddrLenDlg;
class CComPortDlg;
class CFrontEnd;
class CSnapRegsDlg;
class CUpDown;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// "Com Port Selection"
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

// "About Tarvic"
class CAboutView : public QDialog {
    Q_OBJECT
public:
    explicit CAboutView(QWidget* parent);
};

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
    void ReadControls();
    void WriteControls();
    // Every event: read all controls, let the dialog object react, write back.
    void React(void (CSnapRegsDlg::*event)());

    CSnapRegsDlg& m_dlg;
    QLineEdit *m_d5, *m_d4, *m_d3, *m_d2d0;  // 1043..1046
    QLabel* m_text7FFD;                      // 1047
    QCheckBox *m_shadowRead, *m_shadowWrite; // 1031, 1030
    QLineEdit* m_d5d3;                       // 1048
    QLabel* m_clockText;                     // 1050
    QLabel* m_text24DF;                      // 1051
    QCheckBox* m_intEnable;                  // 1052
    QButtonGroup* m_interruptMode;           // 1053..1055
    QCheckBox *m_mode128K, *m_doubleInt, *m_contextOff, *m_nonstLock, *m_ulaPlus;
    QLabel* m_textFlags;                     // 1056
    QCheckBox *m_1ffdD2, *m_1ffdD1, *m_1ffdD0;   // 1087, 1086, 1085
    QLineEdit *m_fastPage54DF, *m_ddrMsb64DF, *m_fastPage7F;   // 1122, 1123, 1124
    QLineEdit* m_slotText;                   // 1077
    QLabel* m_spText;                        // 1057
};
