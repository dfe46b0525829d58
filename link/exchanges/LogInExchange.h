// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Logging the monitor in and out on the wire: 'U' and the four-byte log-in
// sequence, and the log-out byte that hands the board back to its program.

#include "link/exchanges/Ack.h"

#include <array>
#include <cstdint>

class CSerialPort;

// What the monitor answered to 'U'.
struct CLogInResult {
    enum class Kind {
        Ok,                                  // '*': the sequence is awaited
        AlreadyIn,                           // '?': the monitor is at its command level already
        ResyncFirst,                         // '#': it wants to be brought into step first
        Other,                               // another byte: the sequence follows all the same
        Silent,                              // nothing: the 'U' may never have reached it
    };
    Kind kind = Kind::Silent;

    bool ok() const { return kind == Kind::Ok; }
};

// Sends 'U' and reads the one-byte answer.
CLogInResult SendLogIn(CSerialPort& port);

// Sends the log-in sequence (hidden from a trace) and reads the acknowledge.
CAckResult SendLogInSequence(CSerialPort& port, const std::array<uint8_t, 4>& sequence);

// Where a filler found the monitor. Not a success or a failure: `ok()` says
// only that the monitor told its level.
struct CLogInProbeResult {
    enum class Kind {
        LoggedIn,                            // '?'
        LoggedOut,                           // '!'
        Unknown,                             // nothing, or another byte
    };
    Kind kind = Kind::Unknown;

    bool ok() const { return kind != Kind::Unknown; }
};

// Sends one filler, after what was waiting is dropped: a monitor logged in
// answers '?', one that is not '!'. The last byte counts: a late answer to an
// earlier byte may come ahead of it.
CLogInProbeResult ProbeLogIn(CSerialPort& port);

struct CLogOutResult {
    enum class Kind {
        Ok,                                  // '*' to the log-out byte: logged out
        WasNotLoggedIn,                      // no answer, and a filler brought '!'
        Failed,                              // anything else: `reply` tells what came
    };
    Kind kind = Kind::Failed;
    CAckResult reply;                        // the answer to the log-out byte

    bool ok() const { return kind == Kind::Ok; }
};

// Sends the log-out byte with `mode` (the interrupt mode of the last capture,
// 0..2) and reads the acknowledge. With `probeWhenSilent` a log-out byte that
// goes unanswered on a line that is still there is followed by a filler: a
// monitor that is not logged in lets the byte pass and answers the filler
// with '!'; a board that is not there answers neither.
CLogOutResult SendLogOut(CSerialPort& port, uint8_t mode, bool probeWhenSilent);
