// SPDX-License-Identifier: GPL-3.0-or-later
// The status bar: which port is in use and in what state, how the last
// command ended; and getting a board back after its line hung up.

#include "WindowBench.h"

#include "link/PortNames.h"
#include "support/PtyLine.h"
#include "window/Widgets.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

namespace {

QString LineState(const CWindowBench& bench)
{
    return bench.window->findChild<QLabel*>("lineState")->text();
}

QString CommandState(const CWindowBench& bench)
{
    return bench.window->findChild<QLabel*>("commandState")->text();
}

QString Device(CWindowBench& bench)
{
    return QString::fromStdString(bench.window->Dlg().Link().port.DevicePath());
}

}  // namespace

TEST(StatusBar, OpenPortWithSpeedAndLogIn)
{
    CWindowBench bench(1);
    bench.board.Expect(B("U"), B("*"))
        .ExpectSecret(LoginSequence(), B("*"))
        .Expect(B("S"), B({0x07, 0, 0, 0, 0, '*'}))
        .Expect(B({0x1B}), B("*"));
    bench.Start();
    ASSERT_FALSE(Device(bench).isEmpty());
    EXPECT_EQ(LineState(bench), "logged out · COM1 → " + Device(bench) + " · 115200 baud");
    // The board type has a field of its own beside the port.
    EXPECT_EQ(bench.window->findChild<QLabel*>("boardType")->text(), "ZX-Quendor");

    bench.Press(1004);
    EXPECT_EQ(LineState(bench), "logged in · COM1 → " + Device(bench) + " · 115200 baud");
    EXPECT_EQ(CommandState(bench), "Log IN: done");
    // The same button, now "Log OUT", names what it did.
    bench.Press(1004);
    EXPECT_EQ(CommandState(bench), "Log OUT: done");
    EXPECT_EQ(LineState(bench), "logged out · COM1 → " + Device(bench) + " · 115200 baud");
    EXPECT_EQ(bench.board.Unmet(), "");
}

TEST(StatusBar, MissingDeviceSaysWhereItLooked)
{
    CWindowBench bench;
    WriteFileBytes(bench.dir.File("Tarvic.cfg"), B({31, 0, 0, 0, 0}));
    bench.Start();
    EXPECT_EQ(LineState(bench), "not open · COM31 — no device at /dev/ttyUSB30");
    EXPECT_TRUE(bench.modals.messages.empty());   // at start nothing is reported, as ever
}

// Why the port is not open, in the words of the status bar, for each way
// the open fails that a test can bring about without a board.
TEST(StatusBar, LineStateSaysWhyThePortIsNotOpen)
{
    CTempDir dir;
    WriteFileBytes(dir.File("plain.bin"), B("x"));
    std::filesystem::create_symlink(dir.File("plain.bin"), dir.File("COM4"));
    std::filesystem::create_symlink(dir.File("gone"), dir.File("COM5"));
    const struct {
        int com;
        bool tried;
        std::string expected;
    } cases[] = {
        {6, false, "not open · COM6"},
        {4, true, "not open · COM4 — " + dir.File("COM4") + " is not a serial device"},
        // A link to nothing resolves to no device: the text names where COM5 would be.
        {5, true, "not open · COM5 — no device at /dev/ttyUSB4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.com);
        CSerialPort port;
        if (c.tried) {
            EXPECT_FALSE(OpenComPort(port, c.com, 19200, dir.Path()));
        }
        EXPECT_EQ(LineStateText(port, c.com, 19200, false), c.expected);
    }
}

// The board goes away while nothing runs: the status bar says so at once. A
// command while it is away says the line cannot be opened again; the next
// command after the board is back opens the line again by itself; with no
// board, Reconnect says why it cannot.
TEST(StatusBar, HangUpThenTheNextCommandReconnects)
{
    CWindowBench bench;
    WriteFileBytes(bench.dir.File("Tarvic.cfg"), B({3, 0, 0, 0, 0}));
    auto line = std::make_unique<CPtyLine>(bench.dir.File("COM3"));
    bench.Start();
    EXPECT_EQ(LineState(bench), "logged out · COM3 → " + Device(bench) + " · 19200 baud");

    line->HangUp();
    EXPECT_TRUE(WaitUntil([&] { return bench.window->Dlg().Link().port.LineLost(); }));
    EXPECT_EQ(LineState(bench), "hung up · COM3 → " + Device(bench) +
                                    " — the next command reconnects (Options > Reconnect)");
    EXPECT_TRUE(bench.modals.messages.empty());

    bench.Press(1004);                       // Log IN, the board still away
    ASSERT_EQ(bench.modals.messages.size(), 1u);
    EXPECT_TRUE(bench.modals.messages[0].startsWith(
        "The line to the board on COM3 was lost and cannot be opened again.\n"))
        << bench.modals.messages[0].toStdString();

    line = std::make_unique<CPtyLine>(bench.dir.File("COM3"));   // the board is back
    bench.Press(1038);                       // any command: "Screen"
    EXPECT_TRUE(bench.window->Dlg().Link().port.IsOpen());
    EXPECT_EQ(bench.modals.messages.size(), 1u);   // nothing more to say
    EXPECT_EQ(LineState(bench), "logged out · COM3 → " + Device(bench) + " · 19200 baud");

    line.reset();
    std::filesystem::remove(bench.dir.File("COM3"));
    bench.Press(32814);                      // Options > Reconnect, with no board at all
    ASSERT_EQ(bench.modals.messages.size(), 2u);
    EXPECT_TRUE(bench.modals.messages[1].startsWith("Unable to Open Serial Port.\n"));
    EXPECT_TRUE(LineState(bench).startsWith("not open · COM3 — no device at ")) << LineState(bench).toStdString();
    EXPECT_EQ(CommandState(bench), "Reconnect: failed");
}

// A lost line that cannot be opened again is told once, before the command.
TEST(StatusBar, LostLineThatStaysAwayIsToldBeforeTheCommand)
{
    CWindowBench bench;
    WriteFileBytes(bench.dir.File("Tarvic.cfg"), B({3, 0, 0, 0, 0}));
    auto line = std::make_unique<CPtyLine>(bench.dir.File("COM3"));
    bench.Start();
    line.reset();
    std::filesystem::remove(bench.dir.File("COM3"));
    bench.window->Dlg().Link().port.WaitFor(1, 1000, true);   // the hang-up is noticed
    ASSERT_TRUE(bench.window->Dlg().Link().port.LineLost());
    bench.window->Dlg().Link().loggedIn = true;

    bench.Press(1038);
    ASSERT_EQ(bench.modals.messages.size(), 1u);
    EXPECT_TRUE(bench.modals.messages[0].startsWith(
        "The line to the board on COM3 was lost and cannot be opened again.\n"));
    EXPECT_FALSE(bench.window->Dlg().Link().loggedIn);   // a board that comes back starts logged out
}

// A picture that cannot be read shows no box, but the status bar says why,
// and the view is left as it was.
TEST(StatusBar, PictureNotLoadedSaysWhy)
{
    CWindowBench bench;
    bench.Start();
    const std::string path = bench.dir.File("zx-data/garbage.bmp");
    WriteFileBytes(path, B("this is not a bitmap at all"));
    const QImage before = bench.window->ViewImage();
    bench.modals.dialogs.push_back([&](QDialog& d) {
        // Typed as a user would: selectFile depends on the dialog having read
        // the folder's list, which it does in a thread of its own.
        ASSERT_NE(dynamic_cast<QFileDialog*>(&d), nullptr);
        d.findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(path));
        d.accept();
    });
    bench.Press(32793);
    EXPECT_TRUE(CommandState(bench).contains("garbage.bmp was not loaded: it cannot be read as a BMP picture"))
        << CommandState(bench).toStdString();
    EXPECT_TRUE(bench.modals.messages.empty());
    EXPECT_EQ(bench.window->ViewImage(), before);
}

