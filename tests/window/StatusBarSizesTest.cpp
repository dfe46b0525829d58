// SPDX-License-Identifier: GPL-3.0-or-later
// The status bar on the screens users have, at the size the window opens and
// maximised: what its fields actually show (their cut texts, not the
// tooltips) keeps the words that matter: the line's state, a card run's time
// left, a backup's count. A text it cannot show whole is whole in the status
// box, and a tooltip on screen follows its text.

#include "WindowBench.h"

#include "window/Widgets.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Room the window manager takes for the title bar and the borders.
const QSize kFrame(8, 36);

CElidedLabel* Field(const CWindowBench& bench, const char* name)
{
    auto* field = bench.window->statusBar()->findChild<CElidedLabel*>(name);
    EXPECT_NE(field, nullptr) << name;
    return field;
}

// Lets the window take its size and lay out, and looks that were put off
// until then run.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

void Place(CWindowBench& bench, QSize screen, bool maximised)
{
    bench.window->FitScreen(screen);
    if (maximised)
        bench.window->resize(screen - kFrame);
    Settle();
}

}  // namespace

TEST(StatusBarSizes, TheWordsThatMatterAreShownOnEveryScreen)
{
    const QSize screens[] = {{1024, 600}, {1280, 800}, {1920, 1080}};
    for (const QSize screen : screens) {
        for (const bool maximised : {false, true}) {
            SCOPED_TRACE(QString("%1 x %2%3").arg(screen.width()).arg(screen.height())
                             .arg(maximised ? ", maximised" : "").toStdString());
            CWindowBench bench(2);           // the longest board name
            bench.Start();
            Place(bench, screen, maximised);
            EXPECT_LE(bench.window->width(), screen.width());
            bench.window->ShowCardSource("Card: the board's card");
            bench.window->Dlg().Link().loggedIn = true;
            bench.Find<QPushButton>(1038)->click();   // "Screen": a command, and the line shown anew
            EXPECT_TRUE(WaitForCommand(*bench.window));
            Settle();
            EXPECT_TRUE(Field(bench, "lineState")->ShownText().startsWith("logged in"))
                << Field(bench, "lineState")->ShownText().toStdString();

            // A backup's result, its log in the start directory.
            bench.window->ShowResult("6 Items saved – log: " + bench.dir.File("mmc-backup/MMCBackup-log.txt"));
            bench.window->CommandEnded("SnapShot Backup / Restore / Verify", Outcome::Done);
            Settle();
            EXPECT_TRUE(Field(bench, "commandState")->ShownText().contains("SnapShot Backup / Restore / Verify: 6 Items saved"))
                << Field(bench, "commandState")->ShownText().toStdString();

            // A card run half-way, with the progress bar and Cancel beside it.
            bench.window->BeginLongCommand("SnapShot Backup");
            bench.window->ShowLongProgress({"slot 4 (5 of 9), sector 17 of 32", 5000, 9000, 12.4});
            Settle();
            EXPECT_TRUE(Field(bench, "longText")->ShownText().contains(" · 12 s left"))
                << Field(bench, "longText")->ShownText().toStdString();
            EXPECT_TRUE(Field(bench, "longText")->ShownText().startsWith("SnapShot Backup"));
            EXPECT_TRUE(Field(bench, "lineState")->ShownText().startsWith("logged in"))
                << Field(bench, "lineState")->ShownText().toStdString();
            EXPECT_TRUE(bench.window->statusBar()->findChild<QPushButton*>("cancel")->isVisible());
            bench.window->EndLongCommand();
        }
    }
}

// The first start's hint is long: where the bar cuts it, the status box has
// it whole; on a large screen the bar shows it whole.
TEST(StatusBarSizes, AHintCutInTheBarIsWholeInTheStatusBox)
{
    const QString hint = "First start: \"Plexo+\" at 19200 baud on COM1 assumed — change them in "
                         "Options > Hardware and Options > Serial Port";
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "large" : "small");
        CWindowBench bench;
        std::filesystem::remove(bench.dir.File("Tarvic.cfg"));
        bench.Start();
        Place(bench, large ? QSize(1920, 1080) : QSize(1024, 600), large);
        CElidedLabel* command = Field(bench, "commandState");
        ASSERT_EQ(command->text(), hint);
        EXPECT_EQ(command->IsCut(), !large) << command->ShownText().toStdString();
        EXPECT_EQ(bench.Find<QLabel>(1035)->text(), large ? "" : hint);
    }
}

// A tooltip that is up when its field's text changes shows the new text.
TEST(StatusBarSizes, ATooltipOnScreenFollowsItsText)
{
    CWindowBench bench;
    bench.Start();
    Settle();
    CElidedLabel* command = Field(bench, "commandState");
    command->setText("RX block: done");
    QToolTip::showText(command->mapToGlobal(QPoint(2, 2)), command->toolTip(), command);
    ASSERT_TRUE(QToolTip::isVisible());
    command->setText("TX block: failed");
    EXPECT_EQ(QToolTip::text(), "TX block: failed");
    EXPECT_EQ(command->toolTip(), "TX block: failed");

    // The board type's tooltip says what the field is, under its text.
    CElidedLabel* board = Field(bench, "boardType");
    EXPECT_EQ(board->toolTip(), "Plexo+\nThe board type (Options > Hardware)");
    QToolTip::hideText();
}
