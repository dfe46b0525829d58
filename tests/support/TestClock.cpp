// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestClock.h"

#include <algorithm>

// Both clocks add skipped milliseconds to the system clock's time: a pause is only counted, while
// a wait polls the real descriptor briefly and counts the rest only if nothing came.
int64_t CTestClock::NowMs()
{
    return SystemClock().NowMs() + m_skippedMs;
}

void CTestClock::SleepMs(int ms)
{
    if (ms > 0)
        m_skippedMs += ms;
}

int CTestClock::WaitReadable(int fd, int ms)
{
    constexpr int64_t kBusySliceMs = 10;
    const int64_t start = SystemClock().NowMs();
    for (;;) {
        const int64_t spent = SystemClock().NowMs() - start;
        const bool busy = m_peerBusy && m_peerBusy();
        // A busy peer is asked again every 10 ms; once it is idle, 20 ms since the start end the
        // watch, so ms = 10000 skips about 9980.
        const int64_t watch = busy ? kBusySliceMs : kRealWatchMs - spent;
        if (watch <= 0 || spent >= ms)
            break;
        const int revents = SystemClock().WaitReadable(fd, static_cast<int>(std::min(ms - spent, watch)));
        if (revents != 0)
            return revents;
    }
    const int64_t spent = SystemClock().NowMs() - start;
    if (ms > spent)
        m_skippedMs += ms - spent;
    return 0;
}

int64_t CPeerProcessClock::NowMs()
{
    return SystemClock().NowMs() + m_skippedMs;
}

void CPeerProcessClock::SleepMs(int ms)
{
    pauses.push_back(ms);
    if (ms > 0)
        m_skippedMs += ms;
}

int CPeerProcessClock::WaitReadable(int fd, int ms)
{
    // With ms = 10000 this watches 2000 and skips 8000; 1000 gives 500 and 500.
    const int real = ms <= kRealFloorMs ? ms : std::max(kRealFloorMs, ms / kSpeedUp);
    const int revents = SystemClock().WaitReadable(fd, real);
    if (revents == 0 && ms > real)
        m_skippedMs += ms - real;
    return revents;
}
