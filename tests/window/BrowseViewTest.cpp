// SPDX-License-Identifier: GPL-3.0-or-later
// SD/MMC > "Browse Snapshots…" on screen: the grid over a card image, each
// tile the very picture the main view shows of the same screen, the filter,
// the buttons the chosen tiles allow, and Save Screen through the window's
// own file dialog.

#include "SimWindow.h"
#include "WindowBench.h"

#include "card/CardState.h"
#include "card/formats/CardLayout.h"
#include "card/commands/CardHandlers.h"
#include "screen/commands/ScreenHandlers.h"
#include "window/card/BrowseView.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {
constexpr int kBrowseSnapshots = 32816;

// Slot 1 a 48K snapshot showing a screen of stripes and blocks, slot 2 free,
// in an image with a store at 0.
Bytes LayImage(const std::string& image)
{
    Bytes screen(6912);
    for (size_t i = 0; i < screen.size(); ++i)
        screen[i] = i < 6144 ? uint8_t(i * 13 + (i >> 5)) : uint8_t(0x38 + (i % 7) + (i % 3) * 0x40);
    std::ofstream out(image, std::ios::binary);
    std::vector<char> bytes(3 << 20, 0);
    bytes[512] = 0x55;
    bytes[513] = char(0xAA);
    bytes[64 + 2] = 2;
    std::copy_n("Manic", 5, bytes.begin() + 64 + 3);
    std::copy(screen.begin(), screen.end(), bytes.begin() + (1 + 4) * 256 * 512);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return screen;
}

CBrowseView& View(QDialog& d)
{
    return dynamic_cast<CBrowseView&>(d);
}

// Runs `step` on the browser once it waits for the user; while it reads,
// the step waits its turn.
std::function<void(QDialog&)> WhenReady(CWindowBench& bench, std::function<void(QDialog&)> step)
{
    return [&bench, step](QDialog& d) {
        if (!View(d).WaitsForUser()) {
            bench.modals.dialogs.push_front(WhenReady(bench, step));
            return;
        }
        step(d);
    };
}

// A step for a dialog of kind T: the browser, still up between the
// command's turns, is passed over until the dialog asked for comes.
template <class T>
std::function<void(QDialog&)> WhenA(CWindowBench& bench, std::function<void(T&)> step)
{
    return [&bench, step](QDialog& d) {
        auto* wanted = qobject_cast<T*>(&d);
        if (!wanted) {
            bench.modals.dialogs.push_front(WhenA<T>(bench, step));
            return;
        }
        step(*wanted);
    };
}

// Runs `step` on the browser once `ready` holds of it; until then the step
// waits its turn.
std::function<void(QDialog&)> Once(CModalWatcher& modals, std::function<bool(QDialog&)> ready,
                                   std::function<void(QDialog&)> step)
{
    return [&modals, ready, step](QDialog& d) {
        if (!ready(d)) {
            modals.dialogs.push_front(Once(modals, ready, step));
            return;
        }
        step(d);
    };
}

QListWidgetItem* Tile(QDialog& d, const QString& title)
{
    auto* grid = d.findChild<QListWidget*>("tiles");
    for (int i = 0; i < grid->count(); ++i)
        if (grid->item(i)->text().startsWith(title))
            return grid->item(i);
    return nullptr;
}
}  // namespace

