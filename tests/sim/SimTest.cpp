// SPDX-License-Identifier: GPL-3.0-or-later
// tarvic-sim end to end: the built program is started in a temporary
// directory and spoken to through its COM1 link with plain termios, byte by
// byte, as a PC would.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

constexpr int kReplyMs = 1000;               // idle time-out of every read
constexpr int kNothingMs = 200;              // how long "no answer" is waited for
const Bytes kLogin = {0x11, 0x22, 0x33, 0x44};   // this suite's Tarvic.ini
const Bytes kDefaultLogin = {0x4C, 0x4F, 0x47, 0x4E};

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Pattern(size_t n, int seed)
{
    Bytes out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(i * 13 + seed * 101 + (i >> 8));
    return out;
}

uint16_t Sum(const Bytes& data, size_t from, size_t n)
{
    uint32_t sum = 0;
    for (size_t i = from; i < from + n; ++i)
        sum += data[i];
    return static_cast<uint16_t>(sum);
}

uint16_t Le16(const Bytes& data, size_t at) { return data[at] | (data[at + 1] << 8); }

Bytes Header(uint8_t bank, uint16_t address, uint16_t length)
{
    return {bank, uint8_t(address & 0xFF), uint8_t(address >> 8), uint8_t(length & 0xFF),
            uint8_t(length >> 8)};
}

Bytes WithSum(Bytes data)
{
    const uint16_t sum = Sum(data, 0, data.size());
    data.push_back(sum & 0xFF);
    data.push_back(sum >> 8);
    return data;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The PC end of the line: the port opened through the link, raw 8N1.
class CLine {
public:
    explicit CLine(const fs::path& device)
    {
        m_fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd < 0)
            return;
        termios raw{};
        tcgetattr(m_fd, &raw);
        cfmakeraw(&raw);
        tcsetattr(m_fd, TCSANOW, &raw);
    }
    ~CLine() { Close(); }
    bool IsOpen() const { return m_fd >= 0; }
    void Close()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

    void Send(const Bytes& bytes) const
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(m_fd, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += n;
            else if (n < 0 && errno != EAGAIN)
                return;
            else
                Wait(POLLOUT, kReplyMs);
        }
    }

    // Collects up to `count` bytes; gives up after `idleMs` without a byte,
    // or when the line hangs up.
    Bytes Receive(size_t count, int idleMs = kReplyMs)
    {
        Bytes got;
        m_hungUp = false;
        while (got.size() < count) {
            const short events = Wait(POLLIN, idleMs);
            if (!(events & POLLIN)) {
                m_hungUp = events & (POLLHUP | POLLERR);
                break;
            }
            uint8_t buffer[4096];
            const ssize_t n = read(m_fd, buffer, std::min(sizeof buffer, count - got.size()));
            if (n <= 0) {
                m_hungUp = n == 0 || errno == EIO;
                break;
            }
            got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }

    Bytes Exchange(const Bytes& send, size_t count)
    {
        Send(send);
        return Receive(count);
    }
    // As Exchange, then waits a little longer: bytes beyond `count` are
    // returned too, so a reply that is too long shows.
    Bytes ExchangeExact(const Bytes& send, size_t count)
    {
        Bytes got = Exchange(send, count);
        const Bytes extra = Receive(1, kNothingMs);
        got.insert(got.end(), extra.begin(), extra.end());
        return got;
    }
    // Sends and checks that nothing at all comes back.
    bool Unanswered(const Bytes& send)
    {
        Send(send);
        return Receive(1, kNothingMs).empty();
    }
    bool HungUp() const { return m_hungUp; }

private:
    short Wait(short events, int ms) const
    {
        pollfd p{m_fd, events, 0};
        return poll(&p, 1, ms) > 0 ? p.revents : 0;
    }

    int m_fd = -1;
    bool m_hungUp = false;
};

// One tarvic-sim process in a temporary directory of its own, with a
// Tarvic.ini that sets this suite's log-in sequence. An argument that starts
// with @DIR@ names a file in that directory.
class CSim {
public:
    explicit CSim(std::vector<std::string> args)
    {
        char pattern[] = "/tmp/tarvic-sim-test-XXXXXX";
        dir = mkdtemp(pattern);
        std::ofstream(dir / "Tarvic.ini") << "LoginSequence = 11 22 33 44\n";
        for (std::string& a : args)
            if (a.rfind("@DIR@", 0) == 0)
                a = dir.string() + a.substr(5);
        args.insert(args.begin(), {TARVIC_SIM_PATH, "--dir", dir.string()});
        Start(args);
    }

    ~CSim()
    {
        Stop();
        fs::remove_all(dir);
    }

    // SIGTERM, then the exit status (-1: killed or did not end in 3 s).
    int Stop()
    {
        if (m_pid <= 0)
            return m_exit;
        kill(m_pid, SIGTERM);
        for (int i = 0; i < 300; ++i) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                m_pid = 0;
                return m_exit;
            }
            std::this_thread::sleep_for(10ms);
        }
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
        return m_exit = -1;
    }

    fs::path Port() const { return dir / "COM1"; }
    pid_t Pid() const { return m_pid; }
    std::string Stderr() const { return ReadFile(dir / "sim.err"); }

    fs::path dir;
    std::string readyLine;

private:
    void Start(const std::vector<std::string>& args)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        const std::string errPath = (dir / "sim.err").string();
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid == 0) {
            // Killed with the test run, however it ends.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(125);
            dup2(out[1], STDOUT_FILENO);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, STDERR_FILENO);
            close(out[0]);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        // The ready line comes once the link is in place.
        pollfd p{out[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 5000) > 0 && read(out[0], &c, 1) == 1 && c != '\n')
            readyLine += c;
        close(out[0]);
    }

    pid_t m_pid = -1;
    int m_exit = -1;
};

