// SPDX-License-Identifier: GPL-3.0-or-later
// What the window tells at the end of a command and how it fits the screen:
// a compare that found differences says how many and where the report is,
// no progress or Cancel stays behind a box, and a small screen scrolls the
// controls with the menu and the status bar in sight.

#include "WindowBench.h"

#include "support/ProcessRunner.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSimReadyMs = 10000;
constexpr int kCompareRawCard = 32798;

// tarvic-sim with a card, on COM1 of a temporary start directory, and the
// window started there.
class CCardWindow {
public:
    CCardWindow()
    {
        ready = sim.Start({TARVIC_SIM_PATH, "--dir", dir.Path(), "--hardware", "1", "--card", Card(), "--card-mb",
                           "64", "--format-card", "0"},
                          dir.Path()) &&
                sim.ReadLine(kSimReadyMs).value_or("").rfind("ready COM", 0) == 0;
        WriteFileBytes(dir.File("Tarvic.cfg"), B({1, 0, 0, 0, 1}));
        window = std::make_unique<CMainWindow>();
        window->Start();
        window->show();
    }
    ~CCardWindow()
    {
        window->close();
        window.reset();
        sim.Stop(2000);
    }
    std::string Card() const { return dir.File("card.img"); }
    Bytes CardBytes(off_t at, size_t count) const
    {
        Bytes out(count);
        const int fd = ::open(Card().c_str(), O_RDONLY);
        const ssize_t got = ::pread(fd, out.data(), count, at);
        ::close(fd);
        out.resize(got > 0 ? size_t(got) : 0);
        return out;
    }
    QString CommandState() const { return window->findChild<QLabel*>("commandState")->text(); }
    // Compare Raw Card Data over 2 KB from 1 KB on with `file`; `onBox` sees
    // the window while a box is up.
    void Compare(const std::string& file, std::function<void()> onBox = {})
    {
        modals.dialogs.push_back([](QDialog& d) {
            d.findChild<QLineEdit*>("1104")->setText("1");
            d.findChild<QRadioButton*>("1100")->click();
            d.findChild<QLineEdit*>("1098")->setText("2");
            d.findChild<QRadioButton*>("1102")->click();
            d.accept();
        });
        modals.dialogs.push_back([file](QDialog& d) {
            // Typed as a user would: the dialog's list of a folder it just
            // moved to may not be read yet.
            d.findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(file));
            d.accept();
        });
        if (onBox)
            modals.dialogs.push_back([this, onBox](QDialog& d) {
                boxes.push_back(dynamic_cast<QMessageBox&>(d).text());
                onBox();
                d.accept();
            });
        window->findChild<QAction*>(QString::number(kCompareRawCard))->trigger();
        EXPECT_TRUE(WaitForCommand(*window));
    }

    CTempDir dir;
    CChildProcess sim;
    bool ready = false;
    std::unique_ptr<CMainWindow> window;
    CModalWatcher modals;
    std::vector<QString> boxes;
};

}  // namespace

// The same bytes: "No Mismatch." with no progress or Cancel behind the box.
// Three bytes changed: no box, and the status bar says how many and where the
// report is, which a bare "failed" would not.
TEST(Results, CompareSaysWhatItFoundAndNoProgressStaysBehindTheBox)
{
    CCardWindow bench;
    ASSERT_TRUE(bench.ready);
    const std::string file = bench.dir.File("zx-data/card.bin");
    Bytes bytes = bench.CardBytes(1024, 2048);
    ASSERT_EQ(bytes.size(), 2048u);
    WriteFileBytes(file, bytes);

    bool progressShown = true, cancelShown = true;
    bench.Compare(file, [&] {
        progressShown = bench.window->findChild<QProgressBar*>("longProgress")->isVisible();
        cancelShown = bench.window->findChild<QPushButton*>("cancel")->isVisible();
    });
    EXPECT_EQ(bench.boxes, std::vector<QString>{"No Mismatch."});
    EXPECT_FALSE(progressShown);
    EXPECT_FALSE(cancelShown);
    EXPECT_EQ(bench.window->LastOutcome(), Outcome::Done);
    EXPECT_EQ(bench.CommandState(), "Compare Raw Card Data: no mismatch");

    for (size_t at : {0u, 600u, 2047u})
        bytes[at] ^= 0xFF;
    const std::string changed = bench.dir.File("changed.bin");
    WriteFileBytes(changed, bytes);
    bench.Compare(changed);
    EXPECT_TRUE(bench.modals.messages.empty());
    EXPECT_EQ(bench.window->LastOutcome(), Outcome::Failed);   // as cmp: differences are no success
    // The report lies in the start directory: named from there.
    EXPECT_EQ(bench.CommandState(), "Compare Raw Card Data: 3 mismatches – report: CardCompare.txt");
}

