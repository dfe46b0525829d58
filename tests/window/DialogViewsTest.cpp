// SPDX-License-Identifier: GPL-3.0-or-later
// The small dialogs on screen: each widget event reaches the dialog object and
// what the object decides shows in the widgets; and the file dialogs' filters.

#include "ViewControls.h"
#include "WindowBench.h"

#include "link/dialogs/ComPortDlg.h"
#include "window/link/ComPortView.h"
#include "window/snapshot/SnapshotViews.h"
#include "window/FileDialogs.h"
#include "window/Widgets.h"
#include "snapshot/dialogs/AddrLenDlg.h"
#include "snapshot/dialogs/SnapRegsDlg.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Builds each small dialog's view over a plain dialog object, types and clicks through its
// widgets, and reads the outcome back from both sides: the widget texts and the object's fields.
// Controls are looked up by number. Dialog objects are filled before their view is made, because a
// view shows its first values on opening. The file dialog tests work on real folders and depend on
// the current directory, so the order of their directory changes matters.
void PressOk(QDialog& dialog) { Find<QPushButton>(dialog, 1)->click(); }

}  // namespace

TEST(AddrLenView, AddressSetsTheRestAndOkChecksTheRange)
{
    CTempDir dir;
    CScriptedFrontEnd ui;
    CAddrLenDlg dlg;
    dlg.m_title = "Load Block";
    dlg.m_address = 0;
    // Address plus length may reach 524306 and no further; the steps below keep to that sum: 0 +
    // 524306, 1000 + 523306, 524000 + 306.
    dlg.m_length = 524306;
    CAddrLenView view(dlg, ui, nullptr);
    EXPECT_EQ(view.windowTitle(), "Load Block");
    EXPECT_EQ(Text(view, 1019), "0");
    EXPECT_EQ(Text(view, 1020), "524306");

    Type(view, 1019, "1000");
    EXPECT_EQ(Text(view, 1020), "523306");
    EXPECT_EQ(dlg.m_length, 523306);

    Type(view, 1019, "524000");
    // The new address has just rewritten the length, so the length has to be typed second. 524000
    // + 307 is 524307, one past the end.
    Type(view, 1020, "307");
    PressOk(view);
    EXPECT_NE(view.result(), QDialog::Accepted);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Address Range exceeds size of Buffer."});

    Type(view, 1020, "306");
    PressOk(view);
    EXPECT_EQ(view.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_address, 524000);
    EXPECT_EQ(dlg.m_length, 306);
}

class SnapRegsViewTest : public ::testing::Test {
protected:
    // Sets the fields first and builds the view last, since the view shows them from its opening.
    // A second call in one test replaces the view over the same dialog object.
    void Open(uint8_t reg7FFD, uint8_t reg24DF, uint8_t flags)
    {
        dlg.m_sp = 0x1234;
        dlg.m_i = 0x3F;
        dlg.m_reg7FFD = reg7FFD;
        dlg.m_reg24DF = reg24DF;
        dlg.m_flags = flags;
        dlg.m_reg1FFD = 0x05;
        dlg.m_fastPage54DF = 0x1F;
        view = std::make_unique<CSnapRegsView>(dlg, nullptr);
    }
    void Spin(bool up)
    {
        CUpDown* spin = Find<CUpDown>(*view, 1049);
        (up ? spin->UpButton() : spin->DownButton())->click();
    }

    // Declared before the view, so it is destroyed after it: the view writes its edits into this
    // object.
    CSnapRegsDlg dlg;
    std::unique_ptr<CSnapRegsView> view;
};

TEST_F(SnapRegsViewTest, OpensWithEveryField)
{
    // $2D is 0010 1101: bit 5 is 1, bit 4 is 0, bit 3 is 1 and bits 2 to 0 are 101, one text each.
    // $4B is 0100 1011: bits 5 to 3 give 001, bits 2 to 0 give clock 3, shown as 21Mhz.
    Open(0x2D, 0x4B, 0x07);
    const QDialog& v = *view;
    EXPECT_EQ(v.windowTitle(), "Edit SnapShot Registers");
    EXPECT_EQ(Text(v, 1057), "SP = $1234,  I = $3F");
    EXPECT_EQ(Text(v, 1043), "1");
    EXPECT_EQ(Text(v, 1044), "0");
    EXPECT_EQ(Text(v, 1045), "1");
    EXPECT_EQ(Text(v, 1046), "101");
    EXPECT_EQ(Text(v, 1047), "$2D");
    EXPECT_EQ(Text(v, 1048), "001");
    EXPECT_EQ(Text(v, 1050), "21Mhz");
    EXPECT_EQ(Text(v, 1051), "$4B");
    EXPECT_TRUE(Find<QCheckBox>(v, 1030)->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(v, 1031)->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(v, 1052)->isChecked());
    for (int id : {1053, 1054, 1055})        // mode bits 3: no button stands for them
        EXPECT_FALSE(Find<QRadioButton>(v, id)->isChecked()) << id;
    // This box is inverted: it is checked while bit 3 of the flags is clear, as it is in $07.
    EXPECT_TRUE(Find<QCheckBox>(v, 1058)->isChecked());
    // m_reg1FFD is $05, binary 101, so D0 and D2 are checked and D1 is not.
    EXPECT_TRUE(Find<QCheckBox>(v, 1085)->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(v, 1086)->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(v, 1087)->isChecked());
    EXPECT_EQ(Text(v, 1122), "1F");
    EXPECT_EQ(Text(v, 1123), "00");
    EXPECT_EQ(Text(v, 1124), "00");
    const std::pair<int, const char*> labels[] = {
        {1031, "Shdw RD"}, {1030, "Shdw WR"}, {1052, "INT enable"}, {1053, "IM 0"}, {1054, "IM 1"},
        {1055, "IM 2"}, {1058, "128K mode"}, {1071, "Double INT"}, {1072, "Context OFF"},
        {1073, "nonst. Lock"}, {1125, "ULA +"}, {1087, "D2"}, {1086, "D1"}, {1085, "D0 (Special Mode)"},
    };
    for (const auto& [id, text] : labels)
        EXPECT_EQ(Find<QAbstractButton>(v, id)->text().remove('&'), text) << id;
}

