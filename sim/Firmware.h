// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The board's real-time clock as its monitor sets ('B') and reads ('A') it:
// seven plain binary bytes — second, minute, hour, day of week (1 = Monday ..
// 7 = Sunday), day, month, year - 2000 — that run on with the host's
// monotonic time once set.

#include <array>
#include <chrono>
#include <cstdint>

class CRealTimeClock {
public:
    using Record = std::array<uint8_t, 7>;

    // Starts from the host's local time.
    CRealTimeClock();
    explicit CRealTimeClock(const Record& start) { Set(start); }

    // Kept as given: a record that names no real date (month 13) reads back
    // unchanged and does not run, as a clock chip holding nonsense would.
    void Set(const Record& record);
    Record Read() const;

private:
    Record m_set{};
    std::chrono::steady_clock::time_point m_setAt;
};
