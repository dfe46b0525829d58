// SPDX-License-Identifier: GPL-3.0-or-later
// A board that falls silent is reported within seconds: the tries go on only
// while the board answers something, and a line that stops taking bytes is
// told as such. Time is counted on a clock that skips the waits nobody
// answers, so the test measures the program's waits without sitting through them.

#include "link/MonitorProtocol.h"
#include "snapshot/formats/SnapFile.h"
#include "support/Bench.h"
#include "snapshot/commands/SnapshotHandlers.h"
#include "link/commands/LinkHandlers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <poll.h>

namespace {

// Real time plus every wait that ran out unanswered: a silent wait costs at
// most kRealCapMs of real time, yet reads as its full length. The scripted
// board answers within a millisecond or two, well inside that.
class CSkippingClock : public CClock {
public:
    int64_t NowMs() override { return RealMs() + m_skippedMs; }
    void SleepMs(int ms) override { m_skippedMs += std::max(ms, 0); }
    int WaitReadable(int fd, int ms) override
    {
        pollfd p{fd, POLLIN, 0};
        const int64_t start = RealMs();
        const int n = ::poll(&p, 1, std::clamp(ms, 0, kRealCapMs));
        if (n < 0)
            return -1;
        if (n > 0)
            return p.revents;
        m_skippedMs += std::max<int64_t>(ms - (RealMs() - start), 0);
        return 0;
    }

private:
    static constexpr int kRealCapMs = 5;
    static int64_t RealMs()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    int64_t m_skippedMs = 0;
};

// The longest a command may take to report a board that stopped answering.
constexpr int64_t kDeadBoardBoundMs = 10000;

struct CDeadCase {
    const char* situation;
    bool loggedIn;
    void (*script)(CBench& bench);           // what the board does before it stops
    Outcome (*run)(CBench& bench);
    const char* says;                        // among the messages
};

Bytes Header(int bank, int address, int length)
{
    return B({bank}) + Le16(address) + Le16(length & 0xFFFF);
}

const CDeadCase kCases[] = {
    {"Log IN", false, [](CBench&) {}, [](CBench& b) { return LogInOut(b.session); },
     "No reply from  ZX-Quendoro."},
    {"RX block", true, [](CBench&) {},
     [](CBench& b) {
         b.SetTransfer(16384, 6912, 0);
         return OnRxBlock(b.session);
     },
     "Communication Error."},
    {"TX block", true, [](CBench&) {},
     [](CBench& b) {
         b.SetTransfer(16384, 6912, 0);
         return OnTxBlock(b.session);
     },
     "No Reply or Sync Error."},
    {"TX block, board stops reading after the header", true,
     [](CBench& b) {
         b.board.Expect(B("R"), B("p")).Expect(Header(0, 0x8000, 0), B("*")).Say({}, 5000);
     },
     [](CBench& b) {
         b.SetTransfer(0x8000, 65536, 0);
         return OnTxBlock(b.session);
     },
     "The block was not sent: the line stopped taking bytes."},
    {"RX block, board stops in the middle of the reply", true,
     [](CBench& b) { b.board.Expect(B("T"), B("p")).Expect(Header(0, 16384, 6912), B({0x11}) + Pattern(3000)); },
     [](CBench& b) {
         b.SetTransfer(16384, 6912, 0);
         return OnRxBlock(b.session);
     },
     "Communication Error."},
    {"48K SnapShot", true, [](CBench&) {},
     [](CBench& b) {
         b.ui.saveFiles.push_back(b.dir.File("never.snap"));
         return OnSnapshot48K(b.session);
     },
     "No reply."},
    {"UpLoad SnapShot", true,
     [](CBench& b) {
         WriteFileBytes(b.dir.File("a.snap"), B({kSnapVersion}) + Pattern(49152) + Pattern(18));
         b.ui.openFiles.push_back(b.dir.File("a.snap"));
     },
     [](CBench& b) { return UploadSnapshot(b.session); }, "No Reply."},
    {"Update $7FFD", true, [](CBench&) {}, [](CBench& b) { return OnUpdate7FFD(b.session); },
     "Nessuna risposta."},
};

}  // namespace

