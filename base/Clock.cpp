// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Clock.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <thread>
#include <time.h>

namespace {

class CSystemClock : public CClock {
public:
    int64_t NowMs() override
    {
        using namespace std::chrono;
        // Only differences between two readings mean anything, as the count's starting point is
        // arbitrary.
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    void SleepMs(int ms) override
    {
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }

    int WaitReadable(int fd, int ms) override
    {
        pollfd p{fd, POLLIN, 0};
        // A negative time would make poll wait forever, so it becomes an immediate check.
        const int n = ::poll(&p, 1, ms < 0 ? 0 : ms);
        if (n < 0)
            return errno == EINTR ? 0 : -1;
        // Hang-up and error bits can be set here without POLLIN, though only POLLIN was requested.
        return n == 0 ? 0 : p.revents;
    }
};

class CSystemWallClock : public CWallClock {
public:
    std::tm LocalNow() override
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        return local;
    }

    bool SetLocal(const std::tm& local, std::string& why) override
    {
        // mktime rewrites its argument and carries over out-of-range fields, so 31 April becomes 1
        // May rather than failing.
        std::tm copy = local;
        copy.tm_isdst = -1;                  // let the time zone decide
        const std::time_t when = std::mktime(&copy);
        if (when == static_cast<std::time_t>(-1)) {
            why = "the date cannot be represented on this machine";
            return false;
        }
        const timespec ts{when, 0};
        if (::clock_settime(CLOCK_REALTIME, &ts) != 0) {
            why = std::strerror(errno);
            return false;
        }
        return true;
    }
};

}  // namespace

CClock& SystemClock()
{
    // Built on the first call and shared by all callers, who must not delete it.
    static CSystemClock clock;
    return clock;
}

CWallClock& SystemWallClock()
{
    static CSystemWallClock clock;
    return clock;
}
