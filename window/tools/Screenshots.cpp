// SPDX-License-Identifier: GPL-3.0-or-later
// tarvic-screenshots: pictures of the window for the README. Runs the real
// window against tarvic-sim (paced, as a real board) in a scratch directory
// and saves five PNG files: at rest and logged in, during a 128K snapshot
// with its progress and Cancel, after the board went away and the line was
// reconnected, widened with a snapshot's result in the status bar, and on
// a 1024 x 600 screen; and, given a folder of .scr files, "Browse Snapshots"
// over a card image whose store holds them. Usage: tarvic-screenshots
// TARVIC-SIM OUTPUT-DIR [--screens DIR] [SIM-OPTION]... (the options go to
// tarvic-sim, e.g. --load a screen into its memory).

#include "card/CardState.h"
#include "card/commands/CardHandlers.h"
#include "card/formats/CardLayout.h"
#include "support/ProcessRunner.h"
#include "window/MainWindow.h"
#include "window/card/BrowseView.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kSimReadyMs = 5000;

std::vector<std::string> g_simOptions;

bool StartSim(CChildProcess& sim, const std::string& simPath, const std::string& dir)
{
    std::vector<std::string> argv = {simPath, "--dir", dir, "--hardware", "1", "--pace"};
    argv.insert(argv.end(), g_simOptions.begin(), g_simOptions.end());
    return sim.Start(argv, dir) &&
           sim.ReadLine(kSimReadyMs).value_or("").rfind("ready COM", 0) == 0;
}

void Save(CMainWindow& window, const std::string& path)
{
    // A scroll area settles its bars a layout pass after the window's size.
    for (int pass = 0; pass < 3; ++pass)
        QApplication::processEvents();
    window.grab().save(QString::fromStdString(path));
    std::cout << path << "\n";
}

// The window goes on (the command runs on a thread of its own) until `done`
// holds, or a minute has passed.
void RunUntil(const std::function<bool()>& done)
{
    QElapsedTimer spent;
    spent.start();
    while (!done() && spent.elapsed() < 60000) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// A button or menu entry pressed, and its command run to its end.
void Press(CMainWindow& window, const char* name)
{
    if (auto* button = window.findChild<QPushButton*>(name))
        button->click();
    else
        window.findChild<QAction*>(name)->trigger();
    RunUntil([&] { return !window.CommandRunning(); });
}

// A card image whose store at 0 holds each screen as a 48K snapshot of
// its own, then the first again as a 128K one (its screen in bank 5), then
// free slots. False when there is no screen to lay out.
bool LayCardOfScreens(const std::string& screens, const std::string& image)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(screens, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".scr")
            files.push_back(it->path());
    std::sort(files.begin(), files.end());
    if (files.empty())
        return false;
    const int slotCount = int(files.size()) + 4;
    std::vector<char> card(std::max<size_t>(size_t(Card::FirstDataSectorOf(slotCount)) * Card::kSectorSize, 3 << 20), 0);
    card[Card::kSignatureSector * Card::kSectorSize] = char(Card::kSignature[0]);
    card[Card::kSignatureSector * Card::kSectorSize + 1] = char(Card::kSignature[1]);
    auto lay = [&](int slot, uint8_t type, const std::string& name, const fs::path& screen, size_t at) {
        FatEntry entry(reinterpret_cast<uint8_t*>(card.data()) + Card::FatSectorOf(slot) * Card::kSectorSize +
                       Card::EntryOffsetOf(slot));
        entry.SetType(type);
        entry.SetNameAsTyped(name);
        std::ifstream in(screen, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), 6912),
                    card.begin() + Card::FirstDataSectorOf(slot) * Card::kSectorSize + at);
    };
    for (size_t i = 0; i < files.size(); ++i)
        lay(int(i), 2, files[i].stem().string(), files[i], 0);
    lay(int(files.size()), 8, files[0].stem().string() + " 128K", files[0], 5 * 16384);
    std::ofstream(image, std::ios::binary).write(card.data(), std::streamsize(card.size()));
    return true;
}