// The simulator stopped (SIGSTOP), as a loaded machine or a debugger would
// hold it, and let go again after `pause` by a thread of its own, so that the
// test can go on writing meanwhile. Joined, and the simulator running again,
// when this goes out of scope.
class CStopped {
public:
    CStopped(pid_t pid, std::chrono::milliseconds pause)
    {
        kill(pid, SIGSTOP);
        m_resume = std::thread([pid, pause] {
            std::this_thread::sleep_for(pause);
            kill(pid, SIGCONT);
        });
    }
    ~CStopped() { m_resume.join(); }

private:
    std::thread m_resume;
};

class SimTest : public ::testing::Test {
protected:
    void Start(std::vector<std::string> args = {})
    {
        // Every step of a test needs the line: a board that did not start
        // ends the test here (an assertion would end only this function).
        sim = std::make_unique<CSim>(std::move(args));
        if (sim->readyLine.rfind("ready COM1 -> /dev/pts/", 0) != 0)
            throw std::runtime_error("the simulated board did not start: " + sim->readyLine);
        line = std::make_unique<CLine>(sim->Port());
        if (!line->IsOpen())
            throw std::runtime_error("the simulated board's line did not open");
    }

    void LogIn()
    {
        ASSERT_EQ(line->Exchange({'U'}, 1), Bytes{'*'});
        ASSERT_EQ(line->Exchange(kLogin, 1), Bytes{'*'});
    }

    // Sends a block with 'R' (or another letter) and returns the board's
    // three answers: to the letter, the header and the data.
    Bytes SendBlock(uint8_t letter, uint8_t bank, uint16_t address, const Bytes& data)
    {
        Bytes answers = line->Exchange({letter}, 1);
        answers = answers + line->Exchange(Header(bank, address, data.size()), 1);
        return answers + line->Exchange(WithSum(data), 1);
    }

    // 'T': the whole reply, lead and trail bytes included.
    Bytes ReceiveBlock(uint8_t bank, uint16_t address, uint16_t length)
    {
        EXPECT_EQ(line->Exchange({'T'}, 1), Bytes{'p'});
        return line->Exchange(Header(bank, address, length), length + 4u);
    }

    Bytes BlockData(uint8_t bank, uint16_t address, uint16_t length)
    {
        const Bytes reply = ReceiveBlock(bank, address, length);
        if (reply.size() != length + 4u)
            return {};
        return Bytes(reply.begin() + 1, reply.begin() + 1 + length);
    }

    std::unique_ptr<CSim> sim;
    std::unique_ptr<CLine> line;
};

struct Step {
    const char* what;
    Bytes send;
    Bytes reply;                             // empty: no answer at all
};

void RunSteps(CLine& line, const std::vector<Step>& steps)
{
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.reply.empty())
            EXPECT_TRUE(line.Unanswered(s.send));
        else
            EXPECT_EQ(line.Exchange(s.send, s.reply.size()), s.reply);
    }
    EXPECT_EQ(line.Receive(1, kNothingMs), Bytes{}) << "a reply too long";  // earlier ones show in the next step
}

TEST_F(SimTest, LogInStateDecidesEveryAnswer)
{
    Start();
    RunSteps(*line, {
        {"logged out, a command is ignored", {'S'}, {}},
        {"logged out, a filler", {0x00}, {'!'}},
        {"log-in asked", {'U'}, {'*'}},
        {"the default sequence is not this board's", kDefaultLogin, {'!'}},
        {"log-in asked again", {'U'}, {'*'}},
        {"the sequence of Tarvic.ini", kLogin, {'*'}},
        {"'U' at command level", {'U'}, {'?'}},
        {"a filler at command level", {0x00}, {'?'}},
        {"an unknown letter", {'~'}, {'?'}},
        {"log-out with interrupt mode 2", {0x1D}, {'*'}},
        {"the monitor has left", {0x00}, {'!'}},
        {"logged out, a log-out byte is ignored", {0x1B}, {}},
    });
}

