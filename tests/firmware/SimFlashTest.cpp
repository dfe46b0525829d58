// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware commands against the simulated board, a process of its own:
// the real .bit files programmed into its NOR-like SPI flash and compared byte
// for byte, chip dumps, the clock set and read back, and the board's faults.

#include "firmware/FirmwareState.h"
#include "firmware/commands/FirmwareHandlers.h"
#include "firmware/commands/FirmwareSteps.h"
#include "firmware/exchanges/Loader.h"
#include "firmware/formats/BitFile.h"
#include "support/Bench.h"
#include "support/ProcessRunner.h"
#include "tests/firmware/FirmwareBench.h"
#include "link/commands/LinkHandlers.h"

#include <gtest/gtest.h>

namespace {

// The size of one bank, and also of one loader block: the tests below send and read blocks with
// it.
constexpr int kBank = 16384;

std::string Testdata(const std::string& name)
{
    return std::string(TARVIC_TESTDATA) + "/" + name;
}

// The program on the fast clock, its COM1 the simulated board.
class CSimFirmware {
public:
    // Starts the simulator and waits up to 10 seconds for its ready line before the program opens
    // its side. If the process doesn't start or says something else, ready stays false and the
    // program isn't started, so each test must assert ready first.
    explicit CSimFirmware(uint8_t type, std::vector<std::string> extra = {})
        : bench(type, false), wall(LocalTime(2023, 12, 31, 23, 59, 58, 0))
    {
        std::vector<std::string> argv = {TARVIC_SIM, "--dir", bench.dir.Path(), "--hardware",
                                         std::to_string(type)};
        argv.insert(argv.end(), extra.begin(), extra.end());
        // ReadLine runs only if the start succeeded; otherwise the line stays empty.
        const std::optional<std::string> line = sim.Start(argv, bench.dir.Path()) ? sim.ReadLine(10000) : std::nullopt;
        // rfind with position 0 looks at the start of the line only, so whatever follows the port
        // name is accepted.
        ready = line && line->rfind("ready COM1", 0) == 0;
        bench.session.SetClocks(clock, wall);
        if (ready)
            bench.Start();
    }
    // Closes the port while all members still exist. They then go in reverse order: the clocks,
    // the simulator, and the bench last.
    ~CSimFirmware() { bench.session.Link().port.Close(); }

    CCompanionDlg& Dlg() { return bench.session; }
    std::vector<std::string> Messages() const { return bench.ui.Messages(); }

    CBench bench;
    CChildProcess sim;                       // stopped before the bench goes
    CFastClock clock;
    CTestWallClock wall;
    bool ready = false;
};

// The flash from page 0 on, read with 'r', as many bytes as `n`.
Bytes ReadFlash(CCompanionDlg& session, size_t n)
{
    Bytes all;
    // Reads whole blocks, so the last one usually reaches past n and is cut below. For 54,664
    // bytes that makes four reads, 65,536 bytes, of which the first 54,664 are kept.
    for (uint16_t page = 0; all.size() < n; page += Loader::kPagesPerBlock) {
        Bytes piece(Loader::kBlockSize);
        // A short or failed read gives an empty result, which can't equal the non-empty stream it
        // is compared with.
        if (ReadPages(LoaderOf(session), page, piece.data()).received != Loader::kBlockSize)
            return {};
        all = all + piece;
    }
    all.resize(n);
    return all;
}

}  // namespace

TEST(SimFlash, RealBitFilesProgramAndCompare)
{
    for (const char* name : {"xc3s50an.bit", "xc3s200an.bit", "xc3s250e_godil.bit"}) {
        SCOPED_TRACE(name);
        CSimFirmware fw(1);
        ASSERT_TRUE(fw.ready);
        const Bytes file = ReadFileBytes(Testdata(name));
        const CBitFile bit = ParseBitFile(file);
        ASSERT_TRUE(bit.ok());
        const Bytes stream(file.begin() + bit.bitstreamOffset, file.end());

        // One entry for the program command and one for the compare, each of which asks for its
        // file. Only programming asks for a confirmation, hence the single answer.
        fw.bench.ui.openFiles = {Testdata(name), Testdata(name)};
        fw.bench.ui.answers = {true};
        EXPECT_EQ(ProgramBitFile(fw.Dlg()), Outcome::Done);
        EXPECT_EQ(fw.Messages().back(), std::to_string(stream.size()) + " Bytes Programmed.");
        EXPECT_EQ(CompareBitFile(fw.Dlg()), Outcome::Done);
        EXPECT_EQ(fw.Messages().back(), std::to_string(stream.size()) + " bytes successfully compared.");
        // Reads the flash back separately from the compare command, so a compare that wrongly
        // reports success would still be caught here.
        EXPECT_EQ(ReadFlash(fw.Dlg(), stream.size()), stream);
    }
}

