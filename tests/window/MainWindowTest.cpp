// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: its controls and menus, and that its events reach the
// handlers with the values the user set.

#include "WindowBench.h"

#include "app/CommandTable.h"
#include "link/ControlIds.h"
#include "window/Widgets.h"
#include "firmware/FirmwareState.h"
#include "screen/ViewState.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

enum class Kind { Button, Check, Radio, Edit, Text, UpDown, TrackBar };

struct ControlCase {
    int id;
    Kind kind;
    const char* text;                        // the button's or box's own text
};

const ControlCase kControls[] = {
    {1005, Kind::Text, ""}, {1021, Kind::UpDown, ""}, {1022, Kind::Text, ""},
    {1023, Kind::Radio, "Screen 0"}, {1024, Kind::Radio, "Screen 1"},
    {1088, Kind::Check, "ROM A14"}, {1092, Kind::Check, "Lock"}, {1025, Kind::Button, "Update"},
    {1050, Kind::Text, ""}, {1085, Kind::Check, "D0 (Special Mode)"}, {1086, Kind::Check, "D1"},
    {1087, Kind::Check, "D2 (ROM A15)"}, {1084, Kind::Button, "Update"},
    {1006, Kind::Text, ""}, {1028, Kind::UpDown, ""}, {1029, Kind::Text, ""}, {1026, Kind::UpDown, ""},
    {1027, Kind::Text, ""}, {1030, Kind::Check, "Shdw WR"}, {1031, Kind::Check, "Shdw RD"},
    {1032, Kind::Button, "Update"},
    {1045, Kind::Text, ""}, {1072, Kind::Check, "128K Mode"}, {1071, Kind::Check, "INT *2"},
    {1080, Kind::Check, "Flash WR Enable"}, {1081, Kind::Check, "Context Disable"},
    {1082, Kind::Check, "Non-standard regs LOCK"}, {1110, Kind::Check, "Fastpage on $C000"},
    {1046, Kind::Button, "Update"},
    {1055, Kind::Text, ""}, {1111, Kind::Check, "FastPage"}, {1116, Kind::Check, "WR"},
    {1112, Kind::Radio, "Ram"}, {1113, Kind::Radio, "Rom"}, {1114, Kind::UpDown, ""}, {1115, Kind::Text, ""},
    {1117, Kind::Text, ""}, {1118, Kind::UpDown, ""}, {1119, Kind::Text, ""}, {1048, Kind::Button, "Update"},
    {1040, Kind::Button, "Rom Space"}, {1039, Kind::Button, "First 16K"}, {1041, Kind::Button, "48K"},
    {1043, Kind::Button, "30.000"}, {1038, Kind::Button, "Screen"}, {1044, Kind::Button, "0x8000"},
    {1042, Kind::Button, "Upper 16K"}, {1047, Kind::Button, "40.000"}, {1009, Kind::Text, ""},
    {1019, Kind::Edit, ""}, {1020, Kind::Edit, ""}, {1033, Kind::Edit, ""}, {1035, Kind::Text, ""},
    {1003, Kind::Button, "RX block"}, {1000, Kind::Button, "TX block"}, {1034, Kind::Check, "Keep address"},
    {1004, Kind::Button, "Log IN"}, {1037, Kind::Edit, ""}, {1036, Kind::Button, "Jump"},
    {1093, Kind::TrackBar, ""}, {1094, Kind::TrackBar, ""}, {32778, Kind::Button, "Exit"},
};

const char* const kGroupTitles[] = {
    "$7FFD Settings", "$1FFD Settings", "$24DF Settings", "$34DF Settings",
    "$54DF / $64DF Settings", "RX - TX Memory Banks",
};

const char* const kFixedTexts[] = {
    "Ram_Bank", "Z80 Clock", "MSB Rom_Bank", "Bank", "DDRmsb", "$54DF =", "$64DF =",
    "0x0000 - 0x3FFF Bootrom", "0x4000 - 0x7FFF r/w  Ram_Bank 5", "0x8000 - 0xBFFF r/w  Ram_Bank 2",
    "0xC000 - 0xFFFF r/w", "zx Address", "Length", "Buffer Address", "Threshold",
};

