// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A clock for in-process tests against a scripted board: pauses take no real
// time, and a wait for the line looks at the real descriptor only briefly.
// A scripted board says whether it is about to answer (CScriptedBoard::Busy);
// while it is not, a wait that sees nothing within a few milliseconds is a
// silent line: the rest of its time passes on the virtual count at once. A test that needs a 10 s time-out thus takes
// milliseconds, and the program still sees the whole time go by.

#include "base/Clock.h"

#include <functional>
#include <vector>

class CTestClock : public CClock {
public:
    // How long a wait watches the real line before it counts as silent. The
    // bytes the program wrote reach the board's side of the pseudo-terminal
    // through a kernel worker; on a loaded machine that alone can take
    // milliseconds, before the board can even say it is busy.
    static constexpr int kRealWatchMs = 20;

    int64_t NowMs() override;
    void SleepMs(int ms) override;
    int WaitReadable(int fd, int ms) override;

    int64_t SkippedMs() const { return m_skippedMs; }   // virtual time added so far

    // While this says the peer is about to answer (a scripted reply with a
    // delay of its own), a wait keeps watching the real line.
    void SetPeerBusy(std::function<bool()> busy) { m_peerBusy = std::move(busy); }

private:
    int64_t m_skippedMs = 0;
    std::function<bool()> m_peerBusy;
};

// A clock for tests against a peer that runs on its own (tarvic-sim in a
// child process): pauses return at once and are recorded, and a wait longer
// than kRealFloorMs watches the real line for a fifth of its time but at
// least kRealFloorMs, the rest passing on the virtual count. A reply that a
// loaded machine delays by up to the floor is never taken for silence, and a
// 10 s time-out still costs only two seconds.
class CPeerProcessClock : public CClock {
public:
    static constexpr int kRealFloorMs = 500;
    static constexpr int kSpeedUp = 5;

    int64_t NowMs() override;
    void SleepMs(int ms) override;
    int WaitReadable(int fd, int ms) override;

    std::vector<int> pauses;                 // every SleepMs, in order

private:
    int64_t m_skippedMs = 0;
};
