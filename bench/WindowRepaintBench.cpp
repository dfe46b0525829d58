// SPDX-License-Identifier: GPL-3.0-or-later
// How long the window goes without a repaint while a command waits on the
// line: a paced 48K "RX block" against tarvic-sim at 115,200 baud (about
// 4.3 s on the line), the command on a thread of its own. Target: no gap
// over 100 ms, also under stress-ng --cpu 2.
//
// The view is asked to repaint every 10 ms by a timer, as an animation or a
// window dragged over it would; each paint that reaches it is timed. The
// longest gap between two paints during the command is the figure.
//
// The same for "Browse Snapshots" while 24 tiles of the board's card fill
// in through the paced line (14 sectors each, some 16 s): the grid is the
// widget asked and timed.

#include "card/CardState.h"
#include "card/commands/CardHandlers.h"
#include "card/formats/CardLayout.h"
#include "support/ProcessRunner.h"
#include "window/MainWindow.h"
#include "window/card/BrowseView.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kAskRepaintEveryMs = 10;
constexpr int kFollowEveryMs = 5;
constexpr int kSimReadyMs = 5000;

// Times every paint event of one widget.
class CPaintClock : public QObject {
public:
    explicit CPaintClock(QWidget* watched) { watched->installEventFilter(this); m_clock.start(); }
    std::vector<int64_t> paints;             // ms since start

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            paints.push_back(m_clock.elapsed());
        return false;
    }

private:
    QElapsedTimer m_clock;
};