// On a 1024 x 600 screen the window fits, its controls scroll and the status
// bar stays in sight; on a large screen it opens at its designed size, which
// the user may widen.
TEST(Results, TheWindowFitsASmallScreenAndKeepsItsSizeOnALargeOne)
{
    {
        CWindowBench bench;
        bench.Start();
        QApplication::processEvents();
        const QSize designed = bench.window->size();
        bench.window->FitScreen(QSize(1920, 1080));
        bench.window->show();
        QApplication::processEvents();
        EXPECT_EQ(bench.window->size(), designed);
        EXPECT_GT(bench.window->maximumWidth(), 1920);
        EXPECT_EQ(qobject_cast<QScrollArea*>(bench.window->centralWidget()), nullptr);
    }
    CWindowBench bench;
    bench.Start();
    QApplication::processEvents();
    const QSize designed = bench.window->size();
    ASSERT_GT(designed.height(), 600 - 36);  // the designed window is too tall for it
    bench.window->FitScreen(QSize(1024, 600));
    bench.window->show();
    for (int pass = 0; pass < 3; ++pass)     // the scroll bars settle a layout pass later
        QApplication::processEvents();
    const QSize fitted = bench.window->size();
    EXPECT_LE(fitted.height(), 600 - 36);
    EXPECT_LE(fitted.width(), 1024);
    auto* scroll = qobject_cast<QScrollArea*>(bench.window->centralWidget());
    ASSERT_NE(scroll, nullptr);
    QWidget* controls = scroll->widget();
    EXPECT_EQ(controls->objectName(), "controls");
    EXPECT_EQ(controls->size(), controls->sizeHint());   // the controls keep their size
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());   // it scrolls one way only
    QStatusBar* bar = bench.window->statusBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_LE(bar->geometry().bottom(), fitted.height() - 1);
    EXPECT_TRUE(bench.window->menuBar()->isVisible());
    // Everything is still reached: the view's Exit button by scrolling.
    QWidget* exit = scroll->widget()->findChild<QPushButton*>("32778");
    ASSERT_NE(exit, nullptr);
    scroll->ensureWidgetVisible(exit);
    QApplication::processEvents();
    const QRect shown(exit->mapTo(scroll->viewport(), QPoint(0, 0)), exit->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << shown.y() << " " << scroll->viewport()->height();
}

// A snapshot names the file it saved and its size; Load Image names the file
// it loaded, and the status box no longer shows the snapshot's "[OK]" under it.
TEST(Results, SavesAndLoadsNameTheirFiles)
{
    CCardWindow bench;
    ASSERT_TRUE(bench.ready);
    bench.modals.dialogs.push_back([](QDialog& d) {
        d.findChild<QLineEdit*>("fileNameEdit")->setText("jsw");   // in the folder it opens in: zx-data
        d.accept();
    });
    bench.window->findChild<QAction*>("32775")->trigger();      // 48K SnapShot
    EXPECT_TRUE(WaitForCommand(*bench.window));
    EXPECT_EQ(bench.window->LastOutcome(), Outcome::Done) << bench.CommandState().toStdString();
    EXPECT_EQ(bench.CommandState(), "48K SnapShot: saved zx-data/jsw.snap (49,171 bytes)");
    EXPECT_TRUE(bench.window->findChild<QLabel*>("1035")->text().contains("[OK]"));

    const std::string screen = bench.dir.File("zx-data/x.scr");
    WriteFileBytes(screen, Bytes(6912, 0x38));
    bench.modals.dialogs.push_back([&](QDialog& d) {
        d.findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(screen));
        d.accept();
    });
    bench.window->findChild<QAction*>("32793")->trigger();      // Load Image
    EXPECT_TRUE(WaitForCommand(*bench.window));
    EXPECT_EQ(bench.CommandState(), "Load Image: zx-data/x.scr");
    EXPECT_EQ(bench.window->findChild<QLabel*>("1035")->text(), "Load Image: zx-data/x.scr");
    EXPECT_TRUE(bench.modals.messages.empty());
}

