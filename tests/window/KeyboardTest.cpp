// SPDX-License-Identifier: GPL-3.0-or-later
// Everything reachable without a mouse: the Tab order, the up-down controls
// stepped by the arrow keys, mnemonics that do not clash; and a window that
// keeps its size.

#include "WindowBench.h"

#include "window/Widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// The letter after a lone '&', or 0.
QChar Mnemonic(const QString& text)
{
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return QChar();
}

}  // namespace

TEST(Keyboard, TabReachesEveryControlIncludingTheUpDowns)
{
    CWindowBench bench(2);                   // type 2: every up-down enabled
    bench.Start();
    bench.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(bench.window.get()));

    std::set<QWidget*> wanted;
    for (QWidget* w : bench.window->centralWidget()->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QSlider*>(w) || qobject_cast<CUpDown*>(w);
        if (control && w->isEnabled() && w->isVisible() && w->focusPolicy() != Qt::NoFocus)
            wanted.insert(w);
    }
    ASSERT_GT(wanted.size(), 40u);

    QWidget* first = bench.Find<CUpDown>(1021);
    first->setFocus();
    std::set<QWidget*> reached;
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
    std::map<QChar, QString> taken;
    auto take = [&](const QString& text) {
        const QChar letter = Mnemonic(text);
        if (letter.isNull())
            return;
        EXPECT_FALSE(taken.count(letter)) << text.toStdString() << " and " << taken[letter].toStdString();
        taken[letter] = text;
    };
    for (const QAction* menu : bench.window->menuBar()->actions()) {
        EXPECT_FALSE(Mnemonic(menu->text()).isNull()) << menu->text().toStdString();
        take(menu->text());
    }
    for (const QAbstractButton* button : bench.window->findChildren<QAbstractButton*>())
        take(button->text());
    for (const QLabel* label : bench.window->findChildren<QLabel*>())
        if (label->buddy())
            take(label->text());
    for (const char* main : {"RX block", "TX block", "Log IN", "Jump", "Exit"}) {
        bool found = false;
        for (const auto& [letter, text] : taken)
            found |= QString(text).remove('&') == main;
        EXPECT_TRUE(found) << main;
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
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(high->text(), "181");
    EXPECT_EQ(bench.window->Dlg().m_view.highThreshold, 181);
}

TEST(Keyboard, WindowKeepsItsSize)
{
    CWindowBench bench;
    bench.Start();
    QApplication::processEvents();
    EXPECT_EQ(bench.window->minimumSize(), bench.window->maximumSize());
    const QSize before = bench.window->size();
    bench.window->resize(before + QSize(300, 200));
    QApplication::processEvents();
    EXPECT_EQ(bench.window->size(), before);
}
