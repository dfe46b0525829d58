// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Bringing the monitor back to its command level after a broken exchange:
// fillers (bytes that are no command) until it answers '?'.

#include <cstdint>

class CClock;
class CSerialPort;

// What a run of fillers ended on.
struct CFillerResult {
    enum class Kind {
        Ok,                                  // '?': in step, the monitor is at its command level
        NotLoggedIn,                         // '!': the monitor wants a log-in first
        Unsettled,                           // every filler allowed went, never answered with '?'
        Silent,                              // the line brought no byte for kResyncSilenceMs
    };
    Kind kind = Kind::Unsettled;

    bool ok() const { return kind == Kind::Ok; }
};

// A monitor that answers the fillers but never with '?' is given this many.
constexpr int kResyncFillers = 10;
// A line that brings no byte at all for this long holds no board that will answer.
constexpr int kResyncSilenceMs = 2000;

// How far one resynchronisation has come: the fillers it may still send and
// when the board was last heard. A resynchronisation interrupted by '!' goes
// on, after the log-in, with what is left.
struct CResyncBudget {
    int fillersLeft = kResyncFillers;
    int64_t lastHeardMs = 0;
};

// A budget for a resynchronisation that starts now.
CResyncBudget StartResync(CClock& clock);

// Sends fillers, one at a time with a reply wait after each, until one of the
// answers above; spends the budget as it goes.
CFillerResult SendFillers(CSerialPort& port, CClock& clock, CResyncBudget& budget);
