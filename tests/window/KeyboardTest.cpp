// SPDX-License-Identifier: GPL-3.0-or-later
// Everything reachable without a mouse: the Tab order, the up-down controls
// stepped by the arrow keys, mnemonics that do not clash; and a window that
// keeps its size.

#include "WindowBench.h"

#include "card/dialogs/BackupDlg.h"
#include "card/dialogs/FatEditDlg.h"
#include "card/dialogs/ImageSeqDlg.h"
#include "card/dialogs/RawCardDlg.h"
#include "firmware/dialogs/RomBankDlg.h"
#include "link/dialogs/ComPortDlg.h"
#include "snapshot/dialogs/AddrLenDlg.h"
#include "snapshot/dialogs/SnapRegsDlg.h"
#include "support/ScriptedFrontEnd.h"
#include "window/AboutView.h"
#include "window/Widgets.h"
#include "window/card/CardViews.h"
#include "window/firmware/FirmwareViews.h"
#include "window/link/ComPortView.h"
#include "window/snapshot/SnapshotViews.h"
#include "screen/ViewState.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QMenu>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSlider>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

namespace {

// The letter after a lone '&', or 0.
QChar Mnemonic(const QString& text)
{
    // Stopping one short keeps text[i + 1] in range, so a '&' at the very end counts for nothing.
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        // A doubled '&' is Qt's way to show a plain one; both are passed over, so "A && &B" gives
        // B.
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return QChar();
}

// Texts sharing one mnemonic letter, as "A: &Abc | &Axe"; empty when none do.
std::vector<std::string> Clashes(const std::vector<QString>& texts)
{
    // Texts without a letter drop out here, so callers may pass every text they find.
    std::map<QChar, std::vector<QString>> byLetter;
    for (const QString& text : texts)
        if (const QChar letter = Mnemonic(text); !letter.isNull())
            byLetter[letter].push_back(text);
    std::vector<std::string> clashes;
    // Two identical texts clash as well: "&Open" twice gives "O: &Open | &Open".
    for (const auto& [letter, users] : byLetter)
        if (users.size() > 1)
            clashes.push_back(QString("%1: %2").arg(letter).arg(QStringList(users.begin(), users.end()).join(" | ")).toStdString());
    return clashes;
}

// The texts of one window or dialog that Alt+letter reaches: buttons, group
// boxes and the labels of fields.
std::vector<QString> MnemonicTexts(const QWidget& top)
{
    std::vector<QString> texts;
    // findChildren goes through all levels, so controls inside group boxes are found too.
    for (const QAbstractButton* button : top.findChildren<QAbstractButton*>())
        texts.push_back(button->text());
    for (const QGroupBox* group : top.findChildren<QGroupBox*>())
        texts.push_back(group->title());
    // Only a label with a buddy has a working mnemonic; without one Qt shows the '&' as it stands.
    for (const QLabel* label : top.findChildren<QLabel*>())
        if (label->buddy())
            texts.push_back(label->text());
    return texts;
}

// Each menu's entries, submenus included, each menu on its own.
void CheckMenu(const QMenu& menu)
{
    // The list is local to each call: a submenu's title competes with its parent's entries, its
    // own entries only with one another.
    std::vector<QString> texts;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        texts.push_back(action->text());
        if (const QMenu* sub = action->menu())
            CheckMenu(*sub);
    }
    EXPECT_EQ(Clashes(texts), std::vector<std::string>{}) << menu.title().toStdString();
}

}  // namespace

TEST(Keyboard, TabReachesEveryControlIncludingTheUpDowns)
{
    CWindowBench bench(2);                   // type 2: every up-down enabled
    bench.Start();
    bench.window->activateWindow();
    // Without an active window there is no focus widget, and the Tab keys would go nowhere.
    ASSERT_TRUE(QTest::qWaitForWindowActive(bench.window.get()));

    std::set<QWidget*> wanted;
    for (QWidget* w : bench.window->centralWidget()->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QSlider*>(w) || qobject_cast<CUpDown*>(w);
        // Disabled and hidden controls are left out, as Tab skips them. One that takes focus by
        // click only still counts as wanted, and so would fail.
        if (control && w->isEnabled() && w->isVisible() && w->focusPolicy() != Qt::NoFocus)
            wanted.insert(w);
    }
    // An empty or nearly empty set would let the loop at the end pass without testing anything.
    ASSERT_GT(wanted.size(), 40u);

    // The walk starts here and is complete when Tab comes back to it.
    QWidget* first = bench.Find<CUpDown>(1021);
    first->setFocus();
    std::set<QWidget*> reached;
    // The limit ends the walk if focus gets caught in a loop that leaves out the first control;
    // each widget is recorded before Tab moves on.
    for (int i = 0; i < 200; ++i) {
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        reached.insert(now);
        QTest::keyClick(now, Qt::Key_Tab);
        if (QApplication::focusWidget() == first)
            break;
    }
    for (QWidget* w : wanted) {
        // One radio button of a group stands for the group.
        if (qobject_cast<QAbstractButton*>(w) && w->inherits("QRadioButton") && !reached.count(w))
            continue;
        EXPECT_TRUE(reached.count(w)) << w->objectName().toStdString();
    }
}