// A text as shown, without the mnemonic marks ("&&" shows one '&').
QString Plain(QString text)
{
    text.replace("&&", QString(QChar(1)));
    text.remove('&');
    text.replace(QChar(1), "&&");
    return text;
}

// One line per entry: its text and id, ", off" when disabled; "---" for a separator.
std::vector<std::string> Describe(const QMenu* menu)
{
    std::vector<std::string> lines;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            lines.push_back("---");
            continue;
        }
        std::string line = Plain(action->text()).toStdString();
        if (action->menu()) {
            lines.push_back(line + " >");
            continue;
        }
        line += " [" + action->objectName().toStdString() + (action->isEnabled() ? "]" : ", off]");
        lines.push_back(line);
    }
    return lines;
}

const QMenu* TopMenu(const CMainWindow& window, const char* title)
{
    for (const QAction* action : window.menuBar()->actions())
        if (action->menu() && Plain(action->text()) == title)
            return action->menu();
    return nullptr;
}

void SetText(QLineEdit* edit, const char* text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);            // typed, so the field's change event runs
}

}  // namespace

TEST(MainWindow, EveryControlWithItsIdAndText)
{
    CWindowBench bench;
    bench.Start();
    for (const ControlCase& c : kControls) {
        SCOPED_TRACE(c.id);
        const QString name = QString::number(c.id);
        // The menu's Exit entry shares its id with the button: look among widgets only.
        QObject* found = bench.window->findChild<QWidget*>(name);
        ASSERT_NE(found, nullptr);
        switch (c.kind) {
        case Kind::Button:
        case Kind::Check:
        case Kind::Radio: {
            auto* button = qobject_cast<QAbstractButton*>(found);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(Plain(button->text()).toStdString(), c.text);
            EXPECT_EQ(qobject_cast<QPushButton*>(found) != nullptr, c.kind == Kind::Button);
            EXPECT_EQ(qobject_cast<QCheckBox*>(found) != nullptr, c.kind == Kind::Check);
            EXPECT_EQ(qobject_cast<QRadioButton*>(found) != nullptr, c.kind == Kind::Radio);
            break;
        }
        case Kind::Edit: EXPECT_NE(qobject_cast<QLineEdit*>(found), nullptr); break;
        case Kind::Text: EXPECT_NE(qobject_cast<QLabel*>(found), nullptr); break;
        case Kind::UpDown: EXPECT_NE(qobject_cast<CUpDown*>(found), nullptr); break;
        case Kind::TrackBar: {
            auto* bar = qobject_cast<QSlider*>(found);
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->minimum(), 0);
            EXPECT_EQ(bar->maximum(), 255);
            EXPECT_EQ(bar->orientation(), Qt::Horizontal);
            break;
        }
        }
    }

    QStringList titles;
    for (const QGroupBox* group : bench.window->findChildren<QGroupBox*>())
        titles << group->title();
    for (const char* title : kGroupTitles)
        EXPECT_TRUE(titles.contains(title)) << title;
    EXPECT_EQ(bench.Find<QGroupBox>(1074)->title(), "$24DF Settings");
    EXPECT_EQ(bench.Find<QGroupBox>(1075)->title(), "$34DF Settings");

    QStringList texts;
    for (const QLabel* label : bench.window->findChildren<QLabel*>())
        texts << Plain(label->text());
    for (const char* text : kFixedTexts)
        EXPECT_TRUE(texts.contains(text)) << text;
}

