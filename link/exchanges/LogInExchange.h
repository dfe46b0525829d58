// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Logging the monitor in and out on the wire: 'U' and the four-byte log-in
// sequence, and the log-out byte that hands the board back to its program.

#include "link/exchanges/Ack.h"

#include <array>
#include <cstdint>

class CSerialPort;

// What the monitor answered to 'U'.
enum class LogInAnswer {
    Acknowledged,                            // '*': the sequence is awaited
    AlreadyIn,                               // '?': the monitor is at its command level already
    ResyncFirst,                             // '#': it wants to be brought into step first
    Other,                                   // another byte: the sequence follows all the same
    Silent,                                  // nothing: the 'U' may never have reached it
};

// Sends 'U' and reads the one-byte answer.
LogInAnswer SendLogIn(CSerialPort& port);

// Sends the log-in sequence (hidden from a trace) and reads the acknowledge.
CAckReply SendLogInSequence(CSerialPort& port, const std::array<uint8_t, 4>& sequence);

enum class MonitorLevel { LoggedIn, LoggedOut, Unknown };

// Sends one filler, after what was waiting is dropped: a monitor logged in
// answers '?', one that is not '!'. The last byte counts: a late answer to an
// earlier byte may come ahead of it.
MonitorLevel ProbeLogIn(CSerialPort& port);

enum class LogOutResult {
    LoggedOut,                               // '*' to the log-out byte
    WasNotLoggedIn,                          // no answer, and a filler brought '!'
    Failed,                                  // anything else: `reply` tells what came
};

struct CLogOutReply {
    LogOutResult result = LogOutResult::Failed;
    CAckReply reply;                         // the answer to the log-out byte
};

// Sends the log-out byte with `mode` (the interrupt mode of the last capture,
// 0..2) and reads the acknowledge. With `probeWhenSilent` a log-out byte that
// goes unanswered on a line that is still there is followed by a filler: a
// monitor that is not logged in lets the byte pass and answers the filler
// with '!'; a board that is not there answers neither.
CLogOutReply SendLogOut(CSerialPort& port, uint8_t mode, bool probeWhenSilent);
