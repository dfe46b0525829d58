// SPDX-License-Identifier: GPL-3.0-or-later
// The --pace schedule on a made-up clock: a simulator that wakes up late
// still keeps to the line's time, never runs ahead of it, and makes up no more
// than its credit after a long stall.

#include <gtest/gtest.h>

#include <functional>

#include "sim/LinePace.h"

namespace {
using namespace std::chrono_literals;
using Clock = CLinePace::Clock;

constexpr long kRate = 1920;                 // 19,200 baud, 10 bits a byte
constexpr auto kBurst = 10ms;
constexpr auto kCredit = 1s;
constexpr size_t kBurstBytes = 19;           // 10 ms at 1,920 bytes a second, rounded down
const Clock::time_point kStart{};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

TEST(SimLinePace, ABurstAtATimeOnTime)
{
    CLinePace pace(kRate, kBurst, kCredit, kStart);
    EXPECT_EQ(pace.Allowance(kStart), kBurstBytes);
    pace.Carried(kBurstBytes, kStart);
    EXPECT_GT(pace.NextSlot(), kStart + 9ms);
    EXPECT_LE(pace.NextSlot(), kStart + kBurst);
    EXPECT_EQ(pace.Allowance(kStart + 9ms), 0u) << "the line is still busy";
    EXPECT_FALSE(pace.SlotOpen(kStart + 9ms));
    EXPECT_EQ(pace.Allowance(pace.NextSlot()), kBurstBytes);
}

// An idle line earns no credit: the first burst after a pause is an ordinary one.
TEST(SimLinePace, AnIdleLineStartsAfresh)
{
    CLinePace pace(kRate, kBurst, kCredit, kStart);
    pace.Carried(1, kStart);
    pace.StartAt(kStart + 5s);
    EXPECT_EQ(pace.Allowance(kStart + 5s), kBurstBytes);

    // Bytes still on the line keep their time.
    pace.Carried(kBurstBytes, kStart + 5s);
    const Clock::time_point busyUntil = pace.NextSlot();
    pace.StartAt(kStart + 5s + 1ms);
    EXPECT_EQ(pace.NextSlot(), busyUntil);
}

TEST(SimLinePace, UnpacedTakesEverythingAtOnce)
{
    CLinePace pace(0, kBurst, kCredit, kStart);
    EXPECT_TRUE(pace.SlotOpen(kStart));
    pace.Carried(100000, kStart);
    EXPECT_TRUE(pace.SlotOpen(kStart));
    EXPECT_GE(pace.Allowance(kStart), size_t{1} << 30);
}

// A 16 KB block sent burst by burst by a simulator whose wake-ups come late
// as the row says. At every burst the bytes that crossed stay within the
// line's time (one burst ahead at most, give or take a byte of rounding); at the end the block is as late as
// the stalls beyond the credit, and no later.
struct LateCase {
    const char* name;
    std::function<Clock::duration(int)> lateness;   // of the nth wake-up
    double lateSeconds;                      // the block's end against its line time
};

const LateCase kLateCases[] = {
    {"every wake-up on time", [](int) { return 0ms; }, 0.0},
    {"every wake-up 15 ms late", [](int) { return 15ms; }, 0.0},
    {"wake-ups 0 to 40 ms late", [](int n) { return std::chrono::milliseconds(n * 7919 % 41); }, 0.0},
    {"one stall of 400 ms", [](int n) { return n == 100 ? 400ms : 0ms; }, 0.0},
    {"two stalls of 900 ms", [](int n) { return n == 100 || n == 300 ? 900ms : 0ms; }, 0.0},
    {"one stall of 3 s: 2 s beyond the credit", [](int n) { return n == 100 ? 3s : 0ms; }, 2.0},
};

TEST(SimLinePace, LateWakeUpsAreMadeGoodUpToTheCredit)
{
    constexpr size_t kBlock = 16386;
    const double lineSeconds = double(kBlock) / kRate;
    for (const LateCase& c : kLateCases) {
        SCOPED_TRACE(c.name);
        CLinePace pace(kRate, kBurst, kCredit, kStart);
        size_t sent = 0;
        int wakeUps = 0;
        Clock::time_point now = kStart;
        bool aheadOfTheLine = false;
        while (sent < kBlock && wakeUps < 100000) {
            now = std::max(now, pace.NextSlot()) + c.lateness(wakeUps++);
            const size_t n = std::min(kBlock - sent, pace.Allowance(now));
            ASSERT_GT(n, 0u);
            pace.Carried(n, now);
            sent += n;
            aheadOfTheLine = aheadOfTheLine || sent > kRate * Seconds(now - kStart) + kBurstBytes + 1;
        }
        EXPECT_FALSE(aheadOfTheLine);
        EXPECT_EQ(sent, kBlock);
        // The line has carried the block when the schedule's slot comes round.
        EXPECT_NEAR(Seconds(pace.NextSlot() - kStart) - lineSeconds, c.lateSeconds, 0.011);
    }
}

}  // namespace