TEST_F(SimTest, RegisterReplyLengthFollowsHardwareType)
{
    struct Case {
        const char* type;
        Bytes reply;
    };
    const Case cases[] = {
        {"0", {0x13, 0x00, 0x00, 0x00, 0x45, '*'}},
        {"1", {0x13, 0x00, 0x00, 0x00, 0x45, '*'}},
        {"2", {0x13, 0x00, 0x00, 0x00, 0x45, 0x06, '*'}},
        {"3", {0x13, 0x00, 0x00, 0x00, 0x45, 0x06, '*'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("hardware ") + c.type);
        Start({"--hardware", c.type});
        LogIn();
        EXPECT_EQ(line->Exchange({'G', 0x13}, 1), Bytes{'*'});
        EXPECT_EQ(line->Exchange({'K', 0x45, 0x06}, 1), Bytes{'*'});
        EXPECT_EQ(line->ExchangeExact({'S'}, c.reply.size()), c.reply);
    }
}

TEST_F(SimTest, LockRefusesTheNonStandardRegistersUntilReleased)
{
    Start();
    LogIn();
    RunSteps(*line, {
        {"set the lock", {'D', 0x40}, {'*'}},
        {"$24DF refused", {'C', 0x2A}, {'$'}},
        {"$54DF/$64DF refused", {'K', 0x41, 0x02}, {'$'}},
        {"$7FFD still written", {'G', 0x07}, {'*'}},
        {"$1FFD still written", {'H', 0x04}, {'*'}},
        {"refused writes changed nothing", {'S'}, {0x07, 0x00, 0x40, 0x04, 0x00, '*'}},
        {"release the lock", {'D', 0x01}, {'*'}},
        {"$24DF written again", {'C', 0x2A}, {'*'}},
        {"registers read back", {'S'}, {0x07, 0x2A, 0x01, 0x04, 0x00, '*'}},
    });
}

TEST_F(SimTest, BlocksLandInTheBankTheHeaderNames)
{
    Start({"--fill-pattern"});
    LogIn();
    const Bytes bank3 = Pattern(1000, 3);
    const Bytes bank4 = Pattern(1000, 4);
    ASSERT_EQ(SendBlock('R', 3, 0xC000, bank3), (Bytes{'p', '*', '*'}));
    ASSERT_EQ(SendBlock('R', 4, 0xC000, bank4), (Bytes{'p', '*', '*'}));

    const Bytes reply = ReceiveBlock(3, 0xC000, 1000);
    ASSERT_EQ(reply.size(), 1004u);
    EXPECT_EQ(Bytes(reply.begin() + 1, reply.begin() + 1001), bank3);
    EXPECT_EQ(Le16(reply, 1001), Sum(bank3, 0, 1000));
    EXPECT_EQ(BlockData(4, 0xC000, 1000), bank4);

    // $4000 is bank 5 and $8000 bank 2, whatever the header's bank byte says.
    const Bytes screen = Pattern(6912, 5);
    ASSERT_EQ(SendBlock('R', 0, 0x4000, screen), (Bytes{'p', '*', '*'}));
    EXPECT_EQ(BlockData(5, 0xC000, 6912), screen);
    EXPECT_EQ(BlockData(7, 0x8000, 100), BlockData(2, 0xC000, 100));
    EXPECT_NE(BlockData(7, 0xC000, 100), BlockData(2, 0xC000, 100));
}

TEST_F(SimTest, BlockSumsAreCutTo16Bits)
{
    Start();
    LogIn();
    const Bytes ones(300, 0xFF);             // sum 0x12AD4
    ASSERT_EQ(SendBlock('R', 0, 0x6000, ones), (Bytes{'p', '*', '*'}));
    const Bytes reply = ReceiveBlock(0, 0x6000, 300);
    ASSERT_EQ(reply.size(), 304u);
    EXPECT_EQ(reply[301], 0xD4);
    EXPECT_EQ(reply[302], 0x2A);
}

TEST_F(SimTest, BlockWithAWrongSumIsRefusedAndNotWritten)
{
    Start({"--fill-pattern"});
    LogIn();
    const Bytes before = BlockData(1, 0xC000, 64);
    Bytes bad = WithSum(Pattern(64, 9));
    bad.back() ^= 0x01;
    EXPECT_EQ(line->Exchange({'R'}, 1), Bytes{'p'});
    EXPECT_EQ(line->Exchange(Header(1, 0xC000, 64), 1), Bytes{'*'});
    const Bytes answer = line->Exchange(bad, 1);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_NE(answer[0], '*');
    EXPECT_EQ(BlockData(1, 0xC000, 64), before);
}

TEST_F(SimTest, RomUploadAndJumpLeaveTheMonitorFlashDoesNot)
{
    Start();
    LogIn();
    const Bytes rom = Pattern(16384, 1);
    ASSERT_EQ(SendBlock('E', 0, 0x0000, rom), (Bytes{'p', '*', '*'}));
    EXPECT_EQ(line->Exchange({0x00}, 1), Bytes{'!'});
    LogIn();
    EXPECT_EQ(BlockData(0, 0x0000, 16384), rom);
    EXPECT_EQ(SendBlock('R', 0, 0x0000, Pattern(16, 2)), (Bytes{'p', '*', '*'}));
    EXPECT_EQ(BlockData(0, 0x0000, 16), Bytes(rom.begin(), rom.begin() + 16)) << "'R' wrote into ROM";

    EXPECT_EQ(SendBlock('F', 4, 0x0000, Pattern(100, 3)), (Bytes{'p', '*', '*'}));
    EXPECT_EQ(line->Exchange({0x00}, 1), Bytes{'?'});

    EXPECT_TRUE(line->Unanswered({'J', 0x00, 0x80}));
    EXPECT_EQ(line->Exchange({0x00}, 1), Bytes{'!'});
}

// A 64K ROM image goes out with the length field 0; $7FFD bit 4 and $1FFD
// bit 2 then choose which of its four pages shows at $0000.
TEST_F(SimTest, HeaderLengthZeroCarries65536Bytes)
{
    Start();
    LogIn();
    const Bytes rom = Pattern(65536, 7);
    EXPECT_EQ(line->Exchange({'E'}, 1), Bytes{'p'});
    EXPECT_EQ(line->Exchange(Header(0, 0x0000, 0), 1), Bytes{'*'});
    ASSERT_EQ(line->Exchange(WithSum(rom), 1), Bytes{'*'});
    LogIn();
    struct Page {
        uint8_t r7FFD, r1FFD;
        size_t from;
    };
    for (const Page& p : {Page{0x00, 0x00, 0}, Page{0x10, 0x00, 16384}, Page{0x00, 0x04, 32768},
                          Page{0x10, 0x04, 49152}}) {
        SCOPED_TRACE(p.from);
        ASSERT_EQ(line->Exchange({'G', p.r7FFD}, 1), Bytes{'*'});
        ASSERT_EQ(line->Exchange({'H', p.r1FFD}, 1), Bytes{'*'});
        EXPECT_EQ(BlockData(0, 0x0000, 256), Bytes(rom.begin() + p.from, rom.begin() + p.from + 256));
    }
}

TEST_F(SimTest, LoadOptionPutsFilesWhereTheAddressSays)
{
    char pattern[] = "/tmp/tarvic-sim-load-XXXXXX";
    const fs::path dir = mkdtemp(pattern);
    const Bytes middle = Pattern(300, 1), upper = Pattern(300, 2);
    std::ofstream(dir / "middle.bin", std::ios::binary).write(reinterpret_cast<const char*>(middle.data()), 300);
    std::ofstream(dir / "upper.bin", std::ios::binary).write(reinterpret_cast<const char*>(upper.data()), 300);
    Start({"--load", (dir / "middle.bin").string() + "@8000", "--load", (dir / "upper.bin").string() + "@$C100:6"});
    LogIn();
    EXPECT_EQ(BlockData(2, 0xC000, 300), middle);
    EXPECT_EQ(BlockData(6, 0xC100, 300), upper);
    EXPECT_NE(BlockData(5, 0xC100, 300), upper);
    fs::remove_all(dir);
}

TEST_F(SimTest, FlashBlockWithoutFlashIsAnsweredHash)
{
    Start({"--no-flash"});
    LogIn();
    EXPECT_EQ(line->Exchange({'F'}, 1), Bytes{'p'});
    EXPECT_EQ(line->ExchangeExact(Header(4, 0, 100), 1), Bytes{'#'});
    EXPECT_EQ(line->Exchange({0x00}, 1), Bytes{'?'}) << "still at command level";
}

// A PC that gives up half-way pauses, then sends fillers: they must be read
// as fillers, not as the rest of the header.
TEST_F(SimTest, HalfDoneExchangeIsDroppedBeforeTheFillers)
{
    Start();
    LogIn();
    EXPECT_EQ(line->Exchange({'T'}, 1), Bytes{'p'});
    line->Send({0x00, 0x00});
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(line->ExchangeExact({0x00}, 1), Bytes{'?'});
}

TEST_F(SimTest, Z80RegisterBlockCarriesSpFlagsPagingAndWordSum)
{
    Start({"--sp", "8001", "--flags", "06"});
    LogIn();
    ASSERT_EQ(line->Exchange({'G', 0x17}, 1), Bytes{'*'});
    const Bytes q = line->ExchangeExact({'Q'}, 21);
    ASSERT_EQ(q.size(), 21u);
    EXPECT_EQ(Le16(q, 0), 0x8001);
    EXPECT_EQ(q[11], 0x17);
    EXPECT_EQ(q[12], 0x06);
    uint32_t words = 0;
    for (int i = 0; i < 18; i += 2)
        words += Le16(q, i);
    EXPECT_EQ(Le16(q, 18), static_cast<uint16_t>(words));
    EXPECT_EQ(q[20], '*');
}

TEST_F(SimTest, SnapshotRegistersAreStoredOnlyWithTheRightWordSum)
{
    Start();
    LogIn();
    const Bytes regs = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x03};
    const Bytes before = line->Exchange({'Q'}, 21);

    const Bytes wrong = line->ExchangeExact(Bytes{'W'} + regs + Bytes{0x45, 0x00}, 1);   // byte sum, not word sum
    ASSERT_EQ(wrong.size(), 1u);
    EXPECT_NE(wrong[0], '*');
    EXPECT_EQ(line->Exchange({'Q'}, 21), before);

    // The words 0x0201 ... 0x030B add up to 0x2124.
    EXPECT_EQ(line->ExchangeExact(Bytes{'W'} + regs + Bytes{0x24, 0x21}, 1), Bytes{'*'});
    const Bytes after = line->Exchange({'Q'}, 21);
    ASSERT_EQ(after.size(), 21u);
    EXPECT_EQ(Bytes(after.begin(), after.begin() + 12), regs);
    const Bytes paging = line->Exchange({'S'}, 6);
    ASSERT_FALSE(paging.empty());
    EXPECT_EQ(paging[0], 0x03) << "byte 11 pages $7FFD";

    const Bytes interrupt = {0x06, 0x21, 0x04, 0x45, 0x00, 0x00};
    EXPECT_EQ(line->ExchangeExact(Bytes{'P'} + interrupt, 1), Bytes{'*'});
    EXPECT_EQ(line->Exchange({0x00}, 1), Bytes{'!'}) << "the machine runs";
    LogIn();
    const Bytes resumed = line->Exchange({'Q'}, 21);
    ASSERT_EQ(resumed.size(), 21u);
    EXPECT_EQ(Bytes(resumed.begin() + 12, resumed.begin() + 16), Bytes(interrupt.begin(), interrupt.begin() + 4));
}

