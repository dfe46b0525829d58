// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The board's clock record: seven plain binary bytes (not BCD) — second,
// minute, hour, day of week (1 = Monday .. 7 = Sunday), day of month, month,
// year - 2000.

#include <array>
#include <cstdint>
#include <ctime>
#include <string>

constexpr int kClockRecordLength = 7;
using CClockRecord = std::array<uint8_t, kClockRecordLength>;

// The record for a local time of the PC (tm_wday 0 = Sunday becomes 7; the
// year byte is the low 8 bits of year - 2000).
CClockRecord ClockRecordFrom(const std::tm& local);

// The PC's local time that a record read from the board stands for: date and
// time from the record, everything else (day of week, milliseconds) kept from
// `now`. False, with the field and its value in `why`, when a byte is out of
// its range (month 13, hour 25, second 60, 31 February ...): such a record is
// never set as the PC's time.
bool LocalTimeFrom(const uint8_t* record, const std::tm& now, std::tm& out, std::string& why);
