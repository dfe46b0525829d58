// SPDX-License-Identifier: GPL-3.0-or-later
// Capture, upload and capture again against the simulated board: the file
// holds exactly what the board held, and the board then holds exactly what
// the uploaded file said, memory and registers.

#include "snapshot/formats/SnapFile.h"
#include "support/Bench.h"
#include "support/ProcessRunner.h"
#include "support/TestClock.h"
#include "snapshot/commands/SnapshotHandlers.h"
#include "link/commands/LinkHandlers.h"

#include <gtest/gtest.h>

namespace {

constexpr int kBank = 16384;
constexpr unsigned kSp = 0x7F00;             // inside the 16K area, so every kind may be taken
constexpr uint8_t kFlags = 0x06;             // interrupts on, mode 2

// The program started in a temporary directory whose COM1 is the simulated
// board, with a different known pattern in each of the eight RAM banks.
class CSimBench {
public:
    CSimBench()
    {
        std::vector<std::string> argv = {TARVIC_SIM, "--dir", bench.dir.Path(), "--hardware", "0",
                                         "--sp", "7F00", "--flags", "06"};
        for (int b = 0; b < 8; ++b) {
            banks[b] = Pattern(kBank, 40 + b);
            const std::string name = "bank" + std::to_string(b) + ".bin";
            WriteFileBytes(bench.dir.File(name), banks[b]);
            argv.push_back("--load");
            argv.push_back(bench.dir.File(name) + "@C000:" + std::to_string(b));
        }
        started = sim.Start(argv, bench.dir.Path());
        const std::optional<std::string> line = sim.ReadLine(10000);
        ready = started && line && line->rfind("ready COM1", 0) == 0;
        bench.session.SetClocks(clock, SystemWallClock());
        if (ready)
            bench.Start();
    }

    // What a capture of this kind must hold: $4000 is bank 5, $8000 bank 2,
    // $C000 the bank that $7FFD pages in (0 after start).
    Bytes Memory(SnapKind kind) const
    {
        switch (kind) {
        case SnapKind::K16: return banks[5];
        case SnapKind::K48: return banks[5] + banks[2] + banks[0];
        default: {
            Bytes all;
            for (const Bytes& b : banks)
                all = all + b;
            return all;
        }
        }
    }

    // Runs one capture command into `name`; the file's bytes, empty on failure.
    Bytes Capture(SnapKind kind, const std::string& name)
    {
        const std::string path = bench.dir.File("zx-data/" + name);
        bench.ui.saveFiles.push_back(path);
        if (kind == SnapKind::K16)
            EXPECT_EQ(OnSnapshot16K(bench.session), Outcome::Done);
        else if (kind == SnapKind::K48)
            EXPECT_EQ(OnSnapshot48K(bench.session), Outcome::Done);
        else
            EXPECT_EQ(OnSnapshot128K(bench.session), Outcome::Done);
        return ReadFileBytes(path);
    }

    CBench bench{0, false};
    CPeerProcessClock clock;                 // the simulated board runs on its own
    CChildProcess sim;                       // stopped before the bench goes
    Bytes banks[8];
    bool started = false;
    bool ready = false;
};

struct RoundTrip {
    const char* name;
    SnapKind kind;
    size_t fileSize;
    uint8_t savedFlags;                      // byte 12 as the file holds it
    uint8_t uploaded7FFD;                    // $7FFD in the edited file
};

const RoundTrip kRoundTrips[] = {
    {"16K", SnapKind::K16, 16403, kFlags | 0x08, 0x00},
    {"48K", SnapKind::K48, 49171, kFlags | 0x08, 0x03},   // the upper 16K goes to bank 3
    {"128K", SnapKind::K128, 131091, kFlags, 0x14},
};

}  // namespace

TEST(SnapshotRoundTrip, CaptureUploadCaptureAgainstTheSimulatedBoard)
{
    for (const RoundTrip& t : kRoundTrips) {
        SCOPED_TRACE(t.name);
        CSimBench sim;
        ASSERT_TRUE(sim.ready) << "the simulated board did not start";
        CBench& bench = sim.bench;
        ASSERT_TRUE(EnsureLoggedIn(bench.session));

        // 1. The capture holds what the board holds, laid out byte by byte.
        const Bytes first = sim.Capture(t.kind, "first.snap");
        EXPECT_EQ(bench.ui.Messages(), std::vector<std::string>{});
        ASSERT_EQ(first.size(), t.fileSize);
        const size_t memoryBytes = t.fileSize - 19;
        EXPECT_EQ(first[0], 0x12);
        EXPECT_TRUE(Bytes(first.begin() + 1, first.begin() + 1 + memoryBytes) == sim.Memory(t.kind));
        const uint8_t* regs = &first[1 + memoryBytes];
        EXPECT_EQ(regs[0] | regs[1] << 8, kSp);
        EXPECT_EQ(regs[11], 0x00);
        EXPECT_EQ(regs[12], t.savedFlags);
        EXPECT_EQ(bench.session.Link().logoutMode, 2);

        // 2. Another memory and other registers go up; the machine runs on.
        Bytes edited = first;
        for (size_t i = 1; i < 1 + memoryBytes; ++i)
            edited[i] ^= 0x5A;
        uint8_t* up = &edited[1 + memoryBytes];
        for (int i = 2; i <= 10; ++i)
            up[i] = static_cast<uint8_t>(0xA0 + i);
        up[11] = t.uploaded7FFD;
        up[13] = 0x02;                       // clock 14MHz
        up[16] = 0x1F;
        WriteFileBytes(bench.dir.File("zx-data/edited.snap"), edited);
        bench.ui.openFiles.push_back(bench.dir.File("zx-data/edited.snap"));
        EXPECT_EQ(UploadSnapshot(bench.session), Outcome::Done);
        EXPECT_EQ(bench.ui.Messages(), std::vector<std::string>{});
        EXPECT_FALSE(bench.session.Link().loggedIn);

        // 3. A second capture finds exactly the uploaded snapshot.
        ASSERT_TRUE(EnsureLoggedIn(bench.session));
        const Bytes second = sim.Capture(t.kind, "second.snap");
        EXPECT_EQ(bench.ui.Messages(), std::vector<std::string>{});
        ASSERT_EQ(second.size(), t.fileSize);
        EXPECT_TRUE(second == edited) << "first difference at offset "
                                      << (std::mismatch(second.begin(), second.end(), edited.begin()).first -
                                          second.begin());
    }
}