TEST_F(SnapRegsViewTest, EditsReachTheRegisters)
{
    Open(0x2D, 0x4B, 0x01);
    Type(*view, 1043, "2");                  // not a bit: the old one comes back
    EXPECT_EQ(Text(*view, 1043), "1");
    // Clearing bit 5 takes $20 off: $2D becomes $0D, and the hex text follows the bit field.
    Type(*view, 1043, "0");
    EXPECT_EQ(Text(*view, 1047), "$0D");
    Type(*view, 1046, "1012");               // not binary: undone at once
    EXPECT_EQ(Text(*view, 1046), "101");

    Find<QCheckBox>(*view, 1058)->click();   // "128K mode" off sets bit 3
    EXPECT_EQ(Text(*view, 1056), "$09");
    // The mode is the low two bits: 1 gives way to 2 and bit 3 stays set, so $09 becomes $0A.
    Find<QRadioButton>(*view, 1055)->click();
    EXPECT_EQ(Text(*view, 1056), "$0A");
    Find<QCheckBox>(*view, 1031)->click();
    EXPECT_EQ(Text(*view, 1051), "$CB");
    EXPECT_EQ(dlg.m_reg24DF, 0xCB);
}

TEST_F(SnapRegsViewTest, ClockArrowsStopAtTheEnds)
{
    // Clock 7 is the last: up changes nothing, then down gives 6 and rewrites the register to $06.
    Open(0, 0x07, 0);
    Spin(true);
    EXPECT_EQ(Text(*view, 1050), "42MHz/100");
    Spin(false);
    EXPECT_EQ(Text(*view, 1050), "28MHz/100");
    EXPECT_EQ(Text(*view, 1051), "$06");

    Open(0, 0x00, 0);
    Spin(false);
    EXPECT_EQ(Text(*view, 1050), "3.5MHz");
    Spin(true);
    EXPECT_EQ(Text(*view, 1050), "7MHz");
}

TEST_F(SnapRegsViewTest, OkWaitsForThreeBitsAndTakesTheFastPages)
{
    Open(0x05, 0, 0);
    Type(*view, 1046, "10");
    PressOk(*view);
    EXPECT_NE(view->result(), QDialog::Accepted);
    // The refused OK shows the bits as the edit left them: "10" is the bank 2.
    EXPECT_EQ(Text(*view, 1046), "010");
    // Three bits satisfy the check; 110 is bank 6, which becomes register value $06 as the other
    // bits are 0.
    Type(*view, 1046, "110");
    Type(*view, 1122, "1f");                 // typed lower case, taken upper case
    EXPECT_EQ(Text(*view, 1122), "1F");
    Type(*view, 1124, "123");
    Type(*view, 1077, "Mon 01/02/2021");
    PressOk(*view);
    EXPECT_EQ(view->result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_reg7FFD, 0x06);
    EXPECT_EQ(dlg.m_fastPage54DF, 0x1F);
    EXPECT_EQ(dlg.m_fastPage7F, 0x23);
    EXPECT_EQ(dlg.m_slotText, "Mon 01/02/2021");
}