// Cancel in the backup dialog needs no answer; Enter, which closes it by its
// hidden OK without a run, still says that nothing ran.
TEST(Results, CancellingTheBackupDialogAsksNothing)
{
    CCardWindow bench;
    ASSERT_TRUE(bench.ready);
    const struct {
        const char* button;
        std::vector<QString> boxes;
    } cases[] = {
        {"2", {}},                           // Cancel
        {"1", {"No operation."}},            // the hidden OK
    };
    // Logged in first, however slowly the board answers on a busy machine:
    // the rows are about the dialog, which comes after the log-in.
    for (int tries = 0; tries < 5 && !bench.window->Dlg().Link().loggedIn; ++tries) {
        bench.window->findChild<QPushButton*>("1004")->click();
        ASSERT_TRUE(WaitForCommand(*bench.window));
    }
    ASSERT_TRUE(bench.window->Dlg().Link().loggedIn);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        bench.modals.messages.clear();
        bench.modals.dialogs.push_back([&](QDialog& d) {
            // Anything else that comes up first (a box of the card's) is named.
            auto* box = qobject_cast<QMessageBox*>(&d);
            ASSERT_EQ(d.objectName(), "134") << d.windowTitle().toStdString() << ": "
                                             << (box ? box->text().toStdString() : std::string());
            d.findChild<QPushButton*>(c.button)->click();
        });
        bench.window->findChild<QAction*>("32784")->trigger();   // SnapShot Backup / Restore / Verify
        EXPECT_TRUE(WaitForCommand(*bench.window));
        EXPECT_EQ(bench.window->LastOutcome(), Outcome::Cancelled);
        EXPECT_EQ(bench.modals.messages, c.boxes);
        EXPECT_EQ(bench.CommandState(), "SnapShot Backup / Restore / Verify: cancelled");
    }
}

// The image sequence takes its pictures from where Load Image last loaded
// one, kept under its own name: other file dialogs leave it where it was.
TEST(Results, TheImageSequenceKeepsItsOwnFolder)
{
    CCardWindow bench;
    ASSERT_TRUE(bench.ready);
    std::filesystem::create_directory(bench.dir.File("pics"));
    const std::string picture = bench.dir.File("pics/a.scr");
    WriteFileBytes(picture, Bytes(6912, 0));
    auto sequenceSource = [&] {
        QString source;
        bench.modals.dialogs.push_back([&](QDialog& d) {
            source = d.findChild<QLabel*>("1095")->text();
            d.reject();
        });
        bench.window->findChild<QAction*>("32795")->trigger();   // Send Image Sequence
        EXPECT_TRUE(WaitForCommand(*bench.window));
        return source;
    };
    bench.modals.dialogs.push_back([&](QDialog& d) {
        d.findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(picture));
        d.accept();
    });
    bench.window->findChild<QAction*>("32793")->trigger();      // Load Image
    EXPECT_TRUE(WaitForCommand(*bench.window));
    const QString pattern = QString::fromStdString(bench.dir.File("pics/*.*"));
    EXPECT_EQ(sequenceSource(), pattern);

    bench.modals.dialogs.push_back([](QDialog& d) { d.reject(); });
    bench.window->findChild<QAction*>("32779")->trigger();      // Save Bitmap, cancelled
    EXPECT_TRUE(WaitForCommand(*bench.window));
    EXPECT_EQ(sequenceSource(), pattern);

    EXPECT_TRUE(bench.modals.messages.empty());
}