TEST_F(SimTest, PacedRepliesArriveWhole)
{
    Start({"--pace", "--hardware", "0", "--fill-pattern"});
    LogIn();
    const Bytes reply = ReceiveBlock(6, 0xC000, 1500);
    ASSERT_EQ(reply.size(), 1504u);
    EXPECT_EQ(Le16(reply, 1501), Sum(reply, 1, 1500));
}

TEST_F(SimTest, ClientThatReopensFindsTheBoardAsItLeftIt)
{
    Start();
    LogIn();
    line->Close();
    line = std::make_unique<CLine>(sim->Port());
    ASSERT_TRUE(line->IsOpen());
    EXPECT_EQ(line->ExchangeExact({'U'}, 1), Bytes{'?'}) << "still logged in";
}

TEST_F(SimTest, StopsOnSignalAndRemovesItsLink)
{
    Start();
    line->Close();
    EXPECT_EQ(sim->Stop(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(sim->Port())));
}

TEST_F(SimTest, TraceShowsEveryByteButNeverTheLogIn)
{
    Start({"--trace", "@DIR@/trace.txt"});
    const fs::path trace = sim->dir / "trace.txt";
    LogIn();
    ASSERT_EQ(line->Exchange({'S'}, 6), (Bytes{0, 0, 0, 0, 0, '*'}));
    line->Send({0x7E, 0x11, 0x22, 0x33, 0x44});     // the sequence at command level too
    line->Receive(5, kNothingMs);
    line->Close();
    EXPECT_EQ(sim->Stop(), 0);

    const std::string text = ReadFile(trace);
    EXPECT_NE(text.find(" rx 55\n"), std::string::npos);
    EXPECT_NE(text.find(" tx 2A\n"), std::string::npos);
    EXPECT_NE(text.find(" rx <login>\n"), std::string::npos);
    EXPECT_NE(text.find(" rx 53\n"), std::string::npos);
    EXPECT_NE(text.find(" tx 00 00 00 00 00 2A\n"), std::string::npos);
    EXPECT_NE(text.find("<login>", text.find("<login>") + 1), std::string::npos)
        << "the sequence sent at command level is hidden as well";
    EXPECT_EQ(text.find("11 22 33 44"), std::string::npos) << "log-in sequence in the clear";
    EXPECT_EQ(sim->Stderr().find("11 22 33 44"), std::string::npos);
}

// Bytes on the "tx" lines of a trace: what the board sent.
size_t TracedSent(const std::string& trace)
{
    std::istringstream lines(trace);
    size_t bytes = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string stamp, direction, byte;
        if (words >> stamp >> direction && direction == "tx")
            while (words >> byte)
                ++bytes;
    }
    return bytes;
}

