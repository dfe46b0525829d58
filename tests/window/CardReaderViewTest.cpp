// SPDX-License-Identifier: GPL-3.0-or-later
// SD/MMC > "Use Card Reader or Image…": the card commands switched to an image
// file and back, with the status bar saying which card they act on.

#include "WindowBench.h"

#include "card/formats/CardLayout.h"

#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {
constexpr int kUseCardReader = 32815;
constexpr int kEditFat = 32783;

QString CardSource(const CWindowBench& bench)
{
    const auto* label = bench.window->statusBar()->findChild<QLabel*>("cardSource");
    return label ? label->text() : QString("(no field)");
}
}  // namespace

TEST(CardReaderView, SwitchesTheCardCommandsToAnImageAndBack)
{
    CWindowBench bench;
    bench.Start();
    EXPECT_EQ(CardSource(bench), "Card: the board's card");

    // An image with a store at 0 and slot 1 named "Manic".
    const std::string image = bench.dir.File("card.img");
    {
        std::ofstream out(image, std::ios::binary);
        std::vector<char> bytes(2 << 20, 0);
        bytes[512] = 0x55;
        bytes[513] = char(0xAA);
        bytes[64 + 2] = 1;
        std::copy_n("Manic", 5, bytes.begin() + 64 + 3);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    bench.modals.dialogs.push_back([&](QDialog& d) {
        auto& files = dynamic_cast<QFileDialog&>(d);
        EXPECT_EQ(files.windowTitle(), "Use Card Reader or Image");
        files.selectFile(QString::fromStdString(image));
        d.accept();
    });
    bench.Press(kUseCardReader);
    EXPECT_EQ(CardSource(bench), QString::fromStdString("Card: image " + image));

    // "Edit FAT" reads the image: no log-in, no board.
    QString name;
    bench.modals.dialogs.push_back([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Edit SD/MMC Fat");
        name = d.findChild<QLineEdit*>("1063")->text();
        d.reject();
    });
    bench.Press(kEditFat);
    EXPECT_EQ(name, "");                     // slot 0 is shown first
    EXPECT_TRUE(bench.modals.messages.empty()) << bench.modals.messages.front().toStdString();
    EXPECT_TRUE(bench.modals.dialogs.empty());

    // Chosen again: asked whether to go back to the board; Yes.
    QString question;
    bench.modals.dialogs.push_back([&](QDialog& d) {
        auto& box = dynamic_cast<QMessageBox&>(d);
        question = box.text();
        box.button(QMessageBox::Yes)->click();
    });
    bench.Press(kUseCardReader);
    EXPECT_TRUE(question.contains("Switch them back to the card in the board?")) << question.toStdString();
    EXPECT_EQ(CardSource(bench), "Card: the board's card");
}
