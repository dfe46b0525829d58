// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The line as the commands use it: the port, the clock that waits and pauses
// take their time from, and the way back into step after a broken exchange,
// which the session supplies (a resynchronisation may have to log in again).
// Exchanges take the port alone and tell what came back; a command that
// wants more than one attempt hands them to Retry() here, and decides on
// its own what to tell the user, once, after the last one.

#include "base/Clock.h"
#include "link/LinkState.h"
#include "link/Retry.h"
#include "link/SerialPort.h"

#include <functional>

class CLine {
public:
    // `resync` brings the monitor back to its command level; false when the
    // board answered not even the fillers.
    CLine(CLinkState& link, CClock& clock, std::function<bool()> resync);

    CSerialPort& Port() const { return m_link.port; }
    CClock& Clock() const { return m_clock; }

    // After a failed attempt: `pauseMs` of quiet, then the monitor brought back
    // to its command level. False when no further attempt can succeed: the
    // line hung up (unless `endOnHangUp` is false), or the board answers not
    // even the fillers.
    bool Recover(int pauseMs = 0, bool endOnHangUp = true);
    // The board is out of reach for this command: the line hung up, or a
    // recovery found the board silent.
    bool Gone() const { return HungUp() || m_silent; }
    bool HungUp() const { return m_link.port.LineLost(); }
    bool Silent() const { return m_silent; }

    // Retry() with this line's recovery between the attempts.
    template <class Result, class Attempt, class Judge>
    CTried<Result> Retry(const CRetryPolicy& policy, Attempt attempt, Judge next)
    {
        const auto recover = [&] { return Recover(policy.pauseMs, policy.endOnHangUp); };
        return ::Retry<Result>(policy.tries, attempt, next, recover);
    }

private:
    CLinkState& m_link;
    CClock& m_clock;
    std::function<bool()> m_resync;
    bool m_silent = false;                   // a recovery's fillers went unanswered
};