// The trace goes to a pipe that nobody reads until the end, and the pipe
// holds far less than the exchange writes: the board must serve on all the
// same, and the trace must be whole once it has stopped.
TEST_F(SimTest, TraceThatCannotBeWrittenDoesNotHoldUpTheBoard)
{
    char pattern[] = "/tmp/tarvic-sim-fifo-XXXXXX";
    const fs::path fifoDir = mkdtemp(pattern);
    const fs::path fifo = fifoDir / "trace";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);   // the simulator's open needs a reader
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETPIPE_SZ, 4096);

    Start({"--trace", fifo.string()});
    LogIn();
    const Bytes data = Pattern(8192, 2);
    ASSERT_EQ(SendBlock('R', 1, 0xC000, data), (Bytes{'p', '*', '*'}));
    EXPECT_EQ(BlockData(1, 0xC000, 8192), data);
    const size_t received = 2 + 3 + 1 + 8196;   // log-in, 'R', 'T' and its reply

    std::string trace;
    std::thread drain([&] {
        pollfd p{reader, POLLIN, 0};
        char buffer[4096];
        while (poll(&p, 1, 5000) > 0) {
            const ssize_t n = read(reader, buffer, sizeof buffer);
            if (n <= 0)
                break;                       // the simulator closed its end
            trace.append(buffer, n);
        }
    });
    line->Close();
    EXPECT_EQ(sim->Stop(), 0);
    drain.join();
    close(reader);
    fs::remove_all(fifoDir);
    EXPECT_EQ(TracedSent(trace), received) << trace.substr(0, 300);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), '\n');
}

// ---- faults ------------------------------------------------------------------

TEST_F(SimTest, FaultDropByteShortensTheNthReply)
{
    Start({"--fault", "drop-byte:3"});       // 'U' -> 1, log-in -> 2, 'S' -> 3
    LogIn();
    EXPECT_EQ(line->ExchangeExact({'S'}, 5), (Bytes{0, 0, 0, 0, '*'}));
    EXPECT_EQ(line->ExchangeExact({'S'}, 6), (Bytes{0, 0, 0, 0, 0, '*'}));
}

TEST_F(SimTest, FaultSilentSwallowsTheNthCommand)
{
    Start({"--fault", "silent:3"});          // 'U' is command 1, the first 'G' 2
    LogIn();
    RunSteps(*line, {
        {"command 2", {'G', 0x01}, {'*'}},
        {"command 3 swallowed", {'G'}, {}},
        {"its value byte is then a command of its own", {0x02}, {'?'}},
        {"nothing was written", {'S'}, {0x01, 0, 0, 0, 0, '*'}},
    });
}

TEST_F(SimTest, FaultBadSumCorruptsTheNthBlockEitherWay)
{
    Start({"--fault", "bad-sum:1", "--fault", "bad-sum:3", "--fill-pattern"});
    LogIn();
    const Bytes first = ReceiveBlock(0, 0x4000, 200);           // block 1, sent
    ASSERT_EQ(first.size(), 204u);
    EXPECT_NE(Le16(first, 201), Sum(first, 1, 200));
    const Bytes second = ReceiveBlock(0, 0x4000, 200);          // block 2
    ASSERT_EQ(second.size(), 204u);
    EXPECT_EQ(Le16(second, 201), Sum(second, 1, 200));
    EXPECT_EQ(SendBlock('R', 0, 0x4000, Pattern(50, 1)), (Bytes{'p', '*', '#'}));   // block 3, received
}

TEST_F(SimTest, FaultAaAfterIdleLeavesTheMonitor)
{
    Start({"--fault", "aa-after:0.3"});
    LogIn();
    EXPECT_EQ(line->Receive(1, 2000), Bytes{0xAA});
    EXPECT_EQ(line->Receive(1, kNothingMs), Bytes{}) << "0xAA comes alone";
    EXPECT_EQ(line->Exchange({0x00}, 1), Bytes{'!'});
}

TEST_F(SimTest, FaultHangupClosesTheLineMidBlockAndComesBack)
{
    Start({"--fault", "hangup:1"});
    LogIn();
    const std::string before = fs::read_symlink(sim->Port());
    const Bytes reply = ReceiveBlock(0, 0x4000, 2000);
    EXPECT_LT(reply.size(), 2004u);
    EXPECT_GT(reply.size(), 0u);
    EXPECT_TRUE(line->HungUp());

    // The fresh terminal takes the link's name a moment later.
    std::string after = before;
    for (int i = 0; i < 100 && after == before; ++i) {
        std::this_thread::sleep_for(20ms);
        std::error_code error;
        after = fs::read_symlink(sim->Port(), error);
    }
    ASSERT_NE(after, before);
    line = std::make_unique<CLine>(sim->Port());
    ASSERT_TRUE(line->IsOpen());
    EXPECT_EQ(line->ExchangeExact({'U'}, 1), Bytes{'?'}) << "the board stayed logged in";
}

// The bytes after the hang-up point never reach the board: the log-out that
// follows the block in the same write is not executed, and the board is
// still logged in on the fresh line.
TEST_F(SimTest, FaultHangupOnABlockFromThePcClosesBeforeTheRestIsRead)
{
    Start({"--fault", "hangup:1", "--trace", "@DIR@/trace.txt"});
    LogIn();
    ASSERT_EQ(line->Exchange({'R'}, 1), Bytes{'p'});
    ASSERT_EQ(line->Exchange(Header(0, 0x8000, 200), 1), Bytes{'*'});
    const std::string before = fs::read_symlink(sim->Port());
    line->Send(WithSum(Pattern(200, 3)) + Bytes{0x1B, 'U'});
    EXPECT_EQ(line->Receive(1, 2000), Bytes{});
    EXPECT_TRUE(line->HungUp());
    line.reset();
    std::string after;
    for (int i = 0; i < 100 && (after.empty() || after == before); ++i) {
        std::this_thread::sleep_for(20ms);
        std::error_code error;
        after = fs::read_symlink(sim->Port(), error);
    }
    line = std::make_unique<CLine>(sim->Port());
    ASSERT_TRUE(line->IsOpen());
    EXPECT_EQ(line->ExchangeExact({'U'}, 1), Bytes{'?'}) << "the log-out after the hang-up point ran";
    const std::string trace = ReadFile(sim->dir / "trace.txt");
    EXPECT_EQ(trace.find("left the monitor"), std::string::npos) << trace;
}

