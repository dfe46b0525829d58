// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/formats/ClockRecord.h"

#include "base/TextUtil.h"

namespace {

// Converts between std::tm and the seven-byte record, whose byte positions are the order of this
// enum. Writing a record checks nothing; reading one tests month, hour, minute, second and then
// day before the output is touched. The record's weekday byte is neither tested nor used on
// reading.
enum Field { kSecond, kMinute, kHour, kWeekday, kDay, kMonth, kYear };
constexpr int kSunday = 7;
constexpr int kBaseYear = 2000;

bool LeapYear(int year)
{
    // The century rule matters here: the year byte reaches 2255, and 2100 is no leap year while
    // 2000 is.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int month, int year)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1..12, as it indexes the table.
    return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

CClockRecord ClockRecordFrom(const std::tm& local)
{
    CClockRecord r{};
    r[kSecond] = static_cast<uint8_t>(local.tm_sec);
    r[kMinute] = static_cast<uint8_t>(local.tm_min);
    r[kHour] = static_cast<uint8_t>(local.tm_hour);
    r[kWeekday] = static_cast<uint8_t>(local.tm_wday == 0 ? kSunday : local.tm_wday);
    r[kDay] = static_cast<uint8_t>(local.tm_mday);
    r[kMonth] = static_cast<uint8_t>(local.tm_mon + 1);
    // tm_year counts from 1900: + 48 (mod 256) is year - 2000 for 2000..2255.
    r[kYear] = static_cast<uint8_t>((local.tm_year + 1900 + 48) & 0xFF);
    return r;
}

bool LocalTimeFrom(const uint8_t* record, const std::tm& now, std::tm& out, std::string& why)
{
    // Every byte value gives a year in 2000..2255, so the year needs no range check.
    const int year = kBaseYear + record[kYear];
    struct Check {
        const char* name;
        int value, low, high;
    };
    const Check checks[] = {
        {"month", record[kMonth], 1, 12},
        {"hour", record[kHour], 0, 23},
        {"minute", record[kMinute], 0, 59},
        {"second", record[kSecond], 0, 59},
    };
    for (const Check& c : checks)
        if (c.value < c.low || c.value > c.high) {
            why = Format("the %s is %d (it must lie in %d..%d)", c.name, c.value, c.low, c.high);
            return false;
        }
    // Waits until the month has passed its check, because the limit is looked up by month: 29
    // February passes for 2024 and fails for 2023.
    const int day = record[kDay];
    const int days = DaysInMonth(record[kMonth], year);
    if (day < 1 || day > days) {
        why = Format("the day is %d (month %d of %d has %d days)", day, record[kMonth], year, days);
        return false;
    }
    // Copied first, then overwritten field by field; on a false return `out` keeps its old
    // content.
    out = now;
    out.tm_sec = record[kSecond];
    out.tm_min = record[kMinute];
    out.tm_hour = record[kHour];
    out.tm_mday = day;
    out.tm_mon = record[kMonth] - 1;
    out.tm_year = year - 1900;
    return true;
}