TEST(BrowseView, TilesOfACardImageAndTheirActions)
{
    CWindowBench bench;
    bench.Start();
    const std::string image = bench.dir.File("card.img");
    const Bytes screen = LayImage(image);
    std::string why;
    ASSERT_TRUE(UseCardFile(bench.window->Dlg(), image, why)) << why;

    // What the main view shows of the same screen memory.
    CCompanionDlg& session = bench.window->Dlg();
    std::copy(screen.begin(), screen.end(), session.Transfer().buffer.begin());
    session.Controls().bufferAddress = "0";
    RenderScreen(session);
    const QImage viewed = bench.window->ViewImage().copy(32, 32, 256, 192).convertToFormat(QImage::Format_RGB888);

    int shown = -1;
    QString state;
    bool backupAllowed = false, uploadAllowed = true;
    bench.modals.dialogs.push_back(WhenReady(bench, [&](QDialog& d) {
        auto* grid = d.findChild<QListWidget*>("tiles");
        shown = grid->count();
        state = d.findChild<QLabel*>("state")->text();
        // The tile is the view's own rendering, pixel for pixel.
        const CBrowseItem item = CardState(session).browseDlg.m_items.At(1);
        EXPECT_TRUE(CBrowseView::TileImage(item).convertToFormat(QImage::Format_RGB888) == viewed)
            << item.Title() << ": " << item.screen.text;
        // The filter leaves the one tile; choosing it enables what it allows.
        auto* filter = d.findChild<QLineEdit*>("filter");
        filter->setText("manic");
        emit filter->textEdited("manic");
        EXPECT_EQ(grid->count(), 1);
        QListWidgetItem* tile = Tile(d, "[0001] Manic");
        ASSERT_NE(tile, nullptr);
        tile->setSelected(true);
        backupAllowed = d.findChild<QPushButton*>(QString("action%1").arg(CBrowseDlg::kBackup))->isEnabled();
        uploadAllowed = d.findChild<QPushButton*>(QString("action%1").arg(CBrowseDlg::kUpload))->isEnabled();
        d.findChild<QPushButton*>(QString("action%1").arg(CBrowseDlg::kSaveScreen))->click();
    }));
    const std::string saved = bench.dir.File("zx-data/manic.scr");
    bench.modals.dialogs.push_back(WhenA<QFileDialog>(bench, [&](QFileDialog& files) {
        EXPECT_EQ(files.windowTitle(), "Save Screen");
        files.selectFile(QString::fromStdString(saved));
        static_cast<QDialog&>(files).accept();
    }));
    QString told;
    bench.modals.dialogs.push_back(WhenA<QMessageBox>(bench, [&](QMessageBox& box) {
        told = box.text();
        box.done(QMessageBox::Ok);
    }));
    bench.modals.dialogs.push_back(WhenReady(bench, [](QDialog& d) { d.findChild<QPushButton*>("close")->click(); }));
    bench.Find<QAction>(kBrowseSnapshots)->trigger();
    EXPECT_TRUE(WaitForCommand(*bench.window));

    EXPECT_EQ(shown, 256);                   // slots 0 to 255, as the browser opens
    EXPECT_EQ(state, "256 of 256 shown");    // the reading is over when the user has his turn
    EXPECT_TRUE(backupAllowed);
    EXPECT_FALSE(uploadAllowed);
    EXPECT_EQ(ReadFileBytes(saved), screen);
    EXPECT_TRUE(told.startsWith("1 screen written to")) << told.toStdString();
    EXPECT_TRUE(bench.modals.messages.empty());
    EXPECT_TRUE(bench.modals.dialogs.empty());
    EXPECT_EQ(bench.window->LastOutcome(), Outcome::Done);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(bench.window->findChild<CBrowseView*>(), nullptr) << "the browser stays up after its command";
}

// The arrows move between tiles and Enter runs the chosen tile's usual
// action: for a slot of the card, Edit FAT opened at that slot.
TEST(BrowseView, ArrowsAndEnterOpenTheSlotInEditFat)
{
    CWindowBench bench;
    bench.Start();
    const std::string image = bench.dir.File("card.img");
    LayImage(image);
    std::string why;
    ASSERT_TRUE(UseCardFile(bench.window->Dlg(), image, why)) << why;

    bench.modals.dialogs.push_back(WhenReady(bench, [](QDialog& d) {
        auto* grid = d.findChild<QListWidget*>("tiles");
        grid->setFocus();
        grid->setCurrentRow(0);
        QTest::keyClick(grid, Qt::Key_Right);
        EXPECT_EQ(grid->currentRow(), 1);
        QTest::keyClick(grid, Qt::Key_Return);
    }));
    QString slotShown;
    // The browser stays up while its command opens the editor: it is passed over.
    std::function<void(QDialog&)> editor = [&](QDialog& d) {
        if (dynamic_cast<CBrowseView*>(&d)) {
            bench.modals.dialogs.push_front(editor);
            return;
        }
        EXPECT_EQ(d.windowTitle(), "Edit SD/MMC Fat");
        if (auto* slot = d.findChild<QLabel*>("1062"))
            slotShown = slot->text();
        d.reject();
    };
    bench.modals.dialogs.push_back(editor);
    bench.modals.dialogs.push_back(WhenReady(bench, [](QDialog& d) { d.findChild<QPushButton*>("close")->click(); }));
    bench.Find<QAction>(kBrowseSnapshots)->trigger();
    EXPECT_TRUE(WaitForCommand(*bench.window));
    EXPECT_EQ(slotShown, "1");
    EXPECT_TRUE(bench.modals.dialogs.empty());
    EXPECT_TRUE(bench.modals.messages.empty()) << bench.modals.messages.front().toStdString();
}