TEST(SimFlash, ProgramWithoutEraseIsCaughtByTheCompare)
{
    // Programs one file properly, overwrites its first block through the loader steps directly,
    // and then lets the compare command judge the mixture.
    CSimFirmware fw(1);
    ASSERT_TRUE(fw.ready);
    fw.bench.ui.openFiles = {Testdata("xc3s50an.bit")};
    fw.bench.ui.answers = {true};
    ASSERT_EQ(ProgramBitFile(fw.Dlg()), Outcome::Done);

    // The other file's first piece goes over the first without an erase: NOR
    // flash only clears bits, so the result is neither file.
    const Bytes other = ReadFileBytes(Testdata("xc3s200an.bit"));
    const CBitFile bit = ParseBitFile(other);
    ASSERT_TRUE(bit.ok());
    // Sends and programs the block without going through ProgramBitFile, which would erase first.
    // Both steps are needed: the block goes to the board, and ProgramPages then writes it from
    // page 0.
    ASSERT_TRUE(SendLoaderBlock(LoaderOf(fw.Dlg()), other.data() + bit.bitstreamOffset, kBank).ok());
    ASSERT_TRUE(ProgramPages(LoaderOf(fw.Dlg()), 0).ok());

    // Drops the messages and queued files of the first programming, so the next check sees only
    // what the compare reported.
    fw.bench.ui.Clear();
    fw.bench.ui.openFiles = {Testdata("xc3s200an.bit")};
    EXPECT_EQ(CompareBitFile(fw.Dlg()), Outcome::Failed);
    EXPECT_EQ(fw.Messages().back(), "Comparison failed at offset 0");

    // With its erase, the same file compares alike.
    fw.bench.ui.openFiles = {Testdata("xc3s200an.bit"), Testdata("xc3s200an.bit")};
    fw.bench.ui.answers = {true};
    EXPECT_EQ(ProgramBitFile(fw.Dlg()), Outcome::Done);
    EXPECT_EQ(CompareBitFile(fw.Dlg()), Outcome::Done);
}

