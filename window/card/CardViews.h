// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The SD/MMC dialogs on screen. Each view shows one dialog object of the
// core, feeds it the events of its controls and writes its members back; the
// rules stay in the dialog object. The commands open the objects before
// showing them, so a view starts from the members as they stand.

#include "card/dialogs/FatEditDlg.h"
#include "window/Bindings.h"

#include <QDialog>

class CBackupDlg;
class CFatEditDlg;
class CFrontEnd;
class CImageSeqDlg;
class CRawCardDlg;
class CUpDown;
class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// Dialog 133 "Edit SD/MMC Fat".
class CFatEditView : public QDialog {
    Q_OBJECT
public:
    CFatEditView(CFatEditDlg& dlg, CFrontEnd& ui, QWidget* parent);
    void accept() override;

private:
    QHBoxLayout* BuildHeaderRow();
    QGroupBox* BuildSectorGroup();
    QGridLayout* BuildEntryGrid();
    QPushButton* ActionButton(const char* text, int id, int action);
    static void KeepTypeWidth(QLabel* type, QLabel* globalSlot);
    void ConnectEntry(CUpDown* slotSpin, QLineEdit* name, CUpDown* typeSpin);
    void WriteControls();
    void EndWith(int action);

    CFatEditDlg& m_dlg;
    CFrontEnd& m_ui;
    // The texts and the two fields, 1105, 1129, 1060, 1126, 1066, 1062, 1063,
    // 1131, 1127 and 1128, all written from the dialog object's members; what
    // is typed goes to it as events.
    CBindings<CFatEditDlg> m_bind;
};

// Dialog 134 "SD/MMC Backup and Restore".
class CBackupView : public QDialog {
    Q_OBJECT
public:
    CBackupView(CBackupDlg& dlg, QWidget* parent);

private:
    void ReadEdits();

    CBackupDlg& m_dlg;
    QLineEdit* m_first;                      // 1070
    QLineEdit* m_last;                       // 1071
    QLineEdit* m_next;                       // 1072
    QLabel* m_offset;                        // 1105
    QCheckBox* m_verifyWrites;               // 1074
    QCheckBox* m_changedOnly;                // 1075
};

// Dialog 137 "SD/MMC Raw Data Transfer".
class CRawCardView : public QDialog {
    Q_OBJECT
public:
    CRawCardView(CRawCardDlg& dlg, QWidget* parent);
    void accept() override;

private:
    void ReadControls();
    void ShowSectorNumber();

    CRawCardDlg& m_dlg;
    QLineEdit* m_position;                   // 1104
    QButtonGroup* m_positionUnit;            // 1100, 1101
    QLineEdit* m_length;                     // 1098
    QButtonGroup* m_lengthUnit;              // 1102, 1103
    QLabel* m_sectorNumber;                  // 1130
    QCheckBox* m_verifyWrites;               // 1099
};

// Dialog 136 "Image sequence Transfer".
class CImageSeqView : public QDialog {
    Q_OBJECT
public:
    CImageSeqView(CImageSeqDlg& dlg, QWidget* parent);
    void accept() override;

private:
    CImageSeqDlg& m_dlg;
    QLineEdit* m_firstBlock;                 // 1094
};