// Every command of the table reaches the window: a menu entry or a button
// named by its id, with the table's text. Keep address (a check box) and the
// threshold bars are no buttons; they are found by their ids too.
TEST(MainWindow, EveryCommandOfTheTableReachesTheWindow)
{
    CWindowBench bench;
    for (const CCommand& command : AllCommands()) {
        SCOPED_TRACE(command.text);
        const QString name = QString::number(command.id);
        if (const QAction* action = bench.window->findChild<QAction*>(name)) {
            EXPECT_EQ(action->text().toStdString(), command.text);
            continue;
        }
        QWidget* control = bench.window->findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr);
        if (command.id == MainControlId::kLowThreshold) {
            EXPECT_NE(qobject_cast<QSlider*>(control), nullptr);
            continue;
        }
        const auto* button = qobject_cast<QAbstractButton*>(control);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text().toStdString(), command.text);
        EXPECT_EQ(qobject_cast<QCheckBox*>(control) != nullptr, command.id == MainControlId::kKeepAddress);
    }
}

// The view's top-left corner keeps its place beside "Log IN", at 1:1.
TEST(MainWindow, ViewBesideTheLogInButton)
{
    CWindowBench bench;
    bench.Start();
    const QWidget* logIn = bench.Find<QPushButton>(1004);
    const QWidget* view = bench.window->findChild<QWidget*>("view");
    ASSERT_NE(view, nullptr);
    const QPoint corner = view->mapTo(bench.window.get(), QPoint(0, 0));
    const QPoint button = logIn->mapTo(bench.window.get(), QPoint(0, 0));
    EXPECT_EQ(corner.x(), button.x() + logIn->width() + 10);
    EXPECT_EQ(corner.y(), button.y() - 12);
    EXPECT_EQ(view->size(), QSize(320, 256));
}

