// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The board's real-time clock through the monitor: 'B' '*', the seven-byte
// record, '*' sets it; 'A' is answered by the record and '*'.

#include "firmware/formats/ClockRecord.h"

class CSerialPort;

// How a clock exchange ended.
struct CClockResult {
    enum class Kind {
        Ok,
        NotRecognized,                       // '?' alone to the command letter
        NoReply,                             // nothing, or less than the record, within the reply time
        CommunicationError,                  // a byte other than '*' where '*' belongs
    };
    Kind kind = Kind::NoReply;

    bool ok() const { return kind == Kind::Ok; }
};

// The caller has made sure the monitor is logged in.
CClockResult SetBoardClock(CSerialPort& port, const CClockRecord& record);
CClockResult GetBoardClock(CSerialPort& port, CClockRecord& record);
