#pragma once
// A clock for in-process tests against a scripted board: pauses take no real
// time, and a wait for the line looks at the real descriptor only briefly.
// A scripted board says whether it is about to answer (CScriptedBoard::Busy);
// while it is not, a wait that sees nothing within a few milliseconds is a
// silent line: the rest of its time passes on the virtual count at once. A test that needs a 10 s time-out thus takes
// milliseconds, and the program still sees the whole time go by.

#include "app/Clock.h"

#include <functional>

class CTestClock : public CClock {
public:
    // How long a wait watches the real line before it counts as silent.
    static constexpr int kRealWatchMs = 2;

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