// The window goes on until `done` holds.
void RunUntil(const std::function<bool()>& done)
{
    while (!done()) {
        QEventLoop loop;
        QTimer::singleShot(kAskRepaintEveryMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// The longest and the mean gap between the paints timed.
void NoteGaps(const std::vector<int64_t>& t, double& longest, double& mean, double& paints)
{
    for (size_t i = 1; i < t.size(); ++i)
        longest = std::max(longest, double(t[i] - t[i - 1]));
    if (t.size() > 1)
        mean = double(t.back() - t.front()) / double(t.size() - 1);
    paints = double(t.size());
}

void SetField(CMainWindow& window, int id, const char* text)
{
    window.findChild<QLineEdit*>(QString::number(id))->setText(text);
}

void BM_RepaintGapDuringPaced48KReceive(benchmark::State& state)
{
    std::string pattern = (fs::temp_directory_path() / "tarvic-bench-XXXXXX").string();
    const std::string dir = mkdtemp(pattern.data());
    CChildProcess sim;
    if (!sim.Start({TARVIC_SIM_PATH, "--dir", dir, "--hardware", "1", "--pace"}, dir) ||
        sim.ReadLine(kSimReadyMs).value_or("").rfind("ready COM", 0) != 0) {
        state.SkipWithError("tarvic-sim did not start");
        return;
    }
    const uint8_t config[5] = {1, 0, 0, 0, 1};   // COM1, type 1: 115,200 baud
    std::FILE* f = std::fopen((dir + "/Tarvic.cfg").c_str(), "wb");
    std::fwrite(config, 1, sizeof config, f);
    std::fclose(f);
    const fs::path previous = fs::current_path();
    fs::current_path(dir);

    double longest = 0, mean = 0, paints = 0;
    {
        CMainWindow window;
        window.Start();
        window.show();
        QApplication::processEvents();
        SetField(window, 1019, "16384");
        SetField(window, 1020, "49152");
        SetField(window, 1033, "0");
        QWidget* view = window.findChild<QWidget*>("view");
        QTimer ask;
        QObject::connect(&ask, &QTimer::timeout, view, [view] { view->update(); });
        ask.start(kAskRepaintEveryMs);

        for (auto _ : state) {
            CPaintClock clock(view);
            window.findChild<QPushButton*>("1003")->click();   // on the command's thread
            while (window.CommandRunning()) {
                QEventLoop loop;
                QTimer::singleShot(kAskRepaintEveryMs, &loop, &QEventLoop::quit);
                loop.exec();
            }
            NoteGaps(clock.paints, longest, mean, paints);
        }
        ask.stop();
        window.close();
        window.ShutDown();
    }
    state.counters["longest_gap_ms"] = longest;
    state.counters["mean_gap_ms"] = mean;
    state.counters["paints"] = paints;
    fs::current_path(previous);
    sim.Stop(2000);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}
BENCHMARK(BM_RepaintGapDuringPaced48KReceive)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Slots 0 to count-1 of the simulated card's store: 48K snapshots.
void FillFat(const std::string& card, int count)
{
    const int fd = ::open(card.c_str(), O_RDWR);
    Card::Sector sector;
    for (int64_t number = 0; number <= Card::FatSectorOf(count - 1); ++number) {
        (void)!::pread(fd, sector.data(), sector.size(), off_t(number) * Card::kSectorSize);
        for (int n = 0; n < Card::kEntriesPerSector; ++n) {
            FatEntry entry(sector.data() + n * Card::kEntrySize);
            entry.SetType(2);
            entry.SetNameAsTyped("Game" + std::to_string(number * Card::kEntriesPerSector + n));
        }
        (void)!::pwrite(fd, sector.data(), sector.size(), off_t(number) * Card::kSectorSize);
    }
    ::close(fd);
}

void BM_RepaintGapWhileTilesLoad(benchmark::State& state)
{
    constexpr int kSlots = 24;
    std::string pattern = (fs::temp_directory_path() / "tarvic-bench-XXXXXX").string();
    const std::string dir = mkdtemp(pattern.data());
    CChildProcess sim;
    if (!sim.Start({TARVIC_SIM_PATH, "--dir", dir, "--hardware", "1", "--pace", "--card", "card.img", "--card-mb",
                    "8", "--format-card", "0"},
                   dir) ||
        sim.ReadLine(kSimReadyMs).value_or("").rfind("ready COM", 0) != 0) {
        state.SkipWithError("tarvic-sim did not start");
        return;
    }
    FillFat(dir + "/card.img", kSlots);
    const uint8_t config[5] = {1, 0, 0, 0, 1};
    std::FILE* f = std::fopen((dir + "/Tarvic.cfg").c_str(), "wb");
    std::fwrite(config, 1, sizeof config, f);
    std::fclose(f);
    const fs::path previous = fs::current_path();
    fs::current_path(dir);

    double longest = 0, mean = 0, paints = 0;
    int loaded = 0;
    {
        CMainWindow window;
        window.Start();
        window.show();
        window.findChild<QPushButton*>("1004")->click();   // Log IN
        RunUntil([&] { return !window.CommandRunning(); });
        const CBrowseList& items = CardState(window.Dlg()).browseDlg.m_items;
        for (auto _ : state) {
            // The browser waits for the user inside the command's question, in
            // a loop of its own where no loop of this bench runs again: a timer
            // follows it there, times the reading and closes it.
            CBrowseView* view = nullptr;
            std::unique_ptr<CPaintClock> clock;
            QTimer ask, follow;
            bool closed = false;
            QObject::connect(&follow, &QTimer::timeout, [&] {
                if (!view) {
                    view = window.findChild<CBrowseView*>();
                    if (!view || view->WaitsForUser()) {
                        view = nullptr;
                        return;
                    }
                    QWidget* grid = view->findChild<QListWidget*>("tiles")->viewport();
                    clock = std::make_unique<CPaintClock>(grid);
                    QObject::connect(&ask, &QTimer::timeout, grid, [grid] { grid->update(); });
                    ask.start(kAskRepaintEveryMs);
                } else if (view->WaitsForUser() && !closed) {
                    ask.stop();
                    NoteGaps(clock->paints, longest, mean, paints);
                    for (size_t i = 0; i < items.Size(); ++i)
                        loaded += items.At(i).loaded && items.At(i).screen.HasScreen() ? 1 : 0;
                    closed = true;
                    follow.stop();
                    view->findChild<QPushButton*>("close")->click();
                }
            });
            follow.start(kFollowEveryMs);
            window.findChild<QAction*>("32816")->trigger();   // Browse Snapshots…
            RunUntil([&] { return closed && !window.CommandRunning(); });
        }
        window.close();
        window.ShutDown();
    }
    if (loaded < kSlots)
        state.SkipWithError("not every tile came");
    state.counters["longest_gap_ms"] = longest;
    state.counters["mean_gap_ms"] = mean;
    state.counters["paints"] = paints;
    state.counters["tiles"] = loaded;
    fs::current_path(previous);
    sim.Stop(2000);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}
BENCHMARK(BM_RepaintGapWhileTilesLoad)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");     // no display needed
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
