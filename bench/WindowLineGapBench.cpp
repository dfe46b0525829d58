// SPDX-License-Identifier: GPL-3.0-or-later
// How long the window's program itself leaves the line waiting while a card
// restore runs through the window against tarvic-sim --pace at 115,200 baud,
// and the window repaints all the time. Each sector written is 'X', the
// board's '*', the sector's 517 bytes and the board's '*'; a board drops an
// exchange after 300 ms of silence in the middle of it, so the program's
// answer to each '*' must never wait for the window.
//
// The port's own trace stamps every burst the program reads and sends, on
// the command's thread: a gap is the time from the program reading the
// board's '*' to its next bytes leaving ('X' after a sector's '*', the
// sector's data after the '*' to its 'X'). Figures: the gaps' p50, p99 and
// maximum. The simulator's --trace gives the same gaps as the board saw them
// (line_*): those add the simulator's own wake-ups on a loaded machine.
//
// The argument is what each repaint of the view costs the window's thread,
// in milliseconds of CPU (0: an idle window; 15: a window busy repainting
// as fast as it can be asked, every 5 ms). Targets: p99 at most 5 ms and the
// longest gap at most 50 ms, with two busy loops beside it.

#include "card/formats/CardLayout.h"
#include "support/ProcessRunner.h"
#include "window/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kSimReadyMs = 10000;
constexpr int kAskRepaintEveryMs = 5;
constexpr int kBackupRestoreCommand = 32784;
constexpr int kSlot = 1;
constexpr uint8_t k48K = 2;                  // an item of 96 sectors: some 4.5 s on the line

// Each paint of the watched widget costs `costMs` of the thread's time.
class CCostlyPaint : public QObject {
public:
    CCostlyPaint(QWidget* watched, int costMs) : m_costMs(costMs) { watched->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_costMs > 0) {
            QElapsedTimer spent;
            spent.start();
            while (spent.elapsed() < m_costMs) {
            }
        }
        return false;
    }

private:
    int m_costMs;
};

// The backup dialog asks for the restore of the one slot; every box is
// answered with OK.
void AnswerModals()
{
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible())
        return;
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        box->done(QMessageBox::Ok);
        return;
    }
    auto* first = dialog->findChild<QLineEdit*>("1070");
    auto* last = dialog->findChild<QLineEdit*>("1071");
    auto* restore = dialog->findChild<QPushButton*>("1069");
    if (first && last && restore) {
        first->setText(QString::number(kSlot));
        last->setText(QString::number(kSlot));
        restore->click();
    } else {
        dialog->reject();
    }
}

void RunUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer spent;
    spent.start();
    while (!done() && spent.elapsed() < limitMs) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

struct CBurst {
    double seconds;
    bool fromBoard;
    std::string bytes;                       // "58" or "2A" or "00 01 ..."
};

// The port's bursts as the program read and sent them, from the command's thread.
class CPortTrace {
public:
    void Add(char dir, const uint8_t* bytes, uint32_t n)
    {
        std::string hex;
        for (uint32_t i = 0; i < n; ++i) {
            char b[4];
            std::snprintf(b, sizeof b, i ? " %02X" : "%02X", bytes[i]);
            hex += b;
        }
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bursts.push_back({now, dir == '<', hex});
    }
    std::vector<CBurst> Bursts()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bursts;
    }

private:
    std::mutex m_mutex;
    std::vector<CBurst> m_bursts;
};

std::vector<CBurst> ReadTrace(const std::string& path)
{
    std::vector<CBurst> bursts;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        double seconds = 0;
        std::string direction;
        if (!(fields >> seconds >> direction) || (direction != "rx" && direction != "tx"))
            continue;
        std::string bytes;
        std::getline(fields >> std::ws, bytes);
        bursts.push_back({seconds, direction == "tx", bytes});
    }
    return bursts;
}

