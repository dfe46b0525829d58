// SPDX-License-Identifier: GPL-3.0-or-later
// The SD/MMC dialogs on screen: widget events reach the dialog objects, and
// what the objects decide shows in the widgets.

#include "ViewControls.h"
#include "card/dialogs/BackupDlg.h"
#include "card/dialogs/FatEditDlg.h"
#include "card/dialogs/ImageSeqDlg.h"
#include "card/dialogs/RawCardDlg.h"
#include "support/ScriptedFrontEnd.h"
#include "window/card/CardViews.h"
#include "window/Widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QSet>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

// Each test fills a dialog object, calls OnInitDialog and then builds the view over it, so the
// widgets start from the object's state. Widgets are found by numeric id and driven as a user
// would, and the checks read both the widget text and the object's fields. Pressing a closing
// button sets the action and the result without an event loop, so no test calls exec. The dialog
// object is declared before its view because the view works on it until the end of the scope.
TEST(FatEditView, ShowsTheSectorAndFeedsItsControlsToTheDialog)
{
    CScriptedFrontEnd ui;
    CFatEditDlg dlg;
    dlg.m_offsetMb = 256;
    // The signature is stored low byte first: 0x55 then 0xAA reads as 0xAA55, which is 43605.
    dlg.m_sector[0] = 0x55;
    dlg.m_sector[1] = 0xAA;
    // Counted from 0 here but from 1 on screen, so the view shows "2". A sector holds eight slots,
    // so its first entry is slot 1 * 8 + 0 = 8.
    dlg.m_fatSector = 1;
    dlg.Entry().SetNameAsTyped("Manic");
    dlg.Entry().SetType(200);
    dlg.OnInitDialog();
    CFatEditView view(dlg, ui, nullptr);
    EXPECT_EQ(view.windowTitle(), "Edit SD/MMC Fat");
    EXPECT_EQ(Text(view, 1105), "Card Global Offset: 256MB.");
    EXPECT_EQ(Text(view, 1060), "43605");
    EXPECT_EQ(Text(view, 1126), "Signature ($AA55 = 43605)");
    EXPECT_EQ(Text(view, 1066), "2");
    EXPECT_EQ(Text(view, 1062), "8");
    EXPECT_EQ(Text(view, 1063), "Manic");
    EXPECT_EQ(Text(view, 1131), "[200] - Unknown");
    EXPECT_TRUE(Find<QPushButton>(view, 1076)->isHidden());   // "Special Task"

    Arrow(view, 1132, false);
    EXPECT_EQ(Text(view, 1131), "[199] - Unknown");
    // Forty characters go in and 32 stay, both in the widget and in the entry's raw name.
    Type(view, 1063, std::string(40, 'x').c_str());
    EXPECT_EQ(Text(view, 1063), QString(32, 'x'));
    EXPECT_EQ(dlg.Entry().RawName(), std::string(32, 'x'));

    Arrow(view, 1065, true);                 // sector 2: a reminder on the next slot move
    EXPECT_EQ(Text(view, 1066), "3");
    EXPECT_TRUE(ui.Messages().empty());
    // The sector number moved to index 2 while the entry index stayed 0, so one step up gives 2 *
    // 8 + 1 = 17. The reminder comes with this move, not with the change of sector.
    Arrow(view, 1061, true);
    EXPECT_EQ(Text(view, 1062), "17");
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{CFatEditDlg::kLoadSectorReminder});

    Find<QPushButton>(view, 1067)->click();  // "Load Sector" ends the dialog
    EXPECT_EQ(view.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_action, CFatEditDlg::kLoadSector);
    EXPECT_EQ(dlg.m_sectorChanged, 0);
}