TEST(Keyboard, ArrowKeysStepAnUpDownAsItsArrowsDo)
{
    CWindowBench bench;
    bench.Start();
    CUpDown* ramBank = bench.Find<CUpDown>(1021);
    ramBank->setFocus();
    // Two up and one down, a net step of one: 0, 1, 2, 1.
    QTest::keyClick(ramBank, Qt::Key_Up);
    QTest::keyClick(ramBank, Qt::Key_Up);
    QTest::keyClick(ramBank, Qt::Key_Down);
    EXPECT_EQ(bench.Find<QLabel>(1022)->text(), "1");
}

// Two entries with the same letter would make Alt+letter ambiguous.
TEST(Keyboard, MnemonicsAreUniqueAcrossMenuBarAndWindow)
{
    CWindowBench bench;
    bench.Start();
    // One table for the menu bar, the buttons and the labels with a buddy, since they all share
    // the window's Alt+letter keys.
    std::map<QChar, QString> taken;
    auto take = [&](const QString& text) {
        const QChar letter = Mnemonic(text);
        if (letter.isNull())
            return;
        // The message is built only on failure, so taken[letter] adds no empty entry when the
        // letter is free.
        EXPECT_FALSE(taken.count(letter)) << text.toStdString() << " and " << taken[letter].toStdString();
        taken[letter] = text;
    };
    for (const QAction* menu : bench.window->menuBar()->actions()) {
        // On the menu bar a missing letter is itself a failure; buttons may go without.
        EXPECT_FALSE(Mnemonic(menu->text()).isNull()) << menu->text().toStdString();
        take(menu->text());
    }
    for (const QAbstractButton* button : bench.window->findChildren<QAbstractButton*>())
        take(button->text());
    for (const QLabel* label : bench.window->findChildren<QLabel*>())
        if (label->buddy())
            take(label->text());
    // The table holds only texts with a letter, so finding these five there proves that each has
    // one.
    for (const char* main : {"RX block", "TX block", "Log IN", "Jump", "Exit"}) {
        bool found = false;
        for (const auto& [letter, text] : taken)
            found |= QString(text).remove('&') == main;
        EXPECT_TRUE(found) << main;
    }
}

// As entries and dialogs are added, Alt+letter stays unambiguous in every
// menu and in every dialog.
TEST(Keyboard, MnemonicsAreUniqueInEachMenuAndEachDialog)
{
    CWindowBench bench;
    bench.Start();
    // Each entry of the bar must own a menu, as the pointer is dereferenced here.
    for (const QAction* entry : bench.window->menuBar()->actions())
        CheckMenu(*entry->menu());

    // The dialog objects and ui come before the views that are given them, so they are destroyed
    // after them.
    CTempDir dir;
    CScriptedFrontEnd ui;
    CFatEditDlg fat;
    CBackupDlg backup;
    backup.OnInitDialog();
    CRawCardDlg raw;
    raw.OnInitDialog();
    CImageSeqDlg images;
    images.OnInitDialog();
    CComPortDlg port;
    port.m_comPort = 1;
    port.m_startDirectory = dir.Path();
    CAddrLenDlg range;
    range.m_title = "Load Block";
    CSnapRegsDlg regs;
    CRomBankDlg bank;
    bank.m_bankCount = 32;
    std::vector<std::unique_ptr<QDialog>> views;
    views.push_back(std::make_unique<CFatEditView>(fat, ui, nullptr));
    views.push_back(std::make_unique<CBackupView>(backup, nullptr));
    views.push_back(std::make_unique<CRawCardView>(raw, nullptr));
    views.push_back(std::make_unique<CImageSeqView>(images, nullptr));
    views.push_back(std::make_unique<CComPortView>(port, nullptr));
    views.push_back(std::make_unique<CAddrLenView>(range, ui, nullptr));
    views.push_back(std::make_unique<CSnapRegsView>(regs, nullptr));
    views.push_back(std::make_unique<CRomBankView>(bank, nullptr));
    views.push_back(std::make_unique<CAboutView>(nullptr));
    for (const auto& view : views) {
        SCOPED_TRACE(view->windowTitle().toStdString());
        EXPECT_EQ(Clashes(MnemonicTexts(*view)), std::vector<std::string>{});
        // Every button and check box a user can reach has its letter; a
        // hidden one (the Backup dialog's default OK) has none to clash.
        for (const QAbstractButton* button : view->findChildren<QAbstractButton*>()) {
            // The views are never shown, so isVisible() would be false for every button;
            // isHidden() picks out the ones hidden on their own account.
            const bool counted = (button->inherits("QPushButton") || button->inherits("QCheckBox")) &&
                                 !button->isHidden() && !button->text().isEmpty();
            if (counted) {
                EXPECT_FALSE(Mnemonic(button->text()).isNull()) << button->text().toStdString();
            }
        }
    }
}

