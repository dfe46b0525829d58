// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor's bank requests ('I', and 'M' on type 2) and clock commands
// ('B', 'A'), and the board's real-time clock.

#include "sim/Firmware.h"
#include "sim/Monitor.h"

#include "base/TextUtil.h"
#include "link/MonitorProtocol.h"

#include <algorithm>
#include <ctime>

namespace {

// Answers requests for whole memory banks and keeps a clock that the line can set and read. A bank
// request takes two steps: the command letter is remembered and one more byte awaited, then that
// byte picks a RAM or flash bank, which goes out with its sum behind an acknowledgement. Setting
// the clock likewise waits for a record. The clock stores that record with the moment it arrived
// and works out the present time only when read, so nothing has to tick.
constexpr int kBankBytes = 16384;
constexpr uint8_t kFastPageOn = 0x40;
constexpr uint8_t kRomChip = 0x20;
constexpr uint8_t kBankMask = 0x1F;
constexpr int kPlexo = 0;                    // prompts 'p' before the request byte
constexpr int kVesper = 2;                   // the only type that knows 'M'
constexpr int kBaseYear = 2000;

// Seconds, minutes, hours, day and month are checked; the weekday r[3] and the year r[6] are not.
// The day is tested against 31 whatever the month.
bool ValidRecord(const CRealTimeClock::Record& r)
{
    return r[0] < 60 && r[1] < 60 && r[2] < 24 && r[4] >= 1 && r[4] <= 31 && r[5] >= 1 && r[5] <= 12;
}

}  // namespace

// ---- the real-time clock ----------------------------------------------------

CRealTimeClock::CRealTimeClock()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The record counts weekdays 1 to 7 with Sunday as 7, while tm_wday has Sunday as 0. The year
    // is kept as an offset from 2000, so 2025 is stored as 25.
    Set({static_cast<uint8_t>(local.tm_sec), static_cast<uint8_t>(local.tm_min),
         static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_wday == 0 ? 7 : local.tm_wday),
         static_cast<uint8_t>(local.tm_mday), static_cast<uint8_t>(local.tm_mon + 1),
         static_cast<uint8_t>((local.tm_year + 1900 - kBaseYear) & 0xFF)});
}

void CRealTimeClock::Set(const Record& record)
{
    m_set = record;
    // A steady clock measures the time since, so changing the host's time does not move this one.
    m_setAt = std::chrono::steady_clock::now();
}

CRealTimeClock::Record CRealTimeClock::Read() const
{
    // A record that is no valid time comes back exactly as it was set and does not advance.
    if (!ValidRecord(m_set))
        return m_set;
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::steady_clock::now() - m_setAt).count();
    std::tm t{};
    t.tm_sec = m_set[0];
    t.tm_min = m_set[1];
    t.tm_hour = m_set[2];
    t.tm_mday = m_set[4];
    t.tm_mon = m_set[5] - 1;
    t.tm_year = kBaseYear + m_set[6] - 1900;
    // The clock counts in calendar time without a zone: UTC arithmetic keeps
    // it free of the host's daylight saving.
    const std::time_t start = timegm(&t);
    const std::time_t when = start + elapsed;
    gmtime_r(&when, &t);
    // Counts midnights passed, not spans of 24 hours: set at 23:59:50 and read 20 seconds later,
    // daysOn is 1.
    const long daysOn = static_cast<long>(when / 86400 - start / 86400);
    // The weekday runs on from the one that was set and is not derived from the date. Sunday plus
    // one day: (7 + 6 + 1) % 7 + 1 = 1, Monday.
    const int weekday = static_cast<int>((m_set[3] + 6 + daysOn) % 7) + 1;
    return {static_cast<uint8_t>(t.tm_sec), static_cast<uint8_t>(t.tm_min), static_cast<uint8_t>(t.tm_hour),
            static_cast<uint8_t>(weekday), static_cast<uint8_t>(t.tm_mday), static_cast<uint8_t>(t.tm_mon + 1),
            static_cast<uint8_t>((t.tm_year + 1900 - kBaseYear) & 0xFF)};
}

// ---- bank requests -----------------------------------------------------------

void CMonitor::RequestBank(uint8_t letter)
{
    if (letter == Monitor::kRamChipDump && m_board.HardwareType() != kVesper) {
        AnswerUnknown(letter);
        return;
    }
    // Kept for OnBankRequest, which receives only the request byte and must know which layout it
    // follows.
    m_letter = letter;
    if (m_board.HardwareType() == kPlexo)
        Reply(Monitor::kHeaderPrompt);
    Expect(1, &CMonitor::OnBankRequest);
}

// 'I' takes the fast-page layout: bit 6 on, bit 5 the ROM chip, bits 0-4
// the bank. 'M' takes a flash ROM bank number 0..255.
void CMonitor::OnBankRequest(const Bytes& args)
{
    const uint8_t request = args[0];
    const bool fastPage = m_letter == Monitor::kRomBankDump;
    if (fastPage && !(request & kFastPageOn)) {
        Reply(Monitor::kUnknown);
        return;
    }
    // The count rises with each request that gets this far; an 'I' byte without bit 6 was turned
    // away above and is not counted.
    if (m_faults.BadAck(++m_acknowledges)) {
        m_trace.Note(Format("fault: bank request %ld answered '#'", m_acknowledges));
        Reply(Monitor::kResyncFirst);
        return;
    }
    Reply(Monitor::kAck);
    Bytes reply(kBankBytes);
    // For 'I', 0x45 is RAM bank 5 and 0x65 is flash bank 5; for 'M', 0x65 is simply flash bank
    // 101.
    if (fastPage && !(request & kRomChip))
        m_board.ReadRamBank(request & kBankMask, reply.data());
    else
        m_board.ReadFlashBank(fastPage ? (request & kBankMask) : request, reply.data());
    const uint16_t sum = BlockSum(reply.data(), kBankBytes);
    // The sum follows the data low byte first, 16,386 bytes in all.
    reply.push_back(sum & 0xFF);
    reply.push_back(sum >> 8);
    ReplyBlock(std::move(reply), kBankBytes);
}

// ---- the clock -----------------------------------------------------------------

void CMonitor::SetClock(uint8_t)
{
    // This answers the command letter; a second acknowledgement follows once the record has been
    // stored.
    Reply(Monitor::kAck);
    Expect(7, &CMonitor::OnClockRecord);
}

void CMonitor::OnClockRecord(const Bytes& args)
{
    CRealTimeClock::Record record{};
    std::copy_n(args.begin(), record.size(), record.begin());
    // Stored unchecked and acknowledged either way; Read deals with values that are no valid time.
    m_rtc.Set(record);
    m_trace.Note(Format("clock set to %02d:%02d:%02d day %d, %d/%d/%d", record[2], record[1], record[0],
                        record[3], record[4], record[5], kBaseYear + record[6]));
    Reply(Monitor::kAck);
}

void CMonitor::GetClock(uint8_t)
{
    const CRealTimeClock::Record record = m_rtc.Read();
    Bytes reply(record.begin(), record.end());
    // Here the acknowledgement comes after the data, unlike in the bank reply.
    reply.push_back(Monitor::kAck);
    Reply(std::move(reply));
}
