// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Time as the program sees it. Every wait, pause and time-out asks a CClock,
// and every reading or setting of the date asks a CWallClock, so that tests
// replace both: no test waits out a real time-out or touches the machine's clock.

#include <cstdint>
#include <ctime>
#include <string>

class CClock {
public:
    virtual ~CClock() = default;
    // Milliseconds of a monotonic count.
    virtual int64_t NowMs() = 0;
    virtual void SleepMs(int ms) = 0;
    // Blocks until `fd` has something to read (or has hung up) or `ms` have
    // passed; returns poll(2)'s revents for the descriptor, 0 on time-out,
    // -1 on an error of the wait itself.
    virtual int WaitReadable(int fd, int ms) = 0;
};

// The real monotonic clock (steady_clock, nanosleep, poll).
CClock& SystemClock();

// The calendar date and time of this machine, local time.
class CWallClock {
public:
    virtual ~CWallClock() = default;
    virtual std::tm LocalNow() = 0;
    // Sets the machine's local time; false with the system's reason in `why`
    // (typically: the program lacks the right to set the clock).
    virtual bool SetLocal(const std::tm& local, std::string& why) = 0;
};

// localtime / clock_settime(CLOCK_REALTIME).
CWallClock& SystemWallClock();