// Through the board the screens come a slot at a time: the tiles in view
// first, so that a user who scrolls down sees those filled in before the
// ones above; Stop ends the reading at the next slot, the tiles not reached
// keeping their placeholder and the line in step for the next command.
TEST(BrowseView, ThroughTheBoardTheTilesInViewComeFirstAndStopEndsTheReading)
{
    constexpr int kSlots = 256;                // as many as the browser first shows
    CSimWindow bench({"--pace", "--card", "card.img", "--card-mb", "40", "--format-card", "0"});
    ASSERT_TRUE(bench.ready);
    {
        const int fd = ::open(bench.dir.File("card.img").c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        Card::Sector sector;
        for (int64_t number = 0; number <= Card::FatSectorOf(kSlots - 1); ++number) {
            ASSERT_EQ(::pread(fd, sector.data(), sector.size(), off_t(number) * Card::kSectorSize), 512);
            for (int n = 0; n < Card::kEntriesPerSector; ++n) {
                FatEntry entry(sector.data() + n * Card::kEntrySize);
                entry.SetType(2);
                entry.SetNameAsTyped("Game" + std::to_string(number * Card::kEntriesPerSector + n));
            }
            ASSERT_EQ(::pwrite(fd, sector.data(), sector.size(), off_t(number) * Card::kSectorSize), 512);
        }
        ::close(fd);
    }
    bench.Press("1004");                      // Log IN
    ASSERT_TRUE(bench.window->Dlg().Link().loggedIn) << Boxes(bench.modals.messages);

    const CBrowseList& items = CardState(bench.window->Dlg()).browseDlg.m_items;
    auto grid = [](QDialog& d) { return d.findChild<QListWidget*>("tiles"); };
    // The tiles laid out and the reading begun: down to the last row.
    bench.modals.dialogs.push_back(Once(
        bench.modals,
        [&](QDialog& d) {
            return !View(d).WaitsForUser() && grid(d)->count() == kSlots && grid(d)->verticalScrollBar()->maximum() > 0;
        },
        [&](QDialog& d) { grid(d)->scrollToBottom(); }));
    // The last tile filled in: Stop.
    bench.modals.dialogs.push_back(Once(
        bench.modals, [&](QDialog&) { return items.At(kSlots - 1).loaded; },
        [](QDialog& d) { d.findChild<QPushButton*>("stop")->click(); }));
    std::vector<bool> loaded;
    QString state;
    bench.modals.dialogs.push_back(Once(
        bench.modals, [](QDialog& d) { return View(d).WaitsForUser(); },
        [&](QDialog& d) {
            for (size_t i = 0; i < items.Size(); ++i)
                loaded.push_back(items.At(i).loaded);
            d.findChild<QPushButton*>("close")->click();
        }));
    bench.Press("32816");                     // Browse Snapshots…
    EXPECT_TRUE(bench.modals.dialogs.empty());
    EXPECT_EQ(bench.window->LastOutcome(), Outcome::Cancelled) << Boxes(bench.modals.messages);

    ASSERT_EQ(loaded.size(), size_t(kSlots));
    EXPECT_TRUE(loaded.back());
    EXPECT_FALSE(loaded[kSlots / 2]) << "a tile out of view was read before the last one";
    EXPECT_LT(std::count(loaded.begin(), loaded.end(), true), kSlots);
    EXPECT_TRUE(bench.Status().contains("Stopped before")) << bench.Status().toStdString();
    EXPECT_TRUE(std::filesystem::exists(bench.dir.File("mmc-backup/screens/slot-0255.screen")));
    bench.ExpectBoardAnswers();
}