// The status box shows a failed transfer until a later command succeeds; a
// success that writes no status text of its own then clears the old error.
TEST(StatusBar, OldErrorGoesAfterALaterSuccess)
{
    CWindowBench bench;
    bench.board.Expect(B("R"), B("?"));      // the monitor does not know the command
    bench.Start();
    bench.window->Dlg().Link().loggedIn = true;
    bench.Press(1000);                       // TX block
    EXPECT_EQ(bench.window->LastOutcome(), Outcome::Failed);
    EXPECT_EQ(bench.modals.messages, std::vector<QString>{"Command Not Recognized."});
    EXPECT_TRUE(bench.Find<QLabel>(1035)->text().contains("Unknown Command."));
    EXPECT_EQ(CommandState(bench), "TX block: failed");

    bench.Press(1038);                       // "Screen": done, and writes no status text
    EXPECT_EQ(bench.window->LastOutcome(), Outcome::Done);
    EXPECT_EQ(bench.Find<QLabel>(1035)->text(), "");
    EXPECT_EQ(bench.board.Unmet(), "");
}

// Texts longer than their field are cut with "…" and shown whole as the
// tooltip; the window keeps its size.
TEST(StatusBar, LongTextsAreElidedWithTheWholeTextAsTooltip)
{
    CWindowBench bench;
    bench.Start();
    bench.window->show();
    QApplication::processEvents();
    const QSize before = bench.window->size();
    auto* command = bench.window->findChild<CElidedLabel*>("commandState");
    const QString whole = "Compare Raw Card Data: 3 mismatches – report: /home/someone/with/a/rather/long/path/"
                          "that/goes/on/and/on/zx-data/CardCompare.txt";
    command->setText(whole);
    QApplication::processEvents();
    EXPECT_EQ(command->text(), whole);
    EXPECT_EQ(command->toolTip(), whole);
    EXPECT_TRUE(command->ShownText().contains(QChar(0x2026))) << command->ShownText().toStdString();
    EXPECT_TRUE(command->ShownText().endsWith("CardCompare.txt")) << command->ShownText().toStdString();
    EXPECT_EQ(bench.window->size(), before);
}

// Started without Tarvic.cfg, the status bar says what was assumed and where
// to change it.
TEST(StatusBar, FirstStartNamesTheAssumedTypeAndPort)
{
    CWindowBench bench;
    std::filesystem::remove(bench.dir.File("Tarvic.cfg"));
    bench.Start();
    EXPECT_EQ(CommandState(bench), "First start: \"Plexo+\" at 19200 baud on COM1 assumed — change them in "
                                   "Options > Hardware and Options > Serial Port");
    EXPECT_TRUE(bench.modals.messages.empty());
}
