// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port against a scripted board on a pseudo-terminal.

#include "link/PortNames.h"
#include "support/Bench.h"
#include "support/PtyLine.h"
#include "support/TestClock.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// A port opened on the scripted board's pseudo-terminal, outside the program.
struct CPortBench {
    CTempDir dir;
    CScriptedBoard board;
    CSerialPort port;
    CPortBench()
    {
        std::filesystem::create_symlink(board.SlavePath(), dir.File("COM3"));
    }
    bool Open() { return OpenComPort(port, 3, 115200, dir.Path()); }
};

}  // namespace

TEST(SerialPort, SendsUpToTheBufferSizeAndRefusesMore)
{
    CPortBench b;
    const Bytes full = Pattern(CSerialPort::kBufferSize);
    b.board.Expect(full).Start();
    ASSERT_TRUE(b.Open());
    EXPECT_EQ(b.port.Send(full.data(), full.size()), CSerialPort::kBufferSize);
    const Bytes tooMany(CSerialPort::kBufferSize + 1, 1);
    EXPECT_EQ(b.port.Send(tooMany.data(), tooMany.size()), 0u);
    EXPECT_EQ(b.port.Send(full.data(), 0), 0u);
    EXPECT_EQ(b.board.Unmet(), "");
}

TEST(SerialPort, WaitForNeverReadsMoreThanAsked)
{
    CPortBench b;
    b.board.Expect(B("?"), B("123456789")).Start();
    ASSERT_TRUE(b.Open());
    b.port.Send("?", 1);
    SleepMs(100);                            // all nine bytes are waiting
    ASSERT_EQ(b.port.WaitFor(6, 1000, true), 6u);
    EXPECT_EQ(Bytes(b.port.m_rxBuffer, b.port.m_rxBuffer + 6), B("123456"));
    // Without restart the next bytes land behind, and only they are counted.
    EXPECT_EQ(b.port.WaitFor(3, 1000, false), 3u);
    EXPECT_EQ(b.port.m_rxCount, 9u);
    EXPECT_EQ(Bytes(b.port.m_rxBuffer, b.port.m_rxBuffer + 9), B("123456789"));
}

TEST(SerialPort, SlowReplyIsCollectedWhileBytesKeepComing)
{
    CPortBench b;
    b.board.Expect(B("T"), B("a")).Say(B("b"), 900).Say(B("c"), 900).Start();
    ASSERT_TRUE(b.Open());
    b.port.Send("T", 1);
    EXPECT_EQ(b.port.WaitFor(3, 1000, true), 3u);
    EXPECT_EQ(Bytes(b.port.m_rxBuffer, b.port.m_rxBuffer + 3), B("abc"));
}

TEST(SerialPort, SilentLineLeavesTheOldByteButCountsNothing)
{
    CPortBench b;
    b.board.Expect(B("U"), B("#")).Start();
    ASSERT_TRUE(b.Open());
    b.port.Send("U", 1);
    ASSERT_EQ(b.port.WaitFor(1, 1000, true), 1u);
    const int64_t start = TickMs();
    EXPECT_EQ(b.port.WaitFor(1, 300, true), 0u);
    EXPECT_GE(TickMs() - start, 290);
    EXPECT_EQ(b.port.m_rxCount, 0u);
    EXPECT_EQ(b.port.m_rxBuffer[0], '#');    // stale: only m_rxCount says whether it counts
    EXPECT_EQ(b.port.Drain(), 0u);
}

// A pseudo-terminal takes kilobytes at once, as a real port's driver does:
// write() returning says nothing about the board having them. The reply's
// time-out counts from when the line can have carried the last byte, and the
// progress shown never runs ahead of the line.
TEST(SerialPort, ReplyWaitAndProgressFollowTheLineNotTheQueue)
{
    CPortBench b;
    CTestClock clock;
    constexpr uint32_t kBlock = 3840;        // two seconds at 19,200 baud
    b.board.Expect(Pattern(kBlock)).Start();
    b.port.SetClock(clock);
    ASSERT_TRUE(OpenComPort(b.port, 3, 19200, b.dir.Path()));
    struct Report {
        int64_t atMs;
        uint32_t got, wanted;
    };
    std::vector<Report> reports;
    b.port.SetProgress([&](uint32_t got, uint32_t wanted) { reports.push_back({clock.NowMs(), got, wanted}); });

    const int64_t start = clock.NowMs();
    ASSERT_EQ(b.port.Send(Pattern(kBlock).data(), kBlock), kBlock);
    EXPECT_EQ(b.port.WaitFor(1, 300, true), 0u);    // the board never answers

    EXPECT_GE(clock.NowMs() - start, 2000 + 300);
    EXPECT_LE(b.port.LineFreeAtMs() - start, 2001);
    ASSERT_FALSE(reports.empty());
    for (const Report& r : reports) {
        EXPECT_EQ(r.wanted, kBlock);
        EXPECT_LE(r.got, (r.atMs - start) * 1920 / 1000 + 1) << "at " << r.atMs - start << " ms";
    }
    EXPECT_EQ(reports.back().got, kBlock);
    EXPECT_EQ(b.board.Unmet(), "");
}

TEST(SerialPort, OpenReportsWhatIsWrong)
{
    CTempDir dir;
    CSerialPort port;
    EXPECT_FALSE(OpenComPort(port, 31, 19200, dir.Path()));
    EXPECT_EQ(port.LastError(), PortError::NoDevice);

    WriteFileBytes(dir.File("plain.bin"), B("x"));
    std::filesystem::create_symlink(dir.File("plain.bin"), dir.File("COM4"));
    EXPECT_FALSE(OpenComPort(port, 4, 19200, dir.Path()));
    EXPECT_EQ(port.LastError(), PortError::NotATerminal);

    std::filesystem::create_symlink(dir.File("gone"), dir.File("COM5"));   // dangling link
    EXPECT_FALSE(OpenComPort(port, 5, 19200, dir.Path()));
    EXPECT_EQ(port.LastError(), PortError::NoDevice);
}