TEST(DeadBoard, ReportedWithinTenSeconds)
{
    for (const CDeadCase& c : kCases) {
        SCOPED_TRACE(c.situation);
        CBench bench(1);
        CSkippingClock clock;
        bench.session.SetClocks(clock, SystemWallClock());
        c.script(bench);
        bench.Start();
        if (c.loggedIn)
            bench.LogInQuietly();

        const int64_t start = clock.NowMs();
        EXPECT_EQ(c.run(bench), Outcome::Failed);
        const int64_t took = clock.NowMs() - start;

        EXPECT_LT(took, kDeadBoardBoundMs);
        // The boxes' own texts, without the remedy some add on a line of their own.
        const std::vector<std::string> messages = bench.ui.Headlines();
        EXPECT_NE(std::find(messages.begin(), messages.end(), c.says), messages.end())
            << (messages.empty() ? std::string("(no message)") : messages.back());
    }
}

// A board that stops answering in the middle of a command is told as such,
// on a line of its own under the failure's own words; a board that answers
// wrongly is not.
TEST(DeadBoard, TheMessageSaysTheBoardStoppedAnswering)
{
    const std::string silent =
        "\nThe board on COM1 stopped answering: check that it is on and connected, then try again.";
    struct Case {
        const char* situation;
        void (*script)(CBench& bench);
        Outcome (*run)(CBench& bench);
        std::string says;
    } cases[] = {
        {"RX block, the board silent", [](CBench&) {},
         [](CBench& b) {
             b.SetTransfer(16384, 6912, 0);
             return OnRxBlock(b.session);
         },
         "Communication Error." + silent},
        {"RX block, the board stops in the middle of the reply",
         [](CBench& b) { b.board.Expect(B("T"), B("p")).Expect(Header(0, 16384, 6912), B({0x11}) + Pattern(3000)); },
         [](CBench& b) {
             b.SetTransfer(16384, 6912, 0);
             return OnRxBlock(b.session);
         },
         "Communication Error." + silent},
        {"TX block, the board silent", [](CBench&) {},
         [](CBench& b) {
             b.SetTransfer(16384, 6912, 0);
             return OnTxBlock(b.session);
         },
         "No Reply or Sync Error." + silent},
        {"RX block, the board answers nonsense three times",
         [](CBench& b) {
             for (int attempt = 0; attempt < 3; ++attempt)
                 b.board.Expect(B("T"), B("x")).Expect(Header(0, 16384, 10), B("y")).Expect(B({0}), B("?"));
         },
         [](CBench& b) {
             b.SetTransfer(16384, 10, 0);
             return OnRxBlock(b.session);
         },
         "Communication Error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        CBench bench(1);
        CSkippingClock clock;
        bench.session.SetClocks(clock, SystemWallClock());
        c.script(bench);
        bench.Start();
        bench.LogInQuietly();
        EXPECT_EQ(c.run(bench), Outcome::Failed);
        EXPECT_EQ(bench.ui.Messages(), std::vector<std::string>{c.says});
    }
}

// A board that answers, if wrongly, keeps its three tries.
TEST(DeadBoard, ABoardThatAnswersGetsItsThreeTries)
{
    CBench bench(1);
    CSkippingClock clock;
    bench.session.SetClocks(clock, SystemWallClock());
    for (int attempt = 0; attempt < 3; ++attempt)
        bench.board.Expect(B("T"), B("x")).Expect(Header(0, 16384, 10), B("y")).Expect(B({0}), B("?"));
    bench.Start();
    bench.LogInQuietly();
    bench.SetTransfer(16384, 10, 0);

    EXPECT_EQ(OnRxBlock(bench.session), Outcome::Failed);
    EXPECT_EQ(bench.board.Unmet(), "");
}

TEST(DeadBoard, AJumpTheLineDidNotTakeIsNotReportedAsSent)
{
    CBench bench(1);
    bench.Start();
    bench.LogInQuietly();
    bench.session.Link().port.Close();

    EXPECT_EQ(OnJump(bench.session), Outcome::Failed);
    EXPECT_EQ(bench.ui.Messages(), std::vector<std::string>{"The JP Command was not sent: the line did not take it."});
    EXPECT_TRUE(bench.session.Link().loggedIn);
}
