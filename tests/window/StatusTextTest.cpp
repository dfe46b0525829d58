// SPDX-License-Identifier: GPL-3.0-or-later
// What a status field shows when its room is short: the paths in it give way
// before its words, a detail before the words after it, the words last; which
// words are paths; files named from the start directory; and the row that
// shares the bar's width by rank.

#include "window/StatusRow.h"
#include "window/StatusText.h"
#include "window/Widgets.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

const QString kEllipsis(QChar(0x2026));

QFontMetrics Metrics()
{
    return QFontMetrics(QApplication::font());
}

int Width(const QString& text)
{
    return Metrics().horizontalAdvance(text);
}

QString Fit(const std::vector<CTextPiece>& pieces, int width)
{
    return FitText(pieces, Metrics(), width);
}

}  // namespace

// A backup's result: the log's folders go first, then its name; the count
// stays until nothing else is left to cut.
TEST(StatusText, PathsGiveWayBeforeWords)
{
    const QString words = "SnapShot Backup / Restore / Verify: 6 Items saved – log: ";
    const QString path = "/home/someone/Tarvic/mmc-backup/MMCBackup-log.txt";
    const struct {
        const char* what;
        int width;
        QString begins, ends;
    } cases[] = {
        {"room for all", Width(words + path), words + path, path},
        {"folders cut from the middle", Width(words + "/home/" + kEllipsis + "/MMCBackup-log.txt"), words + "/",
         "/MMCBackup-log.txt"},
        {"the file's name alone", Width(words + kEllipsis + "/MMCBackup-log.txt"), words,
         kEllipsis + "/MMCBackup-log.txt"},
        // A pixel of slack: eliding measures the text its own way.
        {"then the words, at their end", Width("SnapShot Backup / Restore / Verify: 6 Items saved" + kEllipsis) + 2,
         "SnapShot Backup / Restore / Verify: 6 Items saved", kEllipsis},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = Fit({{words + path}}, c.width);
        EXPECT_LE(Width(shown), c.width);
        EXPECT_TRUE(shown.startsWith(c.begins)) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(c.ends)) << shown.toStdString();
        EXPECT_EQ(shown.contains(kEllipsis), c.width < Width(words + path)) << shown.toStdString();
    }
}

// A long command: the part it is on gives way, its time left and that it
// stops stay; the line: its state stays, the port and device give way.
TEST(StatusText, DetailsGiveWayBeforeTheWordsAfterThem)
{
    const std::vector<CTextPiece> run = {{"SnapShot Backup"},
                                         {": slot 4 (5 of 9), sector 17 of 32", true},
                                         {" · 12 s left"},
                                         {" · stopping at the next safe point"}};
    const std::vector<CTextPiece> line = {
        {"logged in"}, {" · COM1 → /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 · 115200 baud", true}};
    const struct {
        const char* what;
        const std::vector<CTextPiece>& pieces;
        QString least;                       // the text at its narrowest before a word goes
        QString kept;
    } cases[] = {
        {"long command", run, "SnapShot Backup " + kEllipsis + " · 12 s left · stopping at the next safe point",
         " · 12 s left · stopping at the next safe point"},
        {"line", line, "logged in " + kEllipsis, "logged in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LeastWidth(c.pieces, Metrics()), Width(c.least));
        for (int more : {0, 20, 60}) {
            const QString shown = Fit(c.pieces, Width(c.least) + more);
            EXPECT_TRUE(shown.contains(c.kept)) << more << ": " << shown.toStdString();
            EXPECT_LE(Width(shown), Width(c.least) + more);
        }
        // Narrower still: the words are cut at the end, and only then.
        const QString squeezed = Fit(c.pieces, Width(c.least) / 2);
        EXPECT_TRUE(squeezed.endsWith(kEllipsis)) << squeezed.toStdString();
        EXPECT_TRUE(c.pieces[0].text.startsWith(squeezed.left(3))) << squeezed.toStdString();
    }
}

TEST(StatusText, WhichWordsArePaths)
{
    const struct {
        const char* text;
        std::vector<QString> paths;
    } cases[] = {
        {"log: /home/u/MMCBackup-log.txt", {"/home/u/MMCBackup-log.txt"}},
        {"saved zx-data/jsw.snap (49,171 bytes)", {"zx-data/jsw.snap"}},
        {"report (see /tmp/x/CardCompare.txt).", {"/tmp/x/CardCompare.txt"}},
        {"COM1 → /dev/ttyUSB0 · 115200 baud", {"/dev/ttyUSB0"}},
        {"Card: image ~/cards/sd.img", {"~/cards/sd.img"}},
        {"Set RTC Time/Date: done", {}},
        {"SnapShot Backup / Restore / Verify: done", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        std::vector<QString> found;
        for (const auto& [start, length] : PathsIn(text))
            found.push_back(text.mid(start, length));
        EXPECT_EQ(found, c.paths);
    }
}

TEST(StatusText, FilesNamedFromTheStartDirectory)
{
    const struct {
        const char* text;
        const char* folder;
        const char* shown;
    } cases[] = {
        {"saved /tmp/s/zx-data/jsw.snap (49,171 bytes)", "/tmp/s", "saved zx-data/jsw.snap (49,171 bytes)"},
        {"log: /tmp/s/mmc-backup/a.txt", "/tmp/s/", "log: mmc-backup/a.txt"},
        {"/tmp/s/a.bin and (/tmp/s/b.bin)", "/tmp/s", "a.bin and (b.bin)"},
        {"saved /tmp/sx/a.bin", "/tmp/s", "saved /tmp/sx/a.bin"},      // another folder that begins alike
        {"saved /a/tmp/s/b.bin", "/tmp/s", "saved /a/tmp/s/b.bin"},    // the folder inside another path
        {"saved /tmp/s/b.bin", "", "saved /tmp/s/b.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RelativeTo(c.text, c.folder), c.shown);
    }
}

// The command is served its whole text first, then the rest by rank; what
// no field needs stays empty, and every field keeps the room of its words.
TEST(StatusText, TheRowServesFieldsByRank)
{
    QWidget bar;
    auto* row = new CStatusRow(&bar);
    auto* line = new CElidedLabel;
    line->SetPieces({{"logged in"}, {" · COM1 → /dev/ttyUSB0 · 115200 baud", true}});
    auto* command = new CElidedLabel;
    command->setText("SnapShot Backup / Restore / Verify: 6 Items saved – log: mmc-backup/MMCBackup-log.txt");
    row->AddField(line, 1);
    row->AddField(command, 0);
    const int gap = row->spacing();
    const int least = line->minimumSizeHint().width() + command->minimumSizeHint().width() + gap;
    const int whole = line->sizeHint().width() + command->sizeHint().width() + gap;
    const struct {
        const char* what;
        int width;
        std::vector<int> widths;
    } cases[] = {
        {"words only", least, {line->minimumSizeHint().width(), command->minimumSizeHint().width()}},
        {"the command first", least + 30, {line->minimumSizeHint().width(), command->minimumSizeHint().width() + 30}},
        {"then the line", whole - 10, {line->sizeHint().width() - 10, command->sizeHint().width()}},
        {"room to spare", whole + 100, {line->sizeHint().width(), command->sizeHint().width()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(row->Widths(c.width), c.widths);
    }
}
