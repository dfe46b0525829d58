// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The line's schedule in one direction under --pace. Bytes cross in bursts of
// a few milliseconds of line time, each booked on the line's own clock from
// where the one before ended, not from when the simulator got round to it: a
// wake-up that came late (a loaded machine, the simulator stopped) is made
// good by a larger next burst instead of delaying everything after it.
//
// The catch-up is bounded by a credit: at most that much line time is made up
// at once, so a long stall ends in one burst of that size at most, and the
// line is late by the rest. A line that had nothing to carry earns no credit:
// the schedule starts afresh (StartAt) when bytes come to an idle line.
//
// Pure: every call is told the time, so the schedule can be tested without a
// clock.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>

class CLinePace {
public:
    using Clock = std::chrono::steady_clock;

    // `bytesPerSecond` 0: not paced, every slot is open and any amount may cross.
    CLinePace(long bytesPerSecond, Clock::duration burst, Clock::duration credit, Clock::time_point start)
        : m_rate(bytesPerSecond), m_burst(burst), m_credit(credit), m_lineAt(start)
    {
    }

    bool Paced() const { return m_rate > 0; }
    // When the next bytes may cross: the end of what the line has carried.
    Clock::time_point NextSlot() const { return m_lineAt; }
    bool SlotOpen(Clock::time_point now) const { return !Paced() || now >= m_lineAt; }

    // The line was idle until `when`: its schedule starts there, with no
    // credit for the idle time. Bytes still on the line keep their time.
    void StartAt(Clock::time_point when) { m_lineAt = std::max(m_lineAt, when); }

    // How many bytes may cross at `now`: a burst, and what the line could have
    // carried since the schedule fell behind, up to the credit. At least one
    // byte once the slot is open, however slow the line.
    size_t Allowance(Clock::time_point now) const
    {
        if (!Paced())
            return std::numeric_limits<size_t>::max();
        if (now < m_lineAt)
            return 0;
        return std::max<size_t>(1, BytesIn(now - From(now) + m_burst));
    }

    // `n` bytes crossed at `now`: the line is busy with them from where the
    // schedule stood (or from the credit's limit, after a long stall).
    void Carried(size_t n, Clock::time_point now)
    {
        if (Paced())
            m_lineAt = From(now) + TimeOf(n);
    }

private:
    Clock::time_point From(Clock::time_point now) const { return std::max(m_lineAt, now - m_credit); }

    // Rounded down: a burst never carries more than its line time allows.
    size_t BytesIn(Clock::duration d) const
    {
        const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
        return ns <= 0 ? 0 : static_cast<size_t>(ns * m_rate / 1000000000);
    }
    // Rounded up, for the same reason.
    Clock::duration TimeOf(size_t n) const
    {
        const int64_t ns = (static_cast<int64_t>(n) * 1000000000 + m_rate - 1) / m_rate;
        return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns));
    }

    long m_rate;                             // bytes a second; 0: unpaced
    Clock::duration m_burst;
    Clock::duration m_credit;
    Clock::time_point m_lineAt;              // the line is busy until here
};
