// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program started in a temporary directory whose COM1 is the simulated
// board with its card in a file there, so that a test reads and writes card
// sectors directly while the program goes through the line.

#include "base/Clock.h"
#include "card/CardState.h"
#include "card/formats/CardLayout.h"
#include "support/Bench.h"
#include "support/ProcessRunner.h"
#include "support/TestClock.h"
#include "link/commands/LinkHandlers.h"
#include "card/commands/CardHandlers.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

// Long silences run on a pretend clock (CPeerProcessClock), so that the
// one-second idle waits of a sector the card refuses cost half a second.
class CCardSim {
public:
    // `extra`: more options for tarvic-sim, e.g. faults.
    explicit CCardSim(long storeMb = 256, std::vector<std::string> extra = {}, bool fastClock = true)
        : m_card(bench.dir.File("card.img"))
    {
        std::vector<std::string> argv = {TARVIC_SIM, "--dir", bench.dir.Path(), "--hardware", "1",
                                         "--card", m_card, "--card-mb", "1024"};
        if (storeMb >= 0) {
            argv.push_back("--format-card");
            argv.push_back(std::to_string(storeMb));
        }
        argv.insert(argv.end(), extra.begin(), extra.end());
        const bool started = sim.Start(argv, bench.dir.Path());
        const std::optional<std::string> line = sim.ReadLine(10000);
        ready = started && line && line->rfind("ready COM1", 0) == 0;
        base = storeMb < 0 ? 0 : storeMb * Card::kSectorsPerMb;
        if (fastClock)
            bench.session.SetClocks(m_fastClock, SystemWallClock());
        if (ready) {
            bench.Start();
            ready = EnsureLoggedIn(bench.session);
        }
        bench.ui.Clear();
    }

    Bytes Sector(int64_t n) const { return Sectors(n, 1); }
    Bytes Sectors(int64_t n, int count) const
    {
        Bytes out(size_t(count) * 512);
        const int fd = ::open(m_card.c_str(), O_RDONLY);
        const ssize_t got = ::pread(fd, out.data(), out.size(), off_t(n) * 512);
        ::close(fd);
        if (got != ssize_t(out.size()))
            out.clear();
        return out;
    }
    void Put(int64_t n, const Bytes& bytes) const
    {
        const int fd = ::open(m_card.c_str(), O_WRONLY);
        (void)!::pwrite(fd, bytes.data(), bytes.size(), off_t(n) * 512);
        ::close(fd);
    }
    // The 64-byte entry of `slot` in the store.
    Bytes Entry(int slot) const
    {
        const Bytes fat = Sector(base + Card::FatSectorOf(slot));
        return Bytes(fat.begin() + Card::EntryOffsetOf(slot), fat.begin() + Card::EntryOffsetOf(slot) + 64);
    }
    void PutEntry(int slot, const Bytes& entry) const
    {
        Bytes fat = Sector(base + Card::FatSectorOf(slot));
        std::copy(entry.begin(), entry.end(), fat.begin() + Card::EntryOffsetOf(slot));
        Put(base + Card::FatSectorOf(slot), fat);
    }
    int64_t DataSector(int slot, int i = 0) const { return base + Card::FirstDataSectorOf(slot) + i; }

    CCardState& Card() { return CardState(bench.session); }

    CBench bench{1, false};
    CChildProcess sim;                       // stopped before the bench goes
    int64_t base = 0;
    bool ready = false;

private:
    std::string m_card;
    CPeerProcessClock m_fastClock;
};

// An entry: type, name as the board's editor writes it, a recognisable rest.
inline Bytes MakeEntry(uint8_t type, const std::string& name, int seed)
{
    Bytes e = Pattern(64, seed);
    FatEntry view(e.data());
    view.SetType(type);
    view.SetNameAsTyped(name);
    return e;
}