// --pace holds the PC-to-board direction to line speed too: 960 bytes at
// 19200 baud take half a second before the board can answer.
TEST_F(SimTest, PacedLineReadsNoFasterThanItsSpeed)
{
    Start({"--pace", "--hardware", "0"});
    LogIn();
    ASSERT_EQ(line->Exchange({'R'}, 1), Bytes{'p'});
    ASSERT_EQ(line->Exchange(Header(0, 0x8000, 958), 1), Bytes{'*'});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(line->Exchange(WithSum(Pattern(958, 4)), 1), Bytes{'*'});
    EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms);
}

// The silence that drops a half-done exchange is the line's. A simulator
// stopped in the middle of a block, while the PC's bytes wait for it, takes
// the rest as the block when it runs again: nothing is dropped, the block is
// acknowledged once and lands whole.
TEST_F(SimTest, BlockSurvivesTheBoardStoppedInItsMiddle)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        uint16_t length;
        int replyMs;                         // the rest of the block's line time, and then some
    };
    const Case cases[] = {
        {"paced at 115,200 baud, 16 KB", {"--pace", "--hardware", "1"}, 16384, 5000},
        {"paced at 19,200 baud, 4 KB", {"--pace", "--hardware", "0"}, 4096, 6000},
        {"unpaced, 16 KB", {}, 16384, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.args);
        LogIn();
        const Bytes data = Pattern(c.length, 6);
        ASSERT_EQ(line->Exchange({'R'}, 1), Bytes{'p'});
        ASSERT_EQ(line->Exchange(Header(3, 0xC000, c.length), 1), Bytes{'*'});
        const Bytes block = WithSum(data);
        const auto half = block.begin() + block.size() / 2;
        line->Send(Bytes(block.begin(), half));
        // Under --pace the board now reads a burst at a time, sleeping between
        // bursts; 200 ms of line time is well within the first half.
        std::this_thread::sleep_for(200ms);
        {
            CStopped stopped(sim->Pid(), 400ms);
            line->Send(Bytes(half, block.end()));   // waits for room while the board is stopped
        }
        EXPECT_EQ(line->Receive(1, c.replyMs), Bytes{'*'});
        EXPECT_EQ(line->Receive(1, kNothingMs), Bytes{}) << "the rest of the block was read as commands";
        EXPECT_EQ(BlockData(3, 0xC000, c.length), data);
    }
}

// --hold-short-replies: a reply under 64 bytes leaves only after the hold,
// like one waiting for an adapter's latency timer.
TEST_F(SimTest, HeldShortRepliesComeLate)
{
    Start({"--hold-short-replies", "150"});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(line->Exchange({'U'}, 1), Bytes{'*'});
    EXPECT_GE(std::chrono::steady_clock::now() - start, 140ms);
}

// ---- the card ------------------------------------------------------------------

namespace {
// 'Z' with the sector number, most significant byte first: the whole reply.
Bytes ReadCard(CLine& line, uint32_t sector)
{
    EXPECT_EQ(line.Exchange({'Z'}, 1), Bytes{'*'});
    return line.Exchange({uint8_t(sector >> 16), uint8_t(sector >> 8), uint8_t(sector)}, 515);
}

// 'X': the data, the address and their sum; the board's last answer.
Bytes WriteCard(CLine& line, uint32_t sector, const Bytes& data, int sumDelta = 0)
{
    EXPECT_EQ(line.Exchange({'X'}, 1), Bytes{'*'});
    Bytes out = data + Bytes{uint8_t(sector >> 16), uint8_t(sector >> 8), uint8_t(sector)};
    const uint16_t sum = uint16_t(Sum(out, 0, out.size()) + sumDelta);
    return line.Exchange(out + Bytes{uint8_t(sum), uint8_t(sum >> 8)}, 1);
}

Bytes CardData(const Bytes& reply)
{
    return reply.size() == 515 ? Bytes(reply.begin() + 1, reply.begin() + 513) : Bytes{};
}
}  // namespace

TEST_F(SimTest, CardSectorsAreStoredAndReadBackUntilTheCardEnds)
{
    Start({"--card-mb", "1", "--format-card", "0"});
    LogIn();
    const Bytes signature = ReadCard(*line, 1);
    ASSERT_EQ(signature.size(), 515u);
    EXPECT_EQ(signature[0], '*');
    EXPECT_EQ(signature[1], 0x55);
    EXPECT_EQ(signature[2], 0xAA);
    EXPECT_EQ(Le16(signature, 513), 0x55 + 0xAA);   // the sum of the data only

    const Bytes data = Pattern(512, 4);
    EXPECT_EQ(WriteCard(*line, 2047, data), Bytes{'*'});
    const Bytes back = ReadCard(*line, 2047);
    EXPECT_EQ(CardData(back), data);
    EXPECT_EQ(Le16(back, 513), Sum(data, 0, 512));

    EXPECT_EQ(WriteCard(*line, 2046, data, 1), Bytes{'#'}) << "a wrong sum";
    EXPECT_EQ(CardData(ReadCard(*line, 2046)), Bytes(512, 0)) << "is not stored";
    EXPECT_EQ(line->ExchangeExact({'Z'}, 1), Bytes{'*'});
    EXPECT_EQ(line->ExchangeExact({0x00, 0x08, 0x00}, 1), Bytes{'#'}) << "sector 2048 is past a 1 MB card";
    EXPECT_EQ(WriteCard(*line, 2048, data), Bytes{'#'});
}

