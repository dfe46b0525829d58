// SPDX-License-Identifier: GPL-3.0-or-later
// "Browse Snapshots" without a board: every tile of a store of 1,000 slots
// on an image file (as from a card reader), and of a folder of 1,000 .snap
// files, each screen read and drawn as its tile. Targets: under 1 s each.
//
// The store holds 128K snapshots (their screens in bank 5 or 7, half of them
// each); the folder 48K and 128K snapshots. Both sit in /tmp and are read
// through the page cache, as a reader's device is after its first pass.
// Only the sectors or bytes that hold a screen are read: 14 sectors a slot.
//
// Through the board (tarvic-sim --pace, 115,200 baud), a second look at a
// store of 1,000 slots whose screens the first look kept reads only the FAT:
// 125 sectors, some 5.6 s of line. Target: under 10 s.

#include "QuietFrontEnd.h"
#include "app/AnsweringFrontEnd.h"
#include "app/CompanionDlg.h"
#include "card/CardState.h"
#include "card/commands/CardHandlers.h"
#include "card/dialogs/BrowseDlg.h"
#include "card/exchanges/CardSector.h"
#include "card/formats/CardLayout.h"
#include "link/commands/LinkHandlers.h"
#include "support/ProcessRunner.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Opens the source the bench set, then closes the browser; messages are kept.
class CBrowseFrontEnd : public CQuietFrontEnd {
public:
    bool Answer(CModalDlg& modal) override
    {
        auto* box = As<CBrowseDlg>(modal);
        if (!box || box->m_opened)
            return false;
        box->m_source = source;
        box->m_firstText = "0";
        box->m_lastText = std::to_string(slots - 1);
        box->m_folders = {"zx-data"};
        return box->OnAction(CBrowseDlg::kOpen);
    }
    int source = CBrowseDlg::kCard;
    int slots = 0;
};

