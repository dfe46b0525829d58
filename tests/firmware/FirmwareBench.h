// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Clocks for the firmware tests and a builder of .bit files.
//
// CFastClock lets the program's waits run on a pretend clock: pauses return at
// once (and are recorded), and long silences run five times as fast.
// CTestWallClock stands in for the PC's calendar clock: tests never read or
// set the machine's own.

#include "base/Clock.h"
#include "support/Bytes.h"
#include "support/TestClock.h"

#include <poll.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

using CFastClock = CPeerProcessClock;

class CTestWallClock : public CWallClock {
public:
    explicit CTestWallClock(const std::tm& now) : now(now) {}
    std::tm LocalNow() override { return now; }
    bool SetLocal(const std::tm& local, std::string& why) override
    {
        ++setCalls;
        if (!refusal.empty()) {
            why = refusal;
            return false;
        }
        now = local;
        return true;
    }

    std::tm now;
    std::string refusal;                     // non-empty: the system refuses with this reason
    int setCalls = 0;
};

// A local time: year, month 1..12, day, hour, minute, second, weekday 0 = Sunday.
inline std::tm LocalTime(int year, int month, int day, int hour, int minute, int second, int weekday)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_wday = weekday;
    return t;
}

// A .bit file made field by field.
class BitBytes {
public:
    BitBytes() : m_bytes{0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x00, 0x00, 0x01} {}
    BitBytes& Field(char key, const Bytes& text)
    {
        m_bytes.push_back(static_cast<uint8_t>(key));
        m_bytes.push_back(static_cast<uint8_t>(text.size() >> 8));
        m_bytes.push_back(static_cast<uint8_t>(text.size()));
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    BitBytes& Text(char key, const std::string& text)
    {
        Bytes b(text.begin(), text.end());
        b.push_back(0);
        return Field(key, b);
    }
    BitBytes& Raw(const Bytes& bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    BitBytes& Standard()
    {
        return Text('a', "design.ncd").Text('b', "3s200an").Text('c', "2024/01/02").Text('d', "03:04:05");
    }
    BitBytes& Stream(const Bytes& data)
    {
        const size_t n = data.size();
        m_bytes.push_back('e');
        for (int shift = 24; shift >= 0; shift -= 8)
            m_bytes.push_back(static_cast<uint8_t>(n >> shift));
        return Raw(data);
    }
    operator Bytes() const { return m_bytes; }
    Bytes bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
};