// The Type arrows stay put as the text beside them changes, so that a second
// click lands on them too.
TEST(FatEditView, TypeArrowsStayPutAsTheTypeChanges)
{
    CScriptedFrontEnd ui;
    CFatEditDlg dlg;
    dlg.m_sector[0] = 0x55;
    dlg.m_sector[1] = 0xAA;
    dlg.Entry().SetType(0);
    dlg.OnInitDialog();
    CFatEditView view(dlg, ui, nullptr);
    view.show();
    // The layout must have settled before the position is taken, or the first comparison would
    // measure the initial layout instead of a shift.
    QApplication::processEvents();
    CUpDown* arrows = Find<CUpDown>(view, 1132);
    // Measured relative to the view, so a move of the whole window does not count.
    const QPoint at = arrows->mapTo(&view, QPoint(0, 0));
    QSet<QString> texts;
    for (int i = 0; i < 9; ++i) {
        Arrow(view, 1132, true);
        QApplication::processEvents();
        texts.insert(Text(view, 1131));
        EXPECT_EQ(arrows->mapTo(&view, QPoint(0, 0)), at) << Text(view, 1131).toStdString();
    }
    // Guards the loop above: with a text that never changed, the arrows would stay put trivially.
    EXPECT_GE(texts.size(), 5);              // the text did change
}

// Opens with first and last at 0 and 1 while the next slot keeps its preset text. The typed texts
// turn into numbers once a button ends the dialog.
TEST(BackupView, OffsetArrowsAndTheThreeButtons)
{
    CBackupDlg dlg;
    dlg.m_nextText = "12";
    dlg.m_offsetMb = 3840;
    dlg.OnInitDialog();
    CBackupView view(dlg, nullptr);
    EXPECT_EQ(Text(view, 1070), "0");
    EXPECT_EQ(Text(view, 1071), "1");
    EXPECT_EQ(Text(view, 1072), "12");
    // 3840 is the highest offset, so a step up leaves it alone; a step down takes off 256 and
    // gives 3584.
    Arrow(view, 1106, true);                 // already at the top
    EXPECT_EQ(Text(view, 1105), "3840");
    Arrow(view, 1106, false);
    EXPECT_EQ(Text(view, 1105), "3584");
    Type(view, 1070, "4");
    Type(view, 1071, "9");
    Find<QPushButton>(view, 1073)->click();
    EXPECT_EQ(view.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_action, CBackupDlg::kVerify);
    EXPECT_EQ(dlg.m_first, 4);
    EXPECT_EQ(dlg.m_last, 9);
    EXPECT_EQ(dlg.m_next, 12);
    EXPECT_EQ(dlg.m_offsetMb, 3584);
}

// The sector number is recomputed on each edit of the position and on each change of its unit,
// before any button is pressed.
TEST(RawCardView, SectorNumberFollowsThePosition)
{
    CRawCardDlg dlg;
    dlg.OnInitDialog();
    CRawCardView view(dlg, nullptr);
    EXPECT_EQ(Text(view, 1104), "0");
    EXPECT_EQ(Text(view, 1098), "1");
    EXPECT_TRUE(Find<QRadioButton>(view, 1100)->isChecked());
    EXPECT_EQ(Text(view, 1130), "0");
    Type(view, 1104, "3");
    // In the unit chosen at first, one step is two sectors of 512 bytes, so 3 gives 6. In
    // megabytes it is 2048 sectors, so 3 gives 6144.
    EXPECT_EQ(Text(view, 1130), "6");
    Find<QRadioButton>(view, 1101)->click();
    EXPECT_EQ(Text(view, 1130), "6144");
    Type(view, 1098, "2");
    // The length has a unit of its own, apart from the position's: 2 MB are 2 * 2048 = 4096
    // sectors.
    Find<QRadioButton>(view, 1103)->click();
    Find<QPushButton>(view, 1)->click();
    EXPECT_EQ(dlg.m_positionText, "3");
    EXPECT_EQ(dlg.m_positionUnit, CRawCardDlg::kMb);
    EXPECT_EQ(dlg.LengthSectors(), 4096);
}