// "Browse Snapshots" over a card image of the screens in `screens`.
void ShootBrowser(CMainWindow& window, const std::string& screens, const std::string& out)
{
    std::string why;
    const std::string image = fs::absolute("screens.img").string();
    if (!LayCardOfScreens(screens, image) || !UseCardFile(window.Dlg(), image, why)) {
        std::cerr << "tarvic-screenshots: no card of screens " << why << "\n";
        return;
    }
    // The browser waits for the user inside the command's question, so it
    // is driven from a timer, which also runs there: the slots that hold
    // something, then the picture, then Close.
    int step = 0;
    QTimer drive;
    QObject::connect(&drive, &QTimer::timeout, [&] {
        auto* view = window.findChild<CBrowseView*>();
        if (!view || !view->WaitsForUser())
            return;
        if (step++ == 0) {
            const int shown = int(CardState(window.Dlg()).browseDlg.m_items.Size());
            view->findChild<QLineEdit*>("last")->setText(QString::number(std::min(shown - 1, 11)));
            view->findChild<QPushButton*>("show")->click();
            return;
        }
        drive.stop();
        view->resize(view->minimumSizeHint().width(), view->height());
        for (int pass = 0; pass < 3; ++pass)
            QApplication::processEvents();
        view->grab().save(QString::fromStdString(out + "/browse-snapshots.png"));
        std::cout << out << "/browse-snapshots.png" << std::endl;
        view->findChild<QPushButton*>("close")->click();
    });
    drive.start(100);
    Press(window, "32816");                  // SD/MMC > Browse Snapshots…
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::cerr << "usage: tarvic-screenshots TARVIC-SIM OUTPUT-DIR [SIM-OPTION]...\n";
        return 2;
    }
    std::string screens;
    for (int i = 3; i < argc; ++i) {
        if (std::string(argv[i]) == "--screens" && i + 1 < argc)
            screens = fs::absolute(argv[++i]).string();
        else
            g_simOptions.push_back(argv[i]);
    }
    const std::string simPath = fs::absolute(argv[1]).string();
    const std::string out = fs::absolute(argv[2]).string();
    std::string pattern = (fs::temp_directory_path() / "tarvic-shots-XXXXXX").string();
    const std::string dir = mkdtemp(pattern.data());
    fs::current_path(dir);
    const uint8_t config[5] = {1, 0, 0, 0, 1};   // COM1, "ZX-Quendor" at 115,200 baud
    std::FILE* f = std::fopen("Tarvic.cfg", "wb");
    std::fwrite(config, 1, sizeof config, f);
    std::fclose(f);

    CChildProcess sim;
    if (!StartSim(sim, simPath, dir)) {
        std::cerr << "tarvic-screenshots: tarvic-sim did not start\n";
        return 1;
    }
    // Every box is answered with OK, as a user would after reading it.
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->done(QMessageBox::Ok);
    });
    boxes.start(300);

    CMainWindow window;
    window.Start();
    window.show();
    Press(window, "1004");                   // Log IN
    Press(window, "1038");                   // "Screen"
    Press(window, "1003");                   // RX block: the screen the board holds
    Save(window, out + "/window-at-rest.png");

    QTimer::singleShot(4000, [&] {
        Save(window, out + "/window-long-command.png");
        window.findChild<QPushButton*>("cancel")->click();
    });
    Press(window, "32781");                  // 128K SnapShot, cancelled halfway

    sim.Stop(2000);                          // the board goes away: the status bar says so...
    RunUntil([&] { return window.findChild<QLabel*>("lineState")->text().contains("hung up"); });
    StartSim(sim, simPath, dir);             // ...and it comes back
    Press(window, "32814");                  // Options > Reconnect
    Press(window, "1004");                   // Log IN again
    Save(window, out + "/window-after-reconnect.png");

    // Widened: a 48K snapshot saved, its file and size in the status bar.
    window.resize(window.width() + 300, window.height());
    QTimer saveAs;
    QObject::connect(&saveAs, &QTimer::timeout, [&saveAs] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!files)
            return;
        saveAs.stop();
        files->findChild<QLineEdit*>("fileNameEdit")->setText("misifu");
        QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
    });
    saveAs.start(100);
    Press(window, "32775");                  // 48K SnapShot
    Save(window, out + "/window-wide.png");

    // A screen smaller than the window: the controls scroll, the menu and
    // the status bar stay in view.
    window.FitScreen(QSize(1024, 600));
    Save(window, out + "/window-small-screen.png");

    if (!screens.empty())
        ShootBrowser(window, screens, out);

    window.close();
    window.ShutDown();
    sim.Stop(2000);
    fs::current_path(out);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return 0;
}