TEST(MainWindow, StartUpValuesAndTheHardwareOfTheConfiguration)
{
    struct Case {
        uint8_t type;
        int checkedId;
        bool ddrMsb, flashWrite, fastpageC000, shadow;
    } cases[] = {
        {0, 32800, false, true, false, false},
        {1, 32801, false, true, false, true},
        {2, 32811, true, false, true, false},
        {3, 32812, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        CWindowBench bench(c.type);
        bench.Start();
        EXPECT_EQ(bench.window->windowTitle(), "ZX-quendor Companion Rev. 5.4");
        EXPECT_FALSE(bench.window->windowIcon().isNull());
        EXPECT_EQ(bench.Find<QLineEdit>(1019)->text(), "16384");
        EXPECT_EQ(bench.Find<QLineEdit>(1020)->text(), "6912");
        EXPECT_EQ(bench.Find<QLineEdit>(1033)->text(), "0");
        EXPECT_EQ(bench.Find<QLineEdit>(1037)->text(), "0");
        EXPECT_TRUE(bench.Find<QRadioButton>(1023)->isChecked());
        EXPECT_EQ(bench.Find<QSlider>(1093)->value(), 130);
        EXPECT_EQ(bench.Find<QSlider>(1094)->value(), 180);
        for (const CHardwareEntry& entry : kHardwareEntries)
            EXPECT_EQ(bench.Find<QAction>(entry.commandId)->isChecked(), entry.commandId == c.checkedId)
                << entry.menuText;
        EXPECT_EQ(bench.Find<CUpDown>(1118)->isEnabled(), c.ddrMsb);
        EXPECT_EQ(bench.Find<QCheckBox>(1080)->isEnabled(), c.flashWrite);
        EXPECT_EQ(bench.Find<QCheckBox>(1110)->isEnabled(), c.fastpageC000);
        EXPECT_EQ(bench.Find<QCheckBox>(1030)->isEnabled(), c.shadow);
        EXPECT_EQ(bench.Find<QCheckBox>(1031)->isEnabled(), c.shadow);
        EXPECT_TRUE(bench.modals.messages.empty());
    }
}

TEST(MainWindow, MenusWithEveryEntryAndSeparator)
{
    CWindowBench bench;
    bench.Start();
    const std::vector<std::pair<const char*, std::vector<std::string>>> menus = {
        {"File",
         {"Load Memory Block [32774]", "Save Memory Block [32773]", "---", "UpLoad SnapShot [32776]", "---",
          "Upload 16K ROM [32788]", "Upload 32K ROM [32789]", "Upload 64K ROM [32809]", "---",
          "Load Image [32793]", "Save Bitmap [32779]", "Exit Program [32778]"}},
        {"Options", {"Hardware >", "---", "Serial Port [32771]", "Reconnect [32814]"}},
        {"Tools",
         {"Dummy Receive [32772]", "Reload && JP (firmware debug) [32780]", "---",
          "Set RTC Time/Date [32786]", "Get RTC Time/Date [32787]", "---",
          "Get FASTPAGE dump of entire RAM Chip [32792]", "Get FASTPAGE dump of entire ROM chip [32810]"}},
        {"Snap",
         {"16K SnapShot [32777]", "48K SnapShot [32775]", "128K SnapShot [32781]", "---",
          "Edit SnapShot [32782]"}},
        {"Flash",
         {"Flash ROM [32791]", "---", "Flash Bootrom Firmware [32790]", "---",
          "Get Rom Bank [32802]"}},
        {"SD/MMC",
         {"Edit FAT [32783]", "---", "SnapShot Backup / Restore / Verify [32784]",
          "Send Image Sequence [32795]", "---", "Read Raw Card Data [32796]",
          "Write Raw Card Data [32797]", "Compare Raw Card Data [32798]", "---",
          "Use Card Reader or Image… [32815]", "Browse Snapshots… [32816]"}},
        {"Fpga",
         {"Serial BootLoad [32803]", "Reload and Boot Same file [32804]", "---",
          "Xilinx .bit file SPI Flash Program [32807]", "Xilinx .bit file SPI Flash Compare [32808]",
          "---", "SPI Flash $F0000 Bootrom Programming [32813]"}},
        {"Help", {"About Tarvic... [16]"}},
    };
    QStringList order;
    for (const QAction* action : bench.window->menuBar()->actions())
        order << Plain(action->text());
    EXPECT_EQ(order, QStringList({"File", "Options", "Tools", "Snap", "Flash", "SD/MMC", "Fpga", "Help"}));
    for (const auto& [title, entries] : menus) {
        SCOPED_TRACE(title);
        const QMenu* menu = TopMenu(*bench.window, title);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(Describe(menu), entries);
    }

    const QMenu* hardware = bench.window->findChild<QMenu*>("Hardware");
    ASSERT_NE(hardware, nullptr);
    EXPECT_EQ(Describe(hardware),
              (std::vector<std::string>{"Plexo+ [32800]", "ZX-Quendor [32801]",
                                        "3E-500 FPGA ZX-Quendor_Vesper [32811]",
                                        "3A-400 FPGA ZX-Quendor_Mite [32812]"}));
    for (const QAction* action : hardware->actions())
        EXPECT_TRUE(action->isCheckable());
}

// Qt would toggle a checkable entry by itself; choosing the checked type again
// must keep its check mark, and still reopens the port and says so.
TEST(MainWindow, ChoosingTheCheckedHardwareAgainKeepsItsMark)
{
    CWindowBench bench(0);
    bench.Start();
    bench.Press(32800);
    EXPECT_TRUE(bench.Find<QAction>(32800)->isChecked());
    EXPECT_FALSE(bench.Find<QAction>(32801)->isChecked());
    EXPECT_EQ(bench.modals.messages, std::vector<QString>{"Port Opened Successfully."});

    bench.Press(32811);
    EXPECT_FALSE(bench.Find<QAction>(32800)->isChecked());
    EXPECT_TRUE(bench.Find<QAction>(32811)->isChecked());
    EXPECT_TRUE(bench.Find<CUpDown>(1118)->isEnabled());   // the panel follows the new type
}

TEST(MainWindow, PresetsFillTheTransferFields)
{
    struct Case {
        int button;
        bool keepAddress;
        const char *zx, *length, *buffer;
    } cases[] = {
        {1040, false, "0", "16384", "0"},
        {1039, false, "16384", "16384", "0"},
        {1044, false, "32768", "32768", "0"},
        {1041, false, "16384", "49152", "0"},
        {1038, false, "16384", "6912", "0"},
        {1042, false, "49152", "16384", "0"},
        {1043, false, "30000", "1234", "0"},     // the two round addresses leave the length alone
        {1047, false, "40000", "1234", "0"},
        {1038, true, "16384", "6912", "16384"},  // "Buffer Address" follows with "Keep address"
        {1047, true, "40000", "1234", "40000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        CWindowBench bench;
        bench.Start();
        SetText(bench.Find<QLineEdit>(1019), "100");
        SetText(bench.Find<QLineEdit>(1020), "1234");
        SetText(bench.Find<QLineEdit>(1033), "7");
        if (c.keepAddress)
            bench.Find<QCheckBox>(1034)->click();
        bench.Press(c.button);
        EXPECT_EQ(bench.Find<QLineEdit>(1019)->text().toStdString(), c.zx);
        EXPECT_EQ(bench.Find<QLineEdit>(1020)->text().toStdString(), c.length);
        EXPECT_EQ(bench.Find<QLineEdit>(1033)->text().toStdString(), c.buffer);
        EXPECT_EQ(bench.window->Dlg().Transfer().length, std::stoi(c.length));
        EXPECT_EQ(bench.window->Dlg().Transfer().bufferOffset, std::stoi(c.buffer));
    }
}

// Typing in "zx Address" with "Keep address" ticked carries the text into
// "Buffer Address" without the two fields calling each other for ever.
TEST(MainWindow, KeepAddressCarriesTheTypedAddress)
{
    CWindowBench bench;
    bench.Start();
    bench.Find<QCheckBox>(1034)->click();
    EXPECT_EQ(bench.Find<QLineEdit>(1033)->text(), "16384");
    QLineEdit* zx = bench.Find<QLineEdit>(1019);
    zx->setFocus();
    zx->end(false);
    zx->backspace();
    QTest::keyClicks(zx, "5");
    EXPECT_EQ(zx->text(), "16385");
    EXPECT_EQ(bench.Find<QLineEdit>(1033)->text(), "16385");
    EXPECT_EQ(bench.window->Dlg().Transfer().bufferOffset, 16385);
    // The buffer field holds to the address while the box is ticked.
    SetText(bench.Find<QLineEdit>(1033), "9");
    EXPECT_EQ(bench.Find<QLineEdit>(1033)->text(), "16385");
}

// The up-down arrows, a radio button and a check box set on the panel are the
// value that "Update" writes; the panel then shows what the board holds.
TEST(MainWindow, UpdateWritesThePanelValue)
{
    CWindowBench bench(0);
    bench.board.Expect(B("U"), B("*"))
        .ExpectSecret(LoginSequence(), B("*"))
        .Expect(B({'G', 0x2B}), B("*"))         // Ram_Bank 3 + Screen 1 (8) + Lock (32)
        .Expect(B("S"), B({0x2B, 0x00, 0x00, 0x00, 0x00, '*'}));
    bench.Start();

    CUpDown* ramBank = bench.Find<CUpDown>(1021);
    for (int i = 0; i < 4; ++i)
        ramBank->UpButton()->click();
    ramBank->DownButton()->click();
    EXPECT_EQ(bench.Find<QLabel>(1022)->text(), "3");
    bench.Find<QRadioButton>(1024)->click();
    bench.Find<QCheckBox>(1092)->click();
    bench.Press(1025);

    EXPECT_EQ(bench.board.Unmet(), "");
    EXPECT_TRUE(bench.modals.messages.empty());
    EXPECT_EQ(bench.Find<QLabel>(1005)->text(), "$2B");
    EXPECT_EQ(Plain(bench.Find<QPushButton>(1004)->text()), "Log OUT");
    EXPECT_TRUE(bench.Find<QRadioButton>(1024)->isChecked());
    EXPECT_TRUE(bench.Find<QCheckBox>(1092)->isChecked());
}

// Exit, File > "Exit Program" and the close box end the program the same
// way: one log-out, then the configuration on disk.
TEST(MainWindow, EveryWayOfClosingShutsDownOnce)
{
    struct Case {
        const char* name;
        std::function<void(CWindowBench&)> close;
    } cases[] = {
        {"Exit button", [](CWindowBench& b) { b.Find<QPushButton>(32778)->click(); }},
        {"File > Exit Program", [](CWindowBench& b) { b.Find<QAction>(32778)->trigger(); }},
        {"close box", [](CWindowBench& b) { b.window->close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWindowBench bench(1);
        bench.board.Expect(B({0x1B}), B("*"));
        bench.Start();
        bench.window->Dlg().Link().loggedIn = true;
        std::filesystem::remove(bench.dir.File("Tarvic.cfg"));

        c.close(bench);
        EXPECT_FALSE(bench.window->isVisible());
        bench.window->ShutDown();            // what main() does after the event loop
        bench.window->close();

        EXPECT_EQ(bench.board.Unmet(), "");  // exactly one log-out byte
        EXPECT_EQ(ReadFileBytes(bench.dir.File("Tarvic.cfg")), B({1, 0, 0, 0, 1}));
        EXPECT_TRUE(bench.modals.messages.empty());
    }
}

// Enter or Escape in a field never throws away the window and what the
// transfer buffer holds: nothing is sent, nothing is closed.
TEST(MainWindow, EnterAndEscapeLeaveTheWindowOpen)
{
    CWindowBench bench(1);
    bench.Start();
    bench.window->Dlg().Link().loggedIn = true;
    bench.window->Dlg().Transfer().buffer[0] = 0x5A;
    for (int field : {1019, 1020, 1033, 1037}) {
        SCOPED_TRACE(field);
        QLineEdit* edit = bench.Find<QLineEdit>(field);
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(edit, key);
        QTest::keyClick(bench.window.get(), Qt::Key_Escape);
        EXPECT_TRUE(bench.window->isVisible());
    }
    EXPECT_EQ(bench.window->Dlg().Transfer().buffer[0], 0x5A);
    EXPECT_EQ(bench.board.Received(), Bytes{});
    EXPECT_TRUE(bench.modals.messages.empty());
}

// Enter on a focused push button presses that button and leaves the window open.
TEST(MainWindow, EnterPressesTheFocusedButton)
{
    CWindowBench bench;
    bench.Start();
    bench.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(bench.window.get()));
    QPushButton* romSpace = bench.Find<QPushButton>(1040);
    romSpace->setFocus();
    QTest::keyClick(romSpace, Qt::Key_Return);
    ASSERT_TRUE(WaitForCommand(*bench.window));
    EXPECT_EQ(bench.Find<QLineEdit>(1019)->text(), "0");
    EXPECT_TRUE(bench.window->isVisible());
}

// The buffers hold rows bottom-up, blue first; the screen wants them top-down.
TEST(MainWindow, ViewTurnsBottomUpBgrRowsRightWayUp)
{
    CWindowBench bench;
    bench.Start();
    std::vector<uint8_t> pixels(kPixelBufferSize, 0);
    auto at = [&](int x, int yFromTop) { return &pixels[(255 - yFromTop) * 960 + 3 * x]; };
    at(0, 0)[2] = 255;                       // top-left red
    at(319, 0)[1] = 200;                     // top-right green
    at(0, 255)[0] = 180;                     // bottom-left blue
    bench.window->ShowView(pixels.data());
    const QImage& image = bench.window->ViewImage();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(319, 0), QColor(0, 200, 0));
    EXPECT_EQ(image.pixelColor(0, 255), QColor(0, 0, 180));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(0, 0, 0));
}

// Either track bar redoes the reduction from the loaded picture with both positions.
TEST(MainWindow, TrackBarsRedoTheThresholds)
{
    CWindowBench bench;
    bench.Start();
    CCompanionDlg& session = bench.window->Dlg();
    std::fill(ViewState(session).sourcePixels.begin(), ViewState(session).sourcePixels.end(), 150);
    ViewState(session).pictureLoaded = true;              // as after "Load Image"
    QSlider* low = bench.Find<QSlider>(1093);
    QSlider* high = bench.Find<QSlider>(1094);

    low->setValue(131);                      // 150 lies between the two: normal level
    EXPECT_EQ(bench.window->ViewImage().pixelColor(5, 5), QColor(180, 180, 180));
    high->setValue(140);                     // 150 is above the upper one: bright
    EXPECT_EQ(bench.window->ViewImage().pixelColor(5, 5), QColor(255, 255, 255));
    low->setValue(200);                      // below the lower one: off
    EXPECT_EQ(bench.window->ViewImage().pixelColor(5, 5), QColor(0, 0, 0));
    EXPECT_EQ(ViewState(session).lowThreshold, 200);
    EXPECT_EQ(ViewState(session).highThreshold, 140);
}

// The status text shows the board's line breaks, and however long it gets the
// window keeps its size.
TEST(MainWindow, StatusTextShowsLinesWithinItsBox)
{
    CWindowBench bench;
    bench.Start();
    QApplication::processEvents();           // the first layout has settled
    const QSize before = bench.window->size();
    bench.window->Dlg().ShowStatusText("Sending 6912 Bytes... \r\nNo Reply.");
    EXPECT_EQ(bench.Find<QLabel>(1035)->text(), "Sending 6912 Bytes... \nNo Reply.");
    // A lone carriage return breaks the line too: the name after the slot number starts a new one.
    bench.window->Dlg().ShowStatusText("Saving slot number [0000]\rManic Test");
    EXPECT_EQ(bench.Find<QLabel>(1035)->text(), "Saving slot number [0000]\nManic Test");

    std::string tries;
    for (int i = 0; i < 3; ++i)
        tries += "Receiving 49152 Bytes... \r\nReceived just 12345 bytes.Receiving 49152 Bytes... ";
    bench.window->Dlg().ShowStatusText(tries + std::string(300, 'x'));
    QApplication::processEvents();
    EXPECT_EQ(bench.window->size(), before);
}

TEST(MainWindow, AboutBoxAndTheBankDialog)
{
    CWindowBench bench;
    bench.Start();
    QString caption, texts, running;
    // Every dialog and box is modal to what it stands over, the same way.
    struct Modal {
        QWidget* parent = nullptr;
        Qt::WindowModality modality = Qt::NonModal;
    };
    Modal about, box, bank;
    bench.modals.dialogs.push_back([&](QDialog& d) {
        caption = d.windowTitle();
        for (const QLabel* label : d.findChildren<QLabel*>())
            texts += label->text();
        running = bench.window->findChild<QLabel*>("commandState")->text();
        about = {d.parentWidget(), d.windowModality()};
        // A box raised while the dialog is up stands over the dialog.
        QTimer::singleShot(0, [&] {
            auto* up = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (up && up != &d) {
                box = {up->parentWidget(), up->windowModality()};
                up->accept();
            }
        });
        bench.window->ShowMessage("A box over the dialog.", "Tarvic", MsgIcon::Information);
        d.accept();
    });
    bench.Press(16);
    EXPECT_EQ(caption, "About Tarvic");
    EXPECT_TRUE(texts.contains("Tarvic Version 5.4"));
    // The entry's own "..." is not doubled while it runs, nor kept after.
    EXPECT_EQ(running, "About Tarvic\u2026");
    EXPECT_EQ(bench.window->findChild<QLabel*>("commandState")->text(), "About Tarvic: done");
    EXPECT_EQ(about.parent, bench.window.get());
    EXPECT_EQ(about.modality, Qt::WindowModal);
    EXPECT_NE(box.parent, nullptr);
    EXPECT_NE(box.parent, bench.window.get());
    EXPECT_EQ(box.modality, Qt::WindowModal);

    // The bank dialog opens as the window's own view; Cancel ends it.
    bench.modals.dialogs.push_back([&](QDialog& d) {
        caption = d.windowTitle();
        bank = {d.parentWidget(), d.windowModality()};
        d.reject();
    });
    EXPECT_FALSE(bench.window->RunModal(FirmwareState(bench.window->Dlg()).romBankDlg));
    EXPECT_EQ(caption, "ROM_BANK Select");
    EXPECT_EQ(bank.parent, bench.window.get());
    EXPECT_EQ(bank.modality, Qt::WindowModal);
}

// Options > "Serial Port": OK saves the number and reopens the port, also on
// the same number (how a board that went away is taken back); Cancel puts the
// old number back and does neither.
TEST(MainWindow, SerialPortDialogFromTheMenu)
{
    struct Case {
        const char* name;
        int steps;                           // presses of the upper arrow
        int button;                          // 1 OK, 2 Cancel
        int comPort;
        Bytes config;
        const char* box;                     // the first line of the box, "" for none
    } cases[] = {
        {"OK on another number", 1, 1, 2, B({2, 0, 0, 0, 0}), "Unable to Open Serial Port."},   // no COM2 here
        {"OK on the same number", 0, 1, 1, B({1, 0, 0, 0, 0}), "Port Opened Successfully."},
        {"Cancel", 1, 2, 1, B({1, 0, 0, 0, 0}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWindowBench bench;
        bench.Start();
        bench.window->Dlg().Link().port.Close();  // as after the board went away
        QString caption;
        bench.modals.dialogs.push_back([&](QDialog& d) {
            caption = d.windowTitle();
            for (int i = 0; i < c.steps; ++i)
                d.findChild<CUpDown*>("1001")->UpButton()->click();
            d.findChild<QPushButton*>(QString::number(c.button))->click();
        });
        bench.Press(32771);
        EXPECT_EQ(caption, "Com Port Selection");
        EXPECT_EQ(bench.window->Dlg().Config().comPort, c.comPort);
        EXPECT_EQ(ReadFileBytes(bench.dir.File("Tarvic.cfg")), c.config);
        ASSERT_EQ(bench.modals.messages.size(), *c.box ? 1u : 0u);
        if (*c.box) {
            EXPECT_EQ(bench.modals.messages[0].split('\n')[0], c.box);
        }
        EXPECT_EQ(bench.window->Dlg().Link().port.IsOpen(), c.steps == 0 && c.button == 1);
    }
}

// Snap > "Edit SnapShot" through the real file dialog and register editor: the
// box ticked in the editor reaches the file.
TEST(MainWindow, EditSnapshotThroughTheDialogs)
{
    CWindowBench bench;
    bench.Start();
    const Bytes memory = Pattern(16384);
    const Bytes registers = B({0x00, 0x80, 1, 2, 3, 4, 5, 6, 7, 8, 0x3F, 0x10, 0x06, 0x03, 0, 0, 0, 0});
    const std::string path = bench.dir.File("zx-data/game.snap");
    WriteFileBytes(path, B({18}) + memory + registers);

    QString title, directory;
    QStringList filters;
    bench.modals.dialogs.push_back([&](QDialog& d) {
        auto& files = dynamic_cast<QFileDialog&>(d);
        title = files.windowTitle();
        directory = files.directory().absolutePath();
        filters = files.nameFilters();
        files.selectFile(QString::fromStdString(path));
        d.accept();                          // QFileDialog::accept, as the Open button would
    });
    bench.modals.dialogs.push_back([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Edit SnapShot Registers");
        EXPECT_EQ(d.findChild<QLabel*>("1057")->text(), "SP = $8000,  I = $3F");
        d.findChild<QCheckBox*>("1031")->click();   // "Shdw RD"
        d.findChild<QPushButton*>("1")->click();
    });
    bench.Press(32782);

    EXPECT_EQ(title, "Open Snap File");
    EXPECT_EQ(directory, QDir(QString::fromStdString(bench.dir.File("zx-data"))).absolutePath());
    EXPECT_EQ(filters, QStringList{"SNAP (*.snap)"});
    Bytes expected = registers;
    expected[13] = 0x83;
    EXPECT_EQ(ReadFileBytes(path), B({18}) + memory + expected);
    EXPECT_TRUE(bench.modals.messages.empty());
    EXPECT_TRUE(bench.modals.dialogs.empty());
}