// The register editor: every field has a label that names it, and the bits'
// labels stand centred over and under their fields.
TEST(Keyboard, TheRegisterEditorLabelsEveryFieldInLine)
{
    CSnapRegsDlg regs;
    CSnapRegsView view(regs, nullptr);
    // Shown and given its events first, so that the layout has placed the widgets before they are
    // measured.
    view.show();
    QApplication::processEvents();
    // A field counts as labelled when some label names it as buddy, which also makes the label's
    // Alt+letter lead to it.
    for (const QLineEdit* field : view.findChildren<QLineEdit*>()) {
        bool labelled = false;
        for (const QLabel* label : view.findChildren<QLabel*>())
            labelled |= label->buddy() == field;
        EXPECT_TRUE(labelled) << field->objectName().toStdString();
    }
    // Mapped to the view's coordinates, so widgets with different parents can be compared.
    auto centre = [&](const QWidget* w) { return w->mapTo(&view, w->rect().center()).x(); };
    // A text not found is recorded as a failure and gives null; the caller skips the measuring and
    // goes on with the next.
    auto labelled = [&](const char* text) -> QLabel* {
        for (QLabel* label : view.findChildren<QLabel*>())
            if (label->text().remove('&') == text)
                return label;
        ADD_FAILURE() << text;
        return nullptr;
    };
    const struct {
        int field;
        const char* over;
        const char* under;
    } columns[] = {{1043, "D5", "Lock"}, {1044, "D4", "Rom A14"}, {1045, "D3", "Screen#"},
                   {1046, "D2 - D0", "Ram_Bank"}, {1048, "D5 - D3", "MSB Rom"}};
    for (const auto& c : columns) {
        SCOPED_TRACE(c.over);
        const QWidget* field = view.findChild<QLineEdit*>(QString::number(c.field));
        ASSERT_NE(field, nullptr);
        for (const char* text : {c.over, c.under}) {
            if (const QLabel* label = labelled(text)) {
                // The centre of an even width falls between two pixels and is rounded, hence one
                // pixel of leeway.
                EXPECT_LE(std::abs(centre(label) - centre(field)), 1) << text;
            }
        }
    }
}

TEST(Keyboard, ThresholdValuesBesideTheBars)
{
    CWindowBench bench;
    bench.Start();
    QLabel* low = bench.window->findChild<QLabel*>("lowThresholdValue");
    QLabel* high = bench.window->findChild<QLabel*>("highThresholdValue");
    EXPECT_EQ(low->text(), "130");
    EXPECT_EQ(high->text(), "180");
    QSlider* bar = bench.Find<QSlider>(1094);
    bar->setFocus();
    // One key press is one step, 180 to 181, and it must reach both the label and the program's
    // state.
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(high->text(), "181");
    EXPECT_EQ(ViewState(bench.window->Dlg()).highThreshold, 181);
}

// The window widens (and maximises); its controls keep their designed size
// and place, and the status bar takes the room. It never gets narrower than
// its controls.
TEST(Keyboard, WindowWidensWithItsControlsInPlace)
{
    CWindowBench bench;
    bench.Start();
    // Lets the first layout finish, so the sizes noted below are final.
    QApplication::processEvents();
    QWidget* controls = bench.window->findChild<QWidget*>("controls");
    ASSERT_NE(controls, nullptr);
    const QSize before = bench.window->size();
    const QRect placed = controls->geometry();
    const QRect view = bench.window->findChild<QWidget*>("view")->geometry();

    // Only the window and its status bar may grow: 300 wider and 200 higher leaves both rectangles
    // as noted.
    bench.window->resize(before + QSize(300, 200));
    QApplication::processEvents();
    EXPECT_EQ(bench.window->size(), before + QSize(300, 200));
    EXPECT_EQ(controls->geometry(), placed);
    EXPECT_EQ(bench.window->findChild<QWidget*>("view")->geometry(), view);
    EXPECT_EQ(bench.window->statusBar()->width(), bench.window->width());

    // Asks for less than the controls need; the window stops at some width not below theirs, so
    // the check is a lower bound.
    bench.window->resize(QSize(200, 200));
    QApplication::processEvents();
    EXPECT_GE(bench.window->width(), placed.width());
    EXPECT_EQ(controls->size(), placed.size());
}