TEST_F(SimTest, CardFaults)
{
    Start({"--card-mb", "1", "--fault", "card-fail:1", "--fault", "card-bad-sum:2", "--fault", "card-lie:1",
           "--fault", "card-band:9-10"});
    LogIn();
    EXPECT_EQ(line->ExchangeExact({'Z'}, 1), Bytes{'*'});
    EXPECT_EQ(line->ExchangeExact({0, 0, 3}, 1), Bytes{'#'}) << "read 1 fails";
    const Bytes second = ReadCard(*line, 3);
    ASSERT_EQ(second.size(), 515u);
    EXPECT_NE(Le16(second, 513), Sum(second, 1, 512)) << "read 2 has a wrong sum";
    EXPECT_EQ(WriteCard(*line, 3, Pattern(512, 1)), Bytes{'*'}) << "write 1 is acknowledged";
    EXPECT_EQ(CardData(ReadCard(*line, 3)), Bytes(512, 0)) << "but not stored";
    EXPECT_EQ(WriteCard(*line, 3, Pattern(512, 1)), Bytes{'*'});
    EXPECT_EQ(CardData(ReadCard(*line, 3)), Pattern(512, 1));
    for (uint32_t bad : {9u, 10u}) {
        EXPECT_EQ(WriteCard(*line, bad, Pattern(512, 1)), Bytes{'#'}) << bad;
        EXPECT_EQ(line->ExchangeExact({'Z'}, 1), Bytes{'*'});
        EXPECT_EQ(line->ExchangeExact({0, 0, uint8_t(bad)}, 1), Bytes{'#'}) << bad;
    }
    EXPECT_EQ(CardData(ReadCard(*line, 11)), Bytes(512, 0)) << "the band ends at 10";
}

// A card sector carries a sum, so it counts as a block for the line's faults:
// the sector read is block 1 (a '#' in its place is none), the write block 2.
TEST_F(SimTest, CardSectorsAreBlocksForBadSum)
{
    Start({"--card-mb", "1", "--format-card", "0", "--fault", "card-fail:1", "--fault", "bad-sum:1", "--fault",
           "bad-sum:2"});
    LogIn();
    EXPECT_EQ(line->ExchangeExact({'Z'}, 1), Bytes{'*'});
    EXPECT_EQ(line->ExchangeExact({0, 0, 1}, 1), Bytes{'#'}) << "no block";
    const Bytes read = ReadCard(*line, 1);
    ASSERT_EQ(read.size(), 515u);
    EXPECT_NE(Le16(read, 513), Sum(read, 1, 512)) << "block 1 is sent with a wrong sum";
    EXPECT_EQ(WriteCard(*line, 5, Pattern(512, 2)), Bytes{'#'}) << "block 2 is refused";
    EXPECT_EQ(CardData(ReadCard(*line, 5)), Bytes(512, 0)) << "and not stored";
}

