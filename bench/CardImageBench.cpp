// SPDX-License-Identifier: GPL-3.0-or-later
// The slot runs on an image file, the way a card reader is used: no board,
// no line. Targets: one 128K slot backed up in under 10 ms; a whole store of
// 1,000 slots of 128K in under 5 s; the same store backed up again with
// --changed and nothing changed in under 1 s.
//
// The image sits in /tmp and is read through the page cache, as a card
// reader's device is after its first pass; the .mmc files and the logs are
// written through the program's one file writer (each file synced to disk).
// A restore flushes each item to the image before it counts it; its target:
// the 1,000 slots in under 3 s. A --changed backup over the whole FAT (8,192
// slots, 22 items, nothing changed) in under 1 s: the log is appended as it
// goes and put on disk once.

#include "QuietFrontEnd.h"
#include "app/AnsweringFrontEnd.h"
#include "app/CompanionDlg.h"
#include "card/CardState.h"
#include "card/commands/CardHandlers.h"
#include "card/formats/CardLayout.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A start directory holding card.img: a store at 0 with `slots` slots of
// 128K (type 8), each with its own data, and the program started there with
// its card commands on the image.
class CImageBench {
public:
    explicit CImageBench(int slots)
    {
        char pattern[] = "/tmp/tarvic-image-bench-XXXXXX";
        m_dir = ::mkdtemp(pattern) ? pattern : "";
        const std::string image = m_dir + "/card.img";
        const int fd = ::open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        std::vector<uint8_t> fat(size_t(Card::kFatSectors) * Card::kSectorSize, 0);
        fat[512] = Card::kSignature[0];
        fat[513] = Card::kSignature[1];
        for (int n = 0; n < slots; ++n) {
            FatEntry entry(fat.data() + Card::FatSectorOf(n) * Card::kSectorSize + Card::EntryOffsetOf(n));
            entry.SetType(8);
            entry.SetNameAsTyped("Slot" + std::to_string(n));
        }
        fat[0] = 0;                          // the header of FAT sector 0 stays 0
        fat[1] = 0;
        (void)!::pwrite(fd, fat.data(), fat.size(), 0);
        std::vector<uint8_t> data(size_t(Card::kSlotSectors) * Card::kSectorSize);
        for (int n = 0; n < slots; ++n) {
            for (size_t i = 0; i < data.size(); ++i)
                data[i] = uint8_t(i * 7 + n * 13);
            (void)!::pwrite(fd, data.data(), data.size(), off_t(Card::FirstDataSectorOf(n)) * Card::kSectorSize);
        }
        ::close(fd);

        fs::current_path(m_dir);
        session = std::make_unique<CCompanionDlg>(ui);
        CardState(*session).m_noSerialPort = true;
        session->OnInitDialog();
        std::string why;
        ready = UseCardFile(*session, image, why);
        CardState(*session).m_cardBase = 0;
    }
    ~CImageBench()
    {
        session.reset();
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    CQuietFrontEnd ui;
    std::unique_ptr<CCompanionDlg> session;
    bool ready = false;

private:
    std::string m_dir;
};

void BM_ImageBackup128K(benchmark::State& state)
{
    CImageBench bench(1);
    for (auto _ : state)
        if (!bench.ready || BackupSlots(*bench.session, 0, 0, 0) != Outcome::Done) {
            state.SkipWithError(("the run failed: " + bench.ui.last).c_str());
            return;
        }
}

void BM_ImageBackupStore(benchmark::State& state)
{
    const int slots = int(state.range(0));
    CImageBench bench(slots);
    for (auto _ : state)
        if (!bench.ready || BackupSlots(*bench.session, 0, slots - 1, 0) != Outcome::Done) {
            state.SkipWithError(("the run failed: " + bench.ui.last).c_str());
            return;
        }
}

// Everything backed up once before the timing; then nothing has changed.
// Slots up to `last` (the second argument) are walked.
void BM_ImageBackupStoreChanged(benchmark::State& state)
{
    const int slots = int(state.range(0)), last = int(state.range(1));
    CImageBench bench(slots);
    if (!bench.ready || BackupSlots(*bench.session, 0, slots - 1, 0) != Outcome::Done) {
        state.SkipWithError(("the first backup failed: " + bench.ui.last).c_str());
        return;
    }
    for (auto _ : state)
        if (BackupSlots(*bench.session, 0, last, 0, true) != Outcome::Done ||
            bench.ui.last.find(std::to_string(slots) + " Items unchanged.") == std::string::npos) {
            state.SkipWithError(("the run failed: " + bench.ui.last).c_str());
            return;
        }
}

// Every slot backed up once before the timing, then restored from its file,
// each item flushed to the image.
void BM_ImageRestoreStore(benchmark::State& state)
{
    const int slots = int(state.range(0));
    CImageBench bench(slots);
    if (!bench.ready || BackupSlots(*bench.session, 0, slots - 1, 0) != Outcome::Done) {
        state.SkipWithError(("the backup failed: " + bench.ui.last).c_str());
        return;
    }
    for (auto _ : state)
        if (RestoreSlots(*bench.session, 0, slots - 1, 0) != Outcome::Done) {
            state.SkipWithError(("the run failed: " + bench.ui.last).c_str());
            return;
        }
}

}  // namespace

BENCHMARK(BM_ImageBackup128K)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ImageBackupStore)->Arg(1000)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_ImageBackupStoreChanged)->Args({1000, 999})->Args({22, 8191})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImageRestoreStore)->Arg(1000)->Unit(benchmark::kSecond)->Iterations(2);