TEST(ImageSeqView, SendCurrentClosesAsOk)
{
    CImageSeqDlg dlg;
    dlg.m_firstBlockText = "40";
    dlg.m_sourcePattern = "/pics/*.*";
    dlg.OnInitDialog();
    CImageSeqView view(dlg, nullptr);
    EXPECT_EQ(Text(view, 1095), "/pics/*.*");
    // Replaces the preset "40", so the check at the end shows that the object took the widget's
    // text and did not keep its own.
    Type(view, 1094, "41");
    Find<QPushButton>(view, 1096)->click();
    EXPECT_EQ(view.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_sendCurrent, 1);
    EXPECT_EQ(dlg.m_firstBlockText, "41");
}

// Enter on a focused button of Edit FAT is that button: only OK (or Enter
// elsewhere) ends the editor with the sector written.
TEST(FatEditView, EnterOnAFocusedButtonPressesThatButton)
{
    const std::pair<int, uint8_t> buttons[] = {{1064, CFatEditDlg::kEditEntry},
                                               {1067, CFatEditDlg::kLoadSector},
                                               {1133, CFatEditDlg::kRawRead},
                                               {1134, CFatEditDlg::kRawWrite}};
    // Each button ends the dialog, so every round starts with a fresh object and view, and no
    // action can be left over from the round before.
    for (const auto& [id, action] : buttons) {
        SCOPED_TRACE(id);
        CScriptedFrontEnd ui;
        CFatEditDlg dlg;
        dlg.OnInitDialog();
        CFatEditView view(dlg, ui, nullptr);
        // The view is shown because a widget in a hidden window cannot hold the keyboard focus.
        view.show();
        QPushButton* button = Find<QPushButton>(view, id);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_EQ(view.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.m_action, action);
    }
    CScriptedFrontEnd ui;
    CFatEditDlg dlg;
    dlg.OnInitDialog();
    CFatEditView view(dlg, ui, nullptr);
    view.show();
    QLineEdit* name = Find<QLineEdit>(view, 1063);
    name->setFocus();
    // The same key in a line edit has no focused button to press, so it falls to OK.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(view.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_action, CFatEditDlg::kOk);
}

TEST(CardViews, TheReadBackCheckBoxes)
{
    CBackupDlg backup;
    backup.OnInitDialog();
    CBackupView backupView(backup, nullptr);
    QCheckBox* check = Find<QCheckBox>(backupView, 1074);
    EXPECT_FALSE(check->isChecked());
    check->click();
    // Ends the dialog once, yet the view object lives on, so its other check box and Backup can
    // still be clicked below.
    Find<QPushButton>(backupView, 1069)->click();   // Restore
    EXPECT_EQ(backup.m_action, CBackupDlg::kRestore);
    EXPECT_EQ(backup.m_verifyWrites, 1);
    // "Only slots that changed": kept between uses, read with the Backup button.
    check = Find<QCheckBox>(backupView, 1075);
    EXPECT_FALSE(check->isChecked());
    check->click();
    Find<QPushButton>(backupView, 1068)->click();   // Backup
    EXPECT_EQ(backup.m_action, CBackupDlg::kBackup);
    EXPECT_EQ(backup.m_changedOnly, 1);
    // Built over the same object without another OnInitDialog, so the tick can only come from the
    // stored m_changedOnly.
    CBackupView again(backup, nullptr);
    EXPECT_TRUE(Find<QCheckBox>(again, 1075)->isChecked());

    CRawCardDlg raw;
    // Set before OnInitDialog to show that the initialisation leaves the kept choice alone.
    raw.m_verifyWrites = 1;                  // kept from the last use
    raw.OnInitDialog();
    CRawCardView rawView(raw, nullptr);
    check = Find<QCheckBox>(rawView, 1099);
    EXPECT_TRUE(check->isChecked());
    // The box starts ticked, so this click clears it, and the button below carries the 0 back into
    // the object.
    check->click();
    Find<QPushButton>(rawView, 1)->click();
    EXPECT_EQ(raw.m_verifyWrites, 0);
}
