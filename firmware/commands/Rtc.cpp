// SPDX-License-Identifier: GPL-3.0-or-later
// "Set RTC Time/Date" and "Get RTC Time/Date": the time between the PC's
// local clock and the board's real-time clock.

#include "firmware/commands/FirmwareHandlers.h"

#include "link/Session.h"
#include "base/TextUtil.h"
#include "firmware/exchanges/ClockExchange.h"
#include "link/commands/LinkHandlers.h"

#include <ctime>

namespace {

// Sets the board's clock from the PC's, or the PC's from the board's, each after a yes/no
// question. SetRtc logs in, turns the PC's local time into a record and sends it. GetRtc fetches a
// record through ReadBoardClock, has it checked and converted to a std::tm, then shows both clocks
// and asks again before it changes the PC's. A failed exchange with the board is shown in
// ClockProblem's words, and each command reports how it ended as an Outcome.
constexpr const char* kAskSet =
    "This function will Update the ZX-Quendor's RTC Chip\r\nwith PC-Clock current Date and Time.\r\n\r\n Proceed?";
constexpr const char* kAskGet =
    "This function will receive Date and Time from\r\nZX-Quendor's RTC Chip and update PC Clock.\r\n\r\n Proceed?";
constexpr const char* kSetCaption = "ZX-Quendor Clock Update";
constexpr const char* kGetCaption = "PC Clock Update";

// Ok and any value outside the enumerators give an empty text, so callers test ok() first and show
// this only for a failed exchange.
const char* ClockProblem(const CClockResult& result)
{
    using Kind = CClockResult::Kind;
    switch (result.kind) {
    case Kind::Ok: return "";
    case Kind::NotRecognized: return "Command was Not Recognized.";
    case Kind::NoReply: return "No Reply";
    case Kind::CommunicationError: return "Communication Error.";
    }
    return "";
}

}  // namespace

std::string ClockText(const std::tm& t)
{
    // std::tm counts years from 1900 and months from 0: tm_year 125 with tm_mon 0 prints as
    // 2025-01.
    return Format("%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                  t.tm_sec);
}

Outcome ReadBoardClock(CSession& session, CClockRecord& record, std::tm& pcNow)
{
    if (!EnsureLoggedIn(session))
        return Outcome::Failed;
    // Taken after the login but before the exchange, so pcNow is filled even when the board then
    // fails to answer; after a failed login it is left as the caller passed it.
    pcNow = session.WallClock().LocalNow();
    const CClockResult reply = GetBoardClock(session.Link().port, record);
    if (reply.ok())
        return Outcome::Done;
    session.Message(ClockProblem(reply));
    return Outcome::Failed;
}

Outcome SetRtc(CSession& session)
{
    // Asked before the login, so a No returns Cancelled without logging in or sending the time.
    if (!session.Ui().AskYesNo(kAskSet, kSetCaption))
        return Outcome::Cancelled;
    if (!EnsureLoggedIn(session))
        return Outcome::Failed;
    // Read once, before any byte goes out.
    const CClockRecord record = ClockRecordFrom(session.WallClock().LocalNow());
    const CClockResult reply = SetBoardClock(session.Link().port, record);
    if (!reply.ok()) {
        session.Message(ClockProblem(reply));
        return Outcome::Failed;
    }
    session.Message("ZX-Quendor Date and Time has been Updated.", MsgIcon::Information);
    return Outcome::Done;
}

Outcome GetRtc(CSession& session)
{
    if (!session.Ui().AskYesNo(kAskGet, kGetCaption))
        return Outcome::Cancelled;
    std::tm now{};
    CClockRecord record{};
    // ReadBoardClock has already shown the message for a failed exchange, so its outcome is passed
    // on without a second one.
    if (const Outcome read = ReadBoardClock(session, record, now); read != Outcome::Done)
        return read;
    std::tm local{};
    std::string why;
    if (!LocalTimeFrom(record.data(), now, local, why)) {
        session.Message(Format("The board's clock sent a date and time that cannot be: %s.\r\n"
                           "The PC clock was not changed; set the board's clock first (\"Set RTC Time/Date\").",
                           why.c_str()));
        return Outcome::Failed;
    }
    // Both clocks before the PC's is changed: a board whose clock was never
    // set (or ran down) shows here, and the user may keep the PC's time.
    if (!session.Ui().AskYesNo(Format("The ZX-Quendor's clock: %s\r\nThe PC's clock:         %s\r\n\r\n"
                                   "Set the PC clock to the ZX-Quendor's time?",
                                   ClockText(local).c_str(), ClockText(session.WallClock().LocalNow()).c_str()),
                            kGetCaption))
        return Outcome::Cancelled;
    if (!session.WallClock().SetLocal(local, why)) {
        session.Message(Format("The PC clock was not changed: the system refused (%s).\r\n"
                           "Setting the clock needs the right to do so: run Tarvic as root, or give it "
                           "the capability CAP_SYS_TIME (setcap cap_sys_time+ep on the program).",
                           why.c_str()));
        return Outcome::Failed;
    }
    session.Message("Local Date and Time has been Updated.", MsgIcon::Information);
    return Outcome::Done;
}
