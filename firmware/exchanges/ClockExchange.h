// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The board's real-time clock through the monitor: 'B' '*', the seven-byte
// record, '*' sets it; 'A' is answered by the record and '*'.

#include "firmware/formats/ClockRecord.h"

class CSession;

struct CClockResult {
    enum class Kind { Ok, NotRecognized, NoReply, CommunicationError };
    Kind kind = Kind::Ok;
    bool ok() const { return kind == Kind::Ok; }
    const char* message() const;
};

// The caller has made sure the monitor is logged in.
CClockResult SetBoardClock(CSession& dlg, const CClockRecord& record);
CClockResult GetBoardClock(CSession& dlg, CClockRecord& record);