class CScreensBench {
public:
    CScreensBench()
    {
        char pattern[] = "/tmp/tarvic-screens-bench-XXXXXX";
        m_dir = ::mkdtemp(pattern) ? pattern : "";
        fs::current_path(m_dir);
    }
    ~CScreensBench()
    {
        session.reset();
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    // Without a board, unless the board on COM1 is to be used.
    void Start(bool board = false)
    {
        session = std::make_unique<CCompanionDlg>(ui);
        CardState(*session).m_noSerialPort = !board;
        session->OnInitDialog();
    }
    // The browser's run, then every tile drawn as the window draws it.
    bool Browse(benchmark::State& state)
    {
        if (BrowseSnapshots(*session) != Outcome::Done) {
            state.SkipWithError(("the browse failed: " + ui.last).c_str());
            return false;
        }
        CBrowseList& items = CardState(*session).browseDlg.m_items;
        size_t screens = 0;
        std::vector<uint8_t> tile(ItemScreen::kTileBytes);
        for (size_t i = 0; i < items.Size(); ++i) {
            const CBrowseItem item = items.At(i);
            DrawTile(item.screen, tile.data());
            screens += item.screen.HasScreen() ? 1 : 0;
        }
        benchmark::DoNotOptimize(tile.data());
        if (screens != size_t(ui.slots)) {
            state.SkipWithError(("only " + std::to_string(screens) + " screens").c_str());
            return false;
        }
        return true;
    }
    const std::string& Dir() const { return m_dir; }

    CBrowseFrontEnd ui;
    std::unique_ptr<CCompanionDlg> session;

private:
    std::string m_dir;
};

void BM_ImageStoreTiles(benchmark::State& state)
{
    const int slots = int(state.range(0));
    CScreensBench bench;
    const std::string image = bench.Dir() + "/card.img";
    const int fd = ::open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    std::vector<uint8_t> fat(size_t(Card::kFatSectors) * Card::kSectorSize, 0);
    fat[512] = Card::kSignature[0];
    fat[513] = Card::kSignature[1];
    for (int n = 0; n < slots; ++n) {
        FatEntry entry(fat.data() + Card::FatSectorOf(n) * Card::kSectorSize + Card::EntryOffsetOf(n));
        entry.SetType(8);
        entry.SetNameAsTyped("Slot" + std::to_string(n));
        entry[FatEntry::k7FFD] = n % 2 ? 0x08 : 0x00;
    }
    fat[0] = fat[1] = 0;
    (void)!::pwrite(fd, fat.data(), fat.size(), 0);
    std::vector<uint8_t> data(size_t(Card::kSlotSectors) * Card::kSectorSize);
    for (int n = 0; n < slots; ++n) {
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i * 7 + n * 13);
        (void)!::pwrite(fd, data.data(), data.size(), off_t(Card::FirstDataSectorOf(n)) * Card::kSectorSize);
    }
    ::close(fd);
    bench.Start();
    std::string why;
    if (!UseCardFile(*bench.session, image, why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    bench.ui.slots = slots;
    for (auto _ : state)
        if (!bench.Browse(state))
            return;
}

void BM_FolderOfSnapTiles(benchmark::State& state)
{
    const int files = int(state.range(0));
    CScreensBench bench;
    fs::create_directories(bench.Dir() + "/zx-data");
    for (int n = 0; n < files; ++n) {
        const size_t memory = n % 4 ? 49152 : 131072;
        std::vector<uint8_t> snap(1 + memory + 18);
        snap[0] = 18;
        for (size_t i = 1; i < snap.size(); ++i)
            snap[i] = uint8_t(i * 5 + n);
        const std::string path = bench.Dir() + "/zx-data/game" + std::to_string(n) + ".snap";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        (void)!::write(fd, snap.data(), snap.size());
        ::close(fd);
    }
    bench.Start();
    bench.ui.source = CBrowseDlg::kFolder;
    bench.ui.slots = files;
    for (auto _ : state)
        if (!bench.Browse(state))
            return;
}

// Slots 0 to slots-1 of the store at 0 of a card image: each a 48K snapshot
// named after its slot, its data left as the image holds it.
void FillFat(const std::string& card, int slots)
{
    const int fd = ::open(card.c_str(), O_RDWR);
    Card::Sector sector;
    for (int64_t number = 0; number <= Card::FatSectorOf(slots - 1); ++number) {
        (void)!::pread(fd, sector.data(), sector.size(), off_t(number) * Card::kSectorSize);
        for (int n = int(number) * Card::kEntriesPerSector; n < slots && Card::FatSectorOf(n) == number; ++n) {
            FatEntry entry(sector.data() + Card::EntryOffsetOf(n));
            entry.SetType(2);
            entry.SetNameAsTyped("Slot" + std::to_string(n));
        }
        (void)!::pwrite(fd, sector.data(), sector.size(), off_t(number) * Card::kSectorSize);
    }
    ::fsync(fd);
    ::close(fd);
}

// The board on COM1 of the bench's start directory, with the card image;
// paced or not.
bool StartBoard(CChildProcess& sim, const std::string& dir, bool paced, bool format)
{
    std::vector<std::string> argv = {TARVIC_SIM, "--dir", dir, "--hardware", "1", "--card", dir + "/card.img",
                                     "--card-mb", "140"};
    if (format)
        argv.insert(argv.end(), {"--format-card", "0"});
    if (paced)
        argv.push_back("--pace");
    return sim.Start(argv, dir) && sim.ReadLine(10000).value_or("").rfind("ready", 0) == 0;
}

// One look through the board: the program started in the bench's directory,
// logged in, the browser opened on slots 0 to slots-1 and closed.
bool LookThroughBoard(CScreensBench& bench, benchmark::State& state, double* seconds)
{
    bench.Start(true);
    if (!EnsureLoggedIn(*bench.session)) {
        state.SkipWithError("no log-in");
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    const bool looked = bench.Browse(state);
    if (seconds)
        *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bench.session->Link().port.Close();
    bench.session.reset();
    return looked;
}

void BM_BoardStoreSecondLook(benchmark::State& state)
{
    const int slots = int(state.range(0));
    CScreensBench bench;
    std::ofstream(bench.Dir() + "/Tarvic.cfg", std::ios::binary).write("\x01\x00\x00\x00\x01", 5);
    bench.ui.slots = slots;
    {
        // The first look, on a board that answers as fast as the terminal
        // goes: every screen read once and kept.
        CChildProcess sim;
        if (!StartBoard(sim, bench.Dir(), false, true)) {
            state.SkipWithError("the simulated board did not start");
            return;
        }
        FillFat(bench.Dir() + "/card.img", slots);
        const bool looked = LookThroughBoard(bench, state, nullptr);
        sim.Stop(2000);
        if (!looked)
            return;
    }
    CChildProcess sim;
    if (!StartBoard(sim, bench.Dir(), true, false)) {
        state.SkipWithError("the simulated board did not start again");
        return;
    }
    for (auto _ : state) {
        double seconds = 0;
        if (!LookThroughBoard(bench, state, &seconds))
            break;
        state.SetIterationTime(seconds);
    }
    const int64_t fatSectors = Card::FatSectorOf(slots - 1) + 1;
    state.counters["fat_sectors"] = double(fatSectors);
    state.counters["line_s"] = fatSectors * kSectorReadLineBytes / (115200.0 / 10);
    sim.Stop(2000);
}

}  // namespace

BENCHMARK(BM_BoardStoreSecondLook)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();
BENCHMARK(BM_ImageStoreTiles)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FolderOfSnapTiles)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