// The program's answer times to the board's '*' inside the sector writes:
// 'X', '*' then the data; the data, '*' then the next sector's 'X'.
std::vector<double> SectorWriteGapsMs(const std::vector<CBurst>& bursts)
{
    const auto startsWithX = [](const CBurst& b) { return !b.fromBoard && b.bytes.rfind("58", 0) == 0; };
    std::vector<double> gaps;
    for (size_t i = 1; i + 1 < bursts.size(); ++i) {
        const CBurst& ack = bursts[i];
        const CBurst& next = bursts[i + 1];
        if (!ack.fromBoard || ack.bytes != "2A" || next.fromBoard)
            continue;
        const bool dataAfterLetter = bursts[i - 1].bytes == "58" && !bursts[i - 1].fromBoard;
        if (dataAfterLetter || startsWithX(next))
            gaps.push_back((next.seconds - ack.seconds) * 1000.0);
    }
    return gaps;
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

void WriteBackupFile(const std::string& dir)
{
    std::vector<uint8_t> item(Card::kEntrySize, 0);
    FatEntry entry(item.data());
    entry.SetType(k48K);
    entry.SetNameAsTyped("Bench");
    const int extent = SlotType{k48K}.Extent();
    for (int i = 0; i < extent * Card::kSectorSize; ++i)
        item.push_back(uint8_t(i * 7 + i / 512));
    fs::create_directories(dir + "/mmc-backup");
    std::ofstream(dir + "/mmc-backup/[0001] Bench (48K).mmc", std::ios::binary)
        .write(reinterpret_cast<const char*>(item.data()), std::streamsize(item.size()));
}

void BM_LineGapDuringPacedRestore(benchmark::State& state)
{
    const int paintCostMs = int(state.range(0));
    std::string pattern = (fs::temp_directory_path() / "tarvic-bench-XXXXXX").string();
    const std::string dir = mkdtemp(pattern.data());
    const std::string trace = dir + "/trace.txt";
    CChildProcess sim;
    if (!sim.Start({TARVIC_SIM_PATH, "--dir", dir, "--hardware", "1", "--pace", "--card", dir + "/card.img",
                    "--card-mb", "64", "--format-card", "0", "--trace", trace},
                   dir) ||
        sim.ReadLine(kSimReadyMs).value_or("").rfind("ready COM", 0) != 0) {
        state.SkipWithError("tarvic-sim did not start");
        return;
    }
    const uint8_t config[5] = {1, 0, 0, 0, 1};   // COM1, type 1: 115,200 baud
    std::ofstream(dir + "/Tarvic.cfg", std::ios::binary).write(reinterpret_cast<const char*>(config), 5);
    WriteBackupFile(dir);
    const fs::path previous = fs::current_path();
    fs::current_path(dir);

    double restoreSeconds = 0;
    Outcome outcome = Outcome::Failed;
    CPortTrace portTrace;
    {
        CMainWindow window;
        window.Start();
        window.show();
        window.Dlg().Link().port.SetTrace(
            [&portTrace](char dir, const uint8_t* bytes, uint32_t n, bool) { portTrace.Add(dir, bytes, n); });
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, &AnswerModals);
        answer.start(10);
        QWidget* view = window.findChild<QWidget*>("view");
        CCostlyPaint cost(view, paintCostMs);
        QTimer ask;
        QObject::connect(&ask, &QTimer::timeout, view, [view] { view->update(); });
        ask.start(kAskRepaintEveryMs);

        for (auto _ : state) {
            QElapsedTimer took;
            took.start();
            window.findChild<QAction*>(QString::number(kBackupRestoreCommand))->trigger();
            RunUntil([&] { return !window.CommandRunning(); }, 120000);
            restoreSeconds = double(took.elapsed()) / 1000.0;
            outcome = window.LastOutcome().value_or(Outcome::Failed);
        }
        ask.stop();
        answer.stop();
        window.close();
        window.ShutDown();
    }
    fs::current_path(previous);
    sim.Stop(5000);                          // the trace is whole once the simulator has ended
    const std::vector<double> gaps = SectorWriteGapsMs(portTrace.Bursts());
    const std::vector<double> lineGaps = SectorWriteGapsMs(ReadTrace(trace));
    if (outcome != Outcome::Done)
        state.SkipWithError("the restore did not succeed");
    state.counters["gaps"] = double(gaps.size());
    state.counters["p50_ms"] = Percentile(gaps, 0.50);
    state.counters["p99_ms"] = Percentile(gaps, 0.99);
    state.counters["max_ms"] = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
    state.counters["line_p99_ms"] = Percentile(lineGaps, 0.99);
    state.counters["line_max_ms"] = lineGaps.empty() ? 0 : *std::max_element(lineGaps.begin(), lineGaps.end());
    state.counters["restore_s"] = restoreSeconds;
    // TARVIC_BENCH_KEEP=1 keeps the trace for a look at the longest gaps.
    if (std::getenv("TARVIC_BENCH_KEEP")) {
        state.SetLabel(trace);
        return;
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}
BENCHMARK(BM_LineGapDuringPacedRestore)->Arg(0)->Arg(15)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
