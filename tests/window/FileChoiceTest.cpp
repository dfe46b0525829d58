// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing files in the window: the filter chosen in a save dialog gives a
// name typed without an extension its extension and is there again next
// time; the list's columns are as wide as what they show; the result names
// the file written.

#include "WindowBench.h"

#include "window/FileDialogs.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr int kSaveBitmap = 32779;
// How long the dialog may take to read a folder on a busy machine; no speed
// is asserted, this only bounds a wait that would otherwise hang.
constexpr int kFolderReadMs = 30000;

QString CommandState(const CWindowBench& bench)
{
    return bench.window->findChild<QLabel*>("commandState")->text();
}

}  // namespace

TEST(FileChoice, TheFilterChosenGivesTheExtensionAndIsThereNextTime)
{
    CWindowBench bench;
    bench.Start();
    bench.modals.dialogs.push_back([](QDialog& d) {
        auto& files = dynamic_cast<QFileDialog&>(d);
        files.selectNameFilter("PNG (*.png)");
        files.findChild<QLineEdit*>("fileNameEdit")->setText("misifu2");
        d.accept();
    });
    bench.Find<QAction>(kSaveBitmap)->trigger();
    EXPECT_TRUE(WaitForCommand(*bench.window));
    const std::string png = bench.dir.File("zx-data/misifu2.png");
    ASSERT_TRUE(std::filesystem::exists(png)) << CommandState(bench).toStdString();
    EXPECT_FALSE(std::filesystem::exists(bench.dir.File("zx-data/misifu2.bmp")));
    const Bytes written = ReadFileBytes(png);
    ASSERT_GE(written.size(), 8u);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 4), B({0x89, 'P', 'N', 'G'}));
    EXPECT_EQ(CommandState(bench), QString("Save Bitmap: saved zx-data/misifu2.png (%1 bytes)")
                                       .arg(QLocale(QLocale::English).toString(qlonglong(written.size()))));

    QString filterShown;
    bench.modals.dialogs.push_back([&](QDialog& d) {
        filterShown = dynamic_cast<QFileDialog&>(d).selectedNameFilter();
        d.reject();
    });
    bench.Find<QAction>(kSaveBitmap)->trigger();
    EXPECT_TRUE(WaitForCommand(*bench.window));
    EXPECT_EQ(filterShown, "PNG (*.png)");
    EXPECT_EQ(bench.window->LastOutcome(), Outcome::Cancelled);
}

TEST(FileChoice, ExtensionByFilter)
{
    const CFileQuery bitmap{"Save BMP Image",
                            {{"BMP *.bmp", "*.bmp"}, {"PNG *.png", "*.png"}, {"Spectrum screen *.scr", "*.scr"}},
                            "zx-data",
                            "bmp"};
    const CFileQuery raw{"Save Raw Card Content", {{"BIN *.bin", "*.bin"}, {"All files *.*", "*.*"}}, "zx-data", "bin"};
    const struct {
        const CFileQuery& query;
        const char* filter;
        const char* extension;
    } cases[] = {
        {bitmap, "BMP (*.bmp)", "bmp"},
        {bitmap, "PNG (*.png)", "png"},
        {bitmap, "Spectrum screen (*.scr)", "scr"},
        {bitmap, "no such filter", "bmp"},
        {raw, "All files (*)", "bin"},       // every file: the default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(ExtensionOfFilter(c.query, c.filter), c.extension);
    }
}

// A name longer than the column's first width is shown whole once the
// folder has been read.
TEST(FileChoice, TheColumnsAreAsWideAsTheirContents)
{
    CWindowBench bench;
    bench.Start();
    const QString name = "a picture with a rather long name, as pictures from a camera get them.bmp";
    WriteFileBytes(bench.dir.File("zx-data/" + name.toStdString()), B("x"));
    int needed = 0, shown = 0;
    bench.modals.dialogs.push_back([&](QDialog& d) {
        auto* list = d.findChild<QTreeView*>("treeView");
        ASSERT_NE(list, nullptr);
        needed = list->fontMetrics().horizontalAdvance(name);
        // A column that never widens is caught by the check below.
        (void)QTest::qWaitFor([&] { return list->columnWidth(0) >= needed; }, kFolderReadMs);
        shown = list->columnWidth(0);
        d.reject();
    });
    bench.Find<QAction>(kSaveBitmap)->trigger();
    EXPECT_TRUE(WaitForCommand(*bench.window));
    EXPECT_GE(shown, needed);
    EXPECT_GT(needed, 0);
}
