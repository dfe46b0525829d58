// SPDX-License-Identifier: GPL-3.0-or-later
// One 128K slot through the slot runs against tarvic-sim --pace, which sends
// at the line speed of hardware type 1 (115,200 baud, 10 bits a byte). A card
// sector read is 4 bytes out, the '*' and 515 bytes back: 520 bytes, 45.1 ms.
// Target: a backup of the slot (256 data sectors and its FAT sector) within
// 5 % of their line time, at under 5 % of one core.
//
// The simulator paces only what it sends, so a read costs its line time here
// and a write (517 bytes from the PC, one byte back) far less.
//
// Counters: vs_line, the run's time over the line time of its sector reads;
// cpu, the program's own CPU time (user + sys) over the run's time. The
// "hold" variants make the simulator hold back short replies as a USB serial
// adapter with a latency timer of that many ms does.

#include "QuietFrontEnd.h"
#include "app/AnsweringFrontEnd.h"
#include "app/CompanionDlg.h"
#include "card/CardState.h"
#include "card/commands/CardHandlers.h"
#include "card/formats/CardLayout.h"
#include "support/ProcessRunner.h"
#include "link/commands/LinkHandlers.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

constexpr double kLineBytesPerSecond = 115200.0 / 10;
constexpr int kSlot = 1;
constexpr int kSectors = 1 + Card::kSlotSectors;   // the FAT sector and the data

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A start directory with the simulated board on COM1, its card holding one
// 128K snapshot in slot 1, and the program started and logged in there.
class CCardBench {
public:
    explicit CCardBench(int holdMs)
    {
        char pattern[] = "/tmp/tarvic-card-bench-XXXXXX";
        m_dir = ::mkdtemp(pattern) ? pattern : "";
        std::ofstream(m_dir + "/Tarvic.cfg", std::ios::binary).write("\x01\x00\x00\x00\x01", 5);
        const std::string card = m_dir + "/card.img";
        m_sim.Start({TARVIC_SIM, "--dir", m_dir, "--hardware", "1", "--pace", "--card", card, "--card-mb", "64",
                     "--format-card", "0", "--hold-short-replies", std::to_string(holdMs)},
                    m_dir);
        ready = m_sim.ReadLine(10000).value_or("").rfind("ready", 0) == 0;
        uint8_t entry[Card::kSectorSize] = {};
        FatEntry(entry + Card::EntryOffsetOf(kSlot)).SetType(8);
        FatEntry(entry + Card::EntryOffsetOf(kSlot)).SetNameAsTyped("Bench");
        const int fd = ::open(card.c_str(), O_WRONLY);
        (void)!::pwrite(fd, entry, sizeof entry, 0);
        ::close(fd);

        fs::current_path(m_dir);
        session = std::make_unique<CCompanionDlg>(ui);
        session->OnInitDialog();
        ready = ready && EnsureLoggedIn(*session);
        CardState(*session).m_cardBase = 0;
        // The slot's .mmc file, for the restore and the verify.
        ready = ready && BackupSlots(*session, kSlot, kSlot, 0) == Outcome::Done;
    }
    ~CCardBench()
    {
        session->Link().port.Close();
        session.reset();
        m_sim.Stop(2000);
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    CQuietFrontEnd ui;
    std::unique_ptr<CCompanionDlg> session;
    bool ready = false;

private:
    std::string m_dir;
    CChildProcess m_sim;
};

template <class Run>
void Measure(benchmark::State& state, int holdMs, long lineBytes, Run run)
{
    CCardBench bench(holdMs);
    if (!bench.ready) {
        state.SkipWithError("the simulated board did not start");
        return;
    }
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = CpuSeconds();
        if (!run(*bench.session)) {
            state.SkipWithError(("the run failed: " + bench.ui.last).c_str());
            return;
        }
        cpu += CpuSeconds() - cpuStart;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        wall += seconds;
        state.SetIterationTime(seconds);
    }
    const double lineSeconds = lineBytes / kLineBytesPerSecond * state.iterations();
    state.counters["line_s"] = lineBytes / kLineBytesPerSecond;
    state.counters["vs_line"] = wall / lineSeconds;
    state.counters["cpu"] = cpu / wall;
}

// The 257 sector reads alone: what the line costs.
void BM_ReadSlotSectors(benchmark::State& state)
{
    Measure(state, int(state.range(0)), kSectors * kSectorReadLineBytes, [](CCompanionDlg& session) {
        Card::Sector sector;
        for (int i = 0; i < kSectors; ++i)
            if (!ReadSectorSilently(session, i == 0 ? 0 : Card::FirstDataSectorOf(kSlot) + i - 1, sector.data()).ok())
                return false;
        return true;
    });
}

// The whole backup run: the FAT sector, 256 data sectors, the file, the
// 200 ms pause after the item and the layout header (two reads, one write).
void BM_Backup128K(benchmark::State& state)
{
    Measure(state, int(state.range(0)), kSectors * kSectorReadLineBytes,
            [](CCompanionDlg& session) { return BackupSlots(session, kSlot, kSlot, 0) == Outcome::Done; });
}

// The FAT sector read and written back, 256 data sectors written. Only the
// simulator's replies are paced, so this is far below the line time.
void BM_Restore128K(benchmark::State& state)
{
    Measure(state, int(state.range(0)), kSectorReadLineBytes + (kSectors) * kSectorWriteLineBytes,
            [](CCompanionDlg& session) { return RestoreSlots(session, kSlot, kSlot, 0) == Outcome::Done; });
}

// The verify run: reads like the backup, with a 500 ms pause after the item.
void BM_Verify128K(benchmark::State& state)
{
    Measure(state, int(state.range(0)), kSectors * kSectorReadLineBytes,
            [](CCompanionDlg& session) { return VerifySlots(session, kSlot, kSlot, 0) == Outcome::Done; });
}

}  // namespace

BENCHMARK(BM_ReadSlotSectors)->Arg(0)->Arg(16)->Arg(1)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_Backup128K)->Arg(0)->Arg(16)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_Restore128K)->Arg(0)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_Verify128K)->Arg(0)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);