// The line is one program's: TIOCEXCL does not stop root, the lock does. A
// pseudo-terminal has no low-latency setting, and the port says so.
TEST(SerialPort, SecondOpenOfTheSameLineIsBusyUntilTheFirstCloses)
{
    CPortBench b;
    ASSERT_TRUE(b.Open());
    EXPECT_EQ(b.port.LowLatencyMode(), LowLatency::NoSetting);

    CSerialPort second;
    EXPECT_FALSE(OpenComPort(second, 3, 115200, b.dir.Path()));
    EXPECT_EQ(second.LastError(), PortError::Busy);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(DescribePortProblem(second.LastError(), second.DevicePath(), 3, b.dir.Path()),
              "COM3 (" + b.dir.File("COM3") + ") is in use by another program. On Linux that is often "
              "another Tarvic, ModemManager or brltty.");

    b.board.Expect(B("U"), B("*")).Start();
    EXPECT_EQ(b.port.Send("U", 1), 1u);      // the first one still owns a working line
    EXPECT_EQ(b.port.WaitFor(1, 1000, true), 1u);
    EXPECT_EQ(b.board.Unmet(), "");

    b.port.Close();
    EXPECT_EQ(b.port.LowLatencyMode(), LowLatency::Off);
    EXPECT_TRUE(OpenComPort(second, 3, 115200, b.dir.Path()));
}

// After a hang-up the port is closed and says so; every later wait returns
// at once instead of waiting out its time on a line that will never answer,
// and opening it again on a line that is back clears the mark.
TEST(SerialPort, HungUpLineIsClosedAndMarked)
{
    CTempDir dir;
    CSerialPort port;
    {
        CPtyLine line(dir.File("COM6"));
        ASSERT_TRUE(OpenComPort(port, 6, 115200, dir.Path()));
        line.HangUp();
        EXPECT_EQ(port.WaitFor(1, 5000, true), 0u);
        EXPECT_TRUE(port.LineLost());
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(port.Send("U", 1), 0u);
        EXPECT_EQ(port.WaitFor(1, 60000, true), 0u);   // at once: the suite would time out otherwise
    }
    CPtyLine back(dir.File("COM6"));
    ASSERT_TRUE(OpenComPort(port, 6, 115200, dir.Path()));
    EXPECT_FALSE(port.LineLost());
    EXPECT_TRUE(port.IsOpen());
}

TEST(SerialPort, UnopenedPortIsASilentLine)
{
    CSerialPort port;
    EXPECT_EQ(port.Send("U", 1), 0u);
    EXPECT_EQ(port.WaitFor(1, 50, true), 0u);
    EXPECT_EQ(port.Drain(), 0u);
}

TEST(SerialPort, WhyAPortDidNotOpenInWordsTheUserCanActOn)
{
    struct Case {
        int error;
        const char* device;
        const char* says;
    } cases[] = {
        {EACCES, "/dev/ttyUSB0", "No permission to use /dev/ttyUSB0. Join the dialout group"},
        {EPERM, "/dev/ttyUSB0", "sudo usermod -aG dialout $USER"},
        {EBUSY, "/dev/ttyACM1", "COM3 (/dev/ttyACM1) is in use by another program."},
        {ENOENT, "/dev/ttyUSB2", "COM3 leads to /dev/ttyUSB2, which does not exist."},
        {ENOENT, "", "COM3 leads to no device here: there is no /start/COM3 link and no /dev/ttyUSB2"},
        {ENOTTY, "/start/COM3", "/start/COM3 is not a serial device."},
    };
    for (const Case& c : cases) {
        const std::string text = DescribePortProblem(PortErrorFromErrno(c.error), c.device, 3, "/start");
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
    }
}

// A pseudo-terminal has no latency setting: the port opens all the same and
// says the mode was not offered, rather than failing or claiming it is on.
TEST(SerialPort, LowLatencyIsAskedForQuietly)
{
    CPortBench b;
    b.board.Start();
    ASSERT_TRUE(b.Open());
    EXPECT_EQ(b.port.LowLatencyMode(), LowLatency::NoSetting);
    EXPECT_EQ(b.port.LastError(), PortError::None);
}

// Where the driver refuses its low-latency mode, an adapter with a latency
// timer in sysfs is named, with what to set it to; elsewhere nothing is added.
TEST(SerialPort, ARefusedLowLatencyNamesTheAdaptersTimer)
{
    CTempDir sys;
    const std::filesystem::path timer = std::filesystem::path(sys.Path()) / "bus/usb-serial/devices/ttyUSB3";
    std::filesystem::create_directories(timer);
    WriteFileBytes((timer / "latency_timer").string(), {'1', '6', '\n'});

    const std::string refused = LowLatencyNote(LowLatency::Refused, "/dev/ttyUSB3", sys.Path());
    EXPECT_EQ(refused, "low-latency mode refused by the driver; each short reply may wait for the adapter's "
                       "latency timer: set " + (timer / "latency_timer").string() + " to 1 (see the README)");
    EXPECT_EQ(LowLatencyNote(LowLatency::On, "/dev/ttyUSB3", sys.Path()), "low-latency mode on");
    EXPECT_EQ(LowLatencyNote(LowLatency::Refused, "/dev/ttyS0", sys.Path()), "low-latency mode refused by the driver");
}