TEST_F(SimTest, CardSectorsAreBlocksForHangupEitherWay)
{
    Start({"--card-mb", "1", "--format-card", "0", "--fault", "hangup:1", "--fault", "hangup:2"});
    LogIn();
    EXPECT_EQ(line->ExchangeExact({'Z'}, 1), Bytes{'*'});
    const Bytes half = line->Exchange({0, 0, 1}, 515);
    EXPECT_GT(half.size(), 0u);
    EXPECT_LT(half.size(), 515u);
    EXPECT_TRUE(line->HungUp());

    const auto reopen = [this] {
        line.reset();
        for (int i = 0; i < 100; ++i) {
            line = std::make_unique<CLine>(sim->Port());
            if (line->IsOpen() && line->Exchange({'U'}, 1) == Bytes{'?'})
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    };
    ASSERT_TRUE(reopen()) << "the board stayed logged in on a fresh line";
    EXPECT_EQ(line->ExchangeExact({'X'}, 1), Bytes{'*'});
    Bytes out = Pattern(512, 3) + Bytes{0, 0, 5};
    const uint16_t sum = uint16_t(Sum(out, 0, out.size()));
    EXPECT_EQ(line->Exchange(out + Bytes{uint8_t(sum), uint8_t(sum >> 8)}, 1), Bytes{});
    EXPECT_TRUE(line->HungUp());
    ASSERT_TRUE(reopen());
    EXPECT_EQ(CardData(ReadCard(*line, 5)), Bytes(512, 0)) << "the broken write stored nothing";
}

// ---- bank requests, the clock and the FPGA loader ----------------------------

constexpr uint8_t kIntroducer = 0xA5;        // the default: this suite's Tarvic.ini leaves it

// One loader command: 'U' '*', the introducer and the letter, then `args`;
// the answer of `count` bytes.
Bytes Loader(CLine& line, uint8_t letter, const Bytes& args, size_t count, int idleMs = kReplyMs)
{
    EXPECT_EQ(line.Exchange({'U'}, 1), Bytes{'*'});
    line.Send(Bytes{kIntroducer, letter} + args);
    return count ? line.Receive(count, idleMs) : Bytes{};
}

TEST_F(SimTest, BankRequestsReadTheChipsAndFlashBanks)
{
    Start({"--hardware", "0", "--fill-pattern"});
    LogIn();
    const Bytes flash = Pattern(16384, 4);
    ASSERT_EQ(SendBlock('F', 3, 0, flash), (Bytes{'p', '*', '*'}));

    struct Case {
        const char* what;
        uint8_t request;
        Bytes bank;
    } cases[] = {
        {"RAM chip bank 10", 0x4A, {}},
        {"ROM chip bank 3 is flash bank 3", 0x63, flash},
        {"ROM chip bank 4 never written", 0x64, Bytes(16384, 0xFF)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.bank.empty()) {
            c.bank.resize(16384);
            for (int i = 0; i < 16384; ++i)
                c.bank[i] = static_cast<uint8_t>(i * 7 + (i >> 8) * 3 + 10 * 31);
        }
        ASSERT_EQ(line->Exchange({'I'}, 1), Bytes{'p'});    // type 0 prompts first
        const Bytes reply = line->Exchange({c.request}, 16387);
        ASSERT_EQ(reply.size(), 16387u);
        EXPECT_EQ(reply[0], '*');
        EXPECT_EQ(Bytes(reply.begin() + 1, reply.end() - 2), c.bank);
        EXPECT_EQ(Le16(reply, 16385), Sum(reply, 1, 16384));
    }
    RunSteps(*line, {
        {"'I' without the fast-page bit", {'I'}, {'p'}},
        {"is not known", {0x05}, {'?'}},
        {"'M' only on type 2", {'M'}, {'?'}},
    });
}

TEST_F(SimTest, ClockIsSetAndReadsBackRunning)
{
    Start({"--rtc", "58:59:23:7:31:12:23"});
    LogIn();
    const Bytes first = line->Exchange({'A'}, 8);
    ASSERT_EQ(first.size(), 8u);
    EXPECT_EQ(first[7], '*');
    EXPECT_EQ(first[6], 23);                 // the start record, a second or two on at most
    std::this_thread::sleep_for(2100ms);
    const Bytes later = line->Exchange({'A'}, 8);
    ASSERT_EQ(later.size(), 8u);
    EXPECT_LE(later[0], 2);                  // a loaded machine may take a second longer
    EXPECT_EQ(Bytes(later.begin() + 1, later.end()), (Bytes{0, 0, 1, 1, 1, 24, '*'})) << "midnight passes into Monday";
    RunSteps(*line, {
        {"'B'", {'B'}, {'*'}},
        {"a record that names no date is kept", {0, 0, 25, 1, 1, 13, 11}, {'*'}},
        {"and reads back as it was", {'A'}, {0, 0, 25, 1, 1, 13, 11, '*'}},
    });
}

TEST_F(SimTest, LoaderFlashIsNorFlash)
{
    Start({"--trace", "@DIR@/trace.txt"});
    const Bytes a = Pattern(16384, 1);
    const Bytes b = Pattern(16384, 2);
    Bytes both(16384);
    for (int i = 0; i < 16384; ++i)
        both[i] = a[i] & b[i];

    EXPECT_EQ(Loader(*line, 'g', WithSum(a), 1), Bytes{'*'});
    EXPECT_EQ(Loader(*line, 'e', {0x01}, 1), Bytes{'*'});
    EXPECT_EQ(Loader(*line, 'p', {0x01, 0x40}, 1), Bytes{'*'});
    EXPECT_EQ(Loader(*line, 'r', {0x01, 0x40}, 16384), a);
    EXPECT_EQ(Loader(*line, 'g', WithSum(b), 1), Bytes{'*'});
    EXPECT_EQ(Loader(*line, 'p', {0x01, 0x40}, 1), Bytes{'*'});
    EXPECT_EQ(Loader(*line, 'r', {0x01, 0x40}, 16384), both) << "programming only clears bits";
    EXPECT_EQ(Loader(*line, 'e', {0x01}, 1), Bytes{'*'});
    EXPECT_EQ(Loader(*line, 'r', {0x01, 0x40}, 16384), Bytes(16384, 0xFF));

    Bytes bad = WithSum(a);
    bad.back() ^= 1;
    EXPECT_EQ(Loader(*line, 'g', bad, 1), Bytes{'#'});
    Loader(*line, 'b', {}, 0);
    EXPECT_EQ(line->Receive(1, kNothingMs), Bytes{}) << "'b' has no answer";
    // The introducer is the loader firmware's setting: never in the clear.
    const std::string trace = ReadFile(sim->dir / "trace.txt");
    EXPECT_NE(trace.find("rx <login> 65 01"), std::string::npos) << trace.substr(0, 400);
    EXPECT_EQ(trace.find("rx A5 65"), std::string::npos);
}

TEST_F(SimTest, PacedEraseTakesAFlashsTime)
{
    Start({"--pace"});
    const auto from = std::chrono::steady_clock::now();
    EXPECT_EQ(Loader(*line, 'e', {0x00}, 1, 2000), Bytes{'*'});
    const auto took = std::chrono::steady_clock::now() - from;
    EXPECT_GE(took, 550ms);
    EXPECT_LT(took, 1500ms);
}

TEST_F(SimTest, LoaderFaults)
{
    Start({"--fault", "flash-silent:1", "--fault", "short-read:1", "--fault", "bad-ack:1"});
    EXPECT_EQ(Loader(*line, 'g', WithSum(Pattern(16384, 3)), 1), Bytes{'#'});
    EXPECT_EQ(Loader(*line, 'e', {0x00}, 1, kNothingMs), Bytes{});
    EXPECT_EQ(Loader(*line, 'e', {0x00}, 1), Bytes{'*'});
    EXPECT_EQ(Loader(*line, 'r', {0x00, 0x00}, 16384).size(), 16383u);
    EXPECT_EQ(Loader(*line, 'r', {0x00, 0x00}, 16384).size(), 16384u);
}

// A program that answers done but stores nothing: only a read-back shows it.
TEST_F(SimTest, LostProgramAnswersButLeavesTheFlash)
{
    Start({"--fault", "lost-program:1"});
    const Bytes block = Pattern(16384, 9);
    EXPECT_EQ(Loader(*line, 'g', WithSum(block), 1), Bytes{'*'});
    EXPECT_EQ(Loader(*line, 'e', {0x00}, 1), Bytes{'*'});
    EXPECT_EQ(Loader(*line, 'p', {0x00, 0x00}, 1), Bytes{'*'});
    EXPECT_EQ(Loader(*line, 'r', {0x00, 0x00}, 16384), Bytes(16384, 0xFF));
    EXPECT_EQ(Loader(*line, 'p', {0x00, 0x00}, 1), Bytes{'*'});
    EXPECT_EQ(Loader(*line, 'r', {0x00, 0x00}, 16384), block);
}

TEST(SimOptions, BadFaultSpecIsRefusedWithItsReason)
{
    const char* const specs[] = {"drop-byte:0", "bad-sum", "aa-after:-1", "hangup:x", "flood:3",
                                 "drop-byte:2@x", "card-band:5", "card-band:9-3", "card-band:-2", "card-lie:0"};
    for (const char* spec : specs) {
        SCOPED_TRACE(spec);
        const std::string command = std::string(TARVIC_SIM_PATH) + " --dir /nonexistent --fault '" +
                                    spec + "' >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
    }
}

}  // namespace