TEST(SimFlash, FaultsOfTheLoader)
{
    // One simulator fault per run, with the outcome it must lead to. The programming cases end
    // with the loader's own complaint; the compare case also has to report how much arrived.
    struct Case {
        const char* name;
        const char* fault;
        bool compare;                        // else program
        std::string lastBox;
    } cases[] = {
        {"silent after the erase", "flash-silent:1", false, "Erase Command did not complete within 10 seconds"},
        {"a wrong acknowledge", "bad-ack:1", false, "Communication Error."},
        {"a short read", "short-read:1", true, "Comparison failed at offset 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSimFirmware fw(1, {"--fault", c.fault});
        ASSERT_TRUE(fw.ready);
        fw.bench.ui.openFiles = {Testdata("xc3s50an.bit")};
        // The confirmation is queued for programming only, because the compare asks no question.
        if (!c.compare)
            fw.bench.ui.answers = {true};
        EXPECT_EQ(c.compare ? CompareBitFile(fw.Dlg()) : ProgramBitFile(fw.Dlg()), Outcome::Failed);
        EXPECT_EQ(fw.Messages().back(), c.lastBox);
        if (c.compare) {
            // The box before the last one gives the size of the short read: 16,384 - 1 bytes.
            EXPECT_EQ(fw.Messages()[fw.Messages().size() - 2], "received 16383 bytes");
        }
    }
}

TEST(SimFlash, SpiBootromLandsInSector15)
{
    CSimFirmware fw(1);
    ASSERT_TRUE(fw.ready);
    const Bytes image = Pattern(kBank, 4);
    WriteFileBytes(fw.bench.dir.File("boot.rom"), image);
    // Stands in for the user accepting the dialog that the command opens before it asks for the
    // file.
    fw.bench.ui.dialogs.push_back([](CModalDlg&) { return true; });
    fw.bench.ui.openFiles = {fw.bench.dir.File("boot.rom")};
    fw.bench.ui.answers = {true};
    // Has to be set before the command runs, so that the verifying read is part of what is tested.
    FirmwareState(fw.Dlg()).verifyFlash = true;     // read back with 'r' as well
    EXPECT_EQ(ProgramSpiBootrom(fw.Dlg()), Outcome::Done);
    EXPECT_EQ(fw.Messages().back(), "16384 Bytes Programmed.");
    Bytes back(kBank);
    // Sector 15 starts at page 0x0F00, since a sector holds 0x100 pages. Sector 14, checked next,
    // starts at 0x0E00.
    ASSERT_EQ(ReadPages(LoaderOf(fw.Dlg()), 0x0F00, back.data()).received, kBank);
    EXPECT_EQ(back, image);
    ASSERT_EQ(ReadPages(LoaderOf(fw.Dlg()), 0x0E00, back.data()).received, kBank);
    EXPECT_EQ(back, Bytes(kBank, 0xFF));      // sector 14 untouched
}

TEST(SimChips, RamDumpHoldsEveryBank)
{
    CSimFirmware fw(0, {"--fill-pattern"});
    ASSERT_TRUE(fw.ready);
    EXPECT_EQ(DumpRamChip(fw.Dlg()), Outcome::Done);
    EXPECT_EQ(fw.Messages(), std::vector<std::string>{});
    // The first bank, one in the middle and the last of the 32.
    for (int bank : {0, 10, 31}) {
        // The simulator's fill pattern, computed afresh. The bank term sets the banks apart: byte
        // 0 is 0 in bank 0, 310 mod 256 = 54 in bank 10 and 961 mod 256 = 193 in bank 31, so a
        // bank dumped into the wrong place would show.
        Bytes expected(kBank);
        for (int i = 0; i < kBank; ++i)
            expected[i] = static_cast<uint8_t>(i * 7 + (i >> 8) * 3 + bank * 31);
        EXPECT_EQ(fw.bench.Buffer(bank * kBank, kBank), expected) << bank;
    }
    // 32 banks of 16,384 bytes.
    EXPECT_EQ(fw.Dlg().Controls().length, "524288");
}

TEST(SimClock, SetThenGetGivesTheTimeBack)
{
    // The board starts at 1 January 2000, far from the PC's time, so the right time can only come
    // back if the set command took effect.
    CSimFirmware fw(1, {"--rtc", "0:0:0:1:1:1:0"});
    ASSERT_TRUE(fw.ready);
    fw.bench.ui.answers = {true, true, true};   // set; receive, then set the PC clock
    ASSERT_EQ(SetRtc(fw.Dlg()), Outcome::Done);
    // Moves the PC clock away between the two commands. Without this the last checks would pass
    // even if GetRtc never set it.
    fw.wall.now = LocalTime(2020, 6, 6, 6, 6, 6, 6);
    ASSERT_EQ(GetRtc(fw.Dlg()), Outcome::Done);
    // 23:59:58 on 31 December 2023, plus the second or two the exchange took.
    const std::tm& t = fw.wall.now;
    // Counts from midnight on 31 December 2023, so that the turn of the year doesn't break the
    // comparison: 23:59:59 gives 86,399 and 00:00:01 in 2024 gives 86,401. The range allowed below
    // is 86,398 to 86,402.
    const long seconds = (t.tm_year + 1900 == 2024) ? 86400 + t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec
                                                     : t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
    EXPECT_GE(seconds, 23 * 3600 + 59 * 60 + 58);
    EXPECT_LE(seconds, 86400 + 2);
    EXPECT_EQ(fw.wall.now.tm_wday, 6);       // the PC keeps its own day of week
}

TEST(SimClock, ARecordThatNamesNoDateIsNotSet)
{
    // The third field is the hour, so the board's clock reads 25 o'clock.
    CSimFirmware fw(1, {"--rtc", "0:0:25:1:1:1:24"});
    ASSERT_TRUE(fw.ready);
    fw.bench.ui.answers = {true};
    EXPECT_EQ(GetRtc(fw.Dlg()), Outcome::Failed);
    // The record must be refused before the PC clock is touched, not set and then reported.
    EXPECT_EQ(fw.wall.setCalls, 0);
    EXPECT_NE(fw.Messages().back().find("the hour is 25"), std::string::npos);
}

// Faults of the board, and a monitor left logged in, met by the loader
// commands: each ends as what it is, never as a success it was not.
TEST(SimFlash, LoaderCommandsEndAsWhatHappened)
{
    const std::string hungUp = "The line on COM1 hung up: connect the board, then choose Options > \"Reconnect\".";
    // Expected when the boot ROM block is refused for good: by then the sector has been erased, so
    // the message has to tell the user that it is blank.
    const std::string blank =
        "The boot ROM sector of the SPI flash ($F0000) was erased and is now blank: program it again "
        "(\"SPI Flash $F0000 Bootrom Programming\") before the board is switched off.";
    enum Command { kBootLoad, kProgram, kCompare, kBootrom };
    // One run per row, on a fresh simulator. The faults are passed as options, with the number
    // picking the occurrence: one "bad-ack" is made good by a retry, while 1, 2 and 3 together use
    // up the tries.
    struct Case {
        const char* name;
        std::vector<std::string> faults;
        bool logInFirst;                     // the monitor logged in by this run
        Command command;
        Outcome outcome;
        std::string lastBox;
        std::string simNote;                 // in the board's trace, when not ""
    } cases[] = {
        {"boot-load: the 'U' of the boot command swallowed", {"silent:2"}, false, kBootLoad, Outcome::Failed,
         "The block was sent, but the loader did not answer the boot command: the block was not started.", ""},
        {"bit-program: the board hangs up in its second block", {"hangup:2"}, false, kProgram, Outcome::Failed,
         hungUp, ""},
        {"spi-bootrom: the block refused once is sent again", {"bad-ack:1"}, false, kBootrom, Outcome::Done,
         "16384 Bytes Programmed.", ""},
        {"spi-bootrom: the block refused three times", {"bad-ack:1", "bad-ack:2", "bad-ack:3"}, false, kBootrom,
         Outcome::Failed, blank, ""},
        {"bit-compare while logged in", {}, true, kCompare, Outcome::Done, "54664 bytes successfully compared.",
         "log-out"},
        {"bit-program while logged in", {}, true, kProgram, Outcome::Done, "54664 Bytes Programmed.", "log-out"},
        {"boot-load while logged in", {}, true, kBootLoad, Outcome::Done, "16384 Bytes read at Address $0.",
         "log-out"},
        {"spi-bootrom while logged in", {}, true, kBootrom, Outcome::Done, "16384 Bytes Programmed.", "log-out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> extra;
        for (const std::string& f : c.faults)
            extra.insert(extra.end(), {"--fault", f});
        // The row's index gives the trace its name.
        const std::string trace = "sim-" + std::to_string(&c - cases) + ".trace";
        // Declared before fw, so the folder outlives the simulator that writes into it.
        CTempDir traceDir;
        extra.insert(extra.end(), {"--trace", traceDir.File(trace)});
        CSimFirmware fw(1, extra);
        ASSERT_TRUE(fw.ready);
        // A blank flash would not match, so the file is programmed first. Clearing the bench
        // afterwards keeps that run's messages out of the checks.
        if (c.command == kCompare) {         // something to compare alike
            fw.bench.ui.openFiles = {Testdata("xc3s50an.bit")};
            fw.bench.ui.answers = {true};
            ASSERT_EQ(ProgramBitFile(fw.Dlg()), Outcome::Done);
            fw.bench.ui.Clear();
        }
        // Comes after the preparing run, since the loader commands leave the monitor logged out
        // and would undo an earlier login.
        if (c.logInFirst) {
            ASSERT_EQ(LogInOut(fw.Dlg()), Outcome::Done);
            ASSERT_TRUE(fw.Dlg().Link().loggedIn);
        }
        WriteFileBytes(fw.bench.dir.File("boot.bin"), Pattern(kBank, 6));
        // Stays Failed unless a command below reports otherwise.
        Outcome outcome = Outcome::Failed;
        switch (c.command) {
        case kBootLoad:
            fw.bench.ui.dialogs.push_back([](CModalDlg&) { return true; });
            fw.bench.ui.openFiles = {fw.bench.dir.File("boot.bin")};
            outcome = SerialBootLoad(fw.Dlg());
            break;
        case kProgram:
        case kCompare:
            fw.bench.ui.openFiles = {Testdata("xc3s50an.bit")};
            if (c.command == kProgram)
                fw.bench.ui.answers = {true};
            outcome = c.command == kProgram ? ProgramBitFile(fw.Dlg()) : CompareBitFile(fw.Dlg());
            break;
        case kBootrom:
            fw.bench.ui.dialogs.push_back([](CModalDlg&) { return true; });
            fw.bench.ui.openFiles = {fw.bench.dir.File("boot.bin")};
            fw.bench.ui.answers = {true};
            outcome = ProgramSpiBootrom(fw.Dlg());
            break;
        }
        EXPECT_EQ(outcome, c.outcome);
        ASSERT_FALSE(fw.Messages().empty());
        EXPECT_EQ(fw.Messages().back(), c.lastBox);
        // No row may blame a timeout: a refused block or a line that hung up has to be reported as
        // such, in the earlier boxes as well as in the last one.
        for (const std::string& box : fw.Messages())
            EXPECT_EQ(box.find("did not complete"), std::string::npos) << box;
        // Holds for every row, whether or not the run logged in first and whether the command
        // succeeded or failed.
        EXPECT_FALSE(fw.Dlg().Link().loggedIn);
        // The simulator is stopped before its trace is read, so it is no longer writing to the
        // file.
        fw.sim.Stop(2000);
        // Rows that logged in must show "log-out" in the trace: the board was really told, and the
        // program didn't just clear its own flag.
        if (!c.simNote.empty()) {
            const Bytes notes = ReadFileBytes(traceDir.File(trace));
            EXPECT_NE(std::string(notes.begin(), notes.end()).find(c.simNote), std::string::npos);
        }
    }
}