TEST(ComPortView, ArrowsCountWithinOneToThirtyTwo)
{
    CTempDir dir;
    struct Case {
        int start;
        bool up;
        const char* shown;
    } cases[] = {{3, true, "4"}, {3, false, "2"}, {32, true, "32"}, {1, false, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        CComPortDlg dlg;
        dlg.m_comPort = c.start;
        dlg.m_startDirectory = dir.Path();
        CComPortView view(dlg, nullptr);
        EXPECT_EQ(view.windowTitle(), "Com Port Selection");
        EXPECT_EQ(Text(view, 1002), QString::number(c.start));
        CUpDown* spin = Find<CUpDown>(view, 1001);
        (c.up ? spin->UpButton() : spin->DownButton())->click();
        EXPECT_EQ(Text(view, 1002), c.shown);
        EXPECT_EQ(dlg.m_comPort, std::stoi(c.shown));
        EXPECT_FALSE(view.findChild<QLabel*>("device")->text().isEmpty());
    }
}

TEST(FileDialogs, FiltersAndStartDirectory)
{
    // A label's own patterns are dropped and the pattern list goes in brackets, separated by
    // spaces: "ROM *.rom; BIN *.bin" becomes "ROM, BIN (*.rom *.bin)". A closing semicolon adds no
    // empty pattern, "*.*" is written "*", and a label that is nothing but its pattern stays bare.
    struct Case {
        CFileFilter filter;
        const char* shown;
    } cases[] = {
        {{"SNAP *.snap", "*.snap"}, "SNAP (*.snap)"},
        {{"ROM *.rom; BIN *.bin", "*.rom; *.bin"}, "ROM, BIN (*.rom *.bin)"},
        {{"NET, BMP Files", "*.net;*.bmp;"}, "NET, BMP Files (*.net *.bmp)"},
        {{"All files *.*", "*.*"}, "All files (*)"},
        {{"*.scr", "*.scr"}, "*.scr"},
    };
    CFileQuery query;
    QStringList expected;
    for (const Case& c : cases) {
        query.filters.push_back(c.filter);
        expected << c.shown;
    }
    EXPECT_EQ(NameFilters(query), expected);

    // The start directory's zx-data, wherever the last file chosen left the current directory.
    CTempDir dir;
    QDir().mkdir("zx-data");
    QDir().mkdir("elsewhere");
    // Both absolute paths are taken now, while the current directory is still the starting one.
    const std::string start = QDir::current().absolutePath().toStdString();
    const QString zxData = QDir::current().absoluteFilePath("zx-data");
    query.initialDir = "zx-data";
    EXPECT_EQ(StartDirectory(query, start), zxData);
    // Moving away separates the two bases: a relative folder must still be resolved against start,
    // giving zx-data and not elsewhere/zx-data.
    QDir::setCurrent("elsewhere");
    EXPECT_EQ(StartDirectory(query, start), zxData);
    query.initialDir = "Net5 Files";         // missing: the current directory instead
    EXPECT_EQ(StartDirectory(query, start), QDir::current().absolutePath());
    query.initialDir.clear();
    EXPECT_EQ(StartDirectory(query, start), QDir::current().absolutePath());
    // Goes back before dir is destroyed, so the process is not left standing in elsewhere.
    QDir::setCurrent(QString::fromStdString(start));
}

// Each dialog opens where it was left, across runs, in a file of its own:
// Tarvic.cfg keeps its five bytes.
TEST(FileDialogs, EachRemembersItsLastFolder)
{
    CTempDir dir;
    QDir().mkdir("zx-data");
    QDir().mkdir("pictures");
    WriteFileBytes(dir.File("Tarvic.cfg"), B({1, 0, 0, 0, 1}));
    const QString pictures = QDir::current().absoluteFilePath("pictures");
    EXPECT_EQ(RememberedFolder(dir.Path(), "Open Image File"), "");
    // The title is the key: each dialog has its own entry, and storing the second leaves the first
    // alone.
    RememberFolder(dir.Path(), "Open Image File", pictures);
    RememberFolder(dir.Path(), "Save Bitmap", QDir::current().absoluteFilePath("zx-data"));
    EXPECT_EQ(RememberedFolder(dir.Path(), "Open Image File"), pictures);
    EXPECT_EQ(RememberedFolder(dir.Path(), "Save Bitmap"), QDir::current().absoluteFilePath("zx-data"));
    EXPECT_EQ(RememberedFolder(dir.Path(), "Open RawData File"), "");
    EXPECT_EQ(ReadFileBytes(dir.File("Tarvic.cfg")), B({1, 0, 0, 0, 1}));
    QDir(pictures).removeRecursively();      // a folder that is gone is forgotten
    EXPECT_EQ(RememberedFolder(dir.Path(), "Open Image File"), "");

    // Through the dialog: the folder of the file chosen comes back next time.
    QDir().mkdir("snaps");
    const std::string snap = dir.File("snaps/a.snap");
    WriteFileBytes(snap, B({1}));
    CFileQuery query{"Open SnapShot", {{"SNAP *.snap", "*.snap"}}, "zx-data", "snap", true};
    CModalWatcher modals;
    QString openedIn;
    modals.dialogs.push_back([&](QDialog& d) {
        d.findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(snap));
        d.accept();
    });
    modals.dialogs.push_back([&](QDialog& d) {
        openedIn = dynamic_cast<QFileDialog&>(d).directory().absolutePath();
        d.reject();
    });
    // Order matters: accepting the first dialog stores the folder snaps, and the second opens
    // there although the query still names zx-data. Rejecting gives nullopt.
    EXPECT_EQ(RunFileDialog(nullptr, query, FileDialogKind::Open, dir.Path()), snap);
    EXPECT_EQ(RunFileDialog(nullptr, query, FileDialogKind::Open, dir.Path()), std::nullopt);
    EXPECT_EQ(openedIn, QDir::current().absoluteFilePath("snaps"));
}
