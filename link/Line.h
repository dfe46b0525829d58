// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The line as the commands use it: the port, the clock that waits and pauses
// take their time from, and the way back into step after a broken exchange.
// Exchanges take the port alone and tell what came back; a command that
// wants more than one attempt hands them to Attempts() here, and decides on
// its own what to tell the user, once, after the last one.

#include "base/Clock.h"
#include "link/SerialPort.h"

#include <functional>
#include <string>

class CSession;

class CLine {
public:
    explicit CLine(CSession& session);

    CSerialPort& Port() const { return m_port; }
    CClock& Clock() const { return m_clock; }

    // After a failed attempt: `pauseMs` of quiet, then the monitor brought back
    // to its command level. False when no further attempt can succeed: the
    // line hung up, or the board answers not even the fillers.
    bool Recover(int pauseMs = 0);
    // The board is out of reach for this command: the line hung up, or a
    // recovery found the board silent.
    bool Gone() const { return m_port.LineLost() || m_silent; }
    // Why, in the user's words ("The line on COM1 hung up: ..."); empty
    // while the board is in reach. A failure's message gains it, so that a
    // board that went away mid-command is not told as a garbled reply.
    std::string GoneCause() const;

    // Runs `attempt` until it succeeds or may not be repeated, at most `tries`
    // times, recovering between attempts. Returns the last result.
    //   done(result): the attempt succeeded, or failed in a way another
    //   attempt will not mend (a refusal, a missing command).
    template <class Result>
    Result Attempts(int tries, int pauseMs, const std::function<Result()>& attempt,
                    const std::function<bool(const Result&)>& done)
    {
        Result result = attempt();
        for (int k = 1; k < tries && !done(result); ++k) {
            if (!Recover(pauseMs))
                break;
            result = attempt();
        }
        // The last failed attempt had no resynchronisation after it.
        if (!done(result))
            MarkMayBeMidCommand();
        return result;
    }

    // What a command's attempt calls for once it has ended.
    enum class Next {
        Finish,                              // done, or failed with the monitor still in step: nothing more
        RecoverThenFinish,                   // failed, and no attempt will mend it, but the line is out of step
        RecoverThenRetry,                    // failed: recover, and try again while tries remain
    };

    // Like Attempts(), but every attempt that leaves the line out of step is
    // followed by the pause and a resynchronisation, the last one too, so that
    // the monitor is at its command level for whatever the user does next.
    // Only a board that answers not even the fillers ends the tries early; on
    // a line that hung up every attempt fails at once, and the tries run out.
    // Returns the last result.
    template <class Result>
    Result AttemptsInStep(int tries, int pauseMs, const std::function<Result()>& attempt,
                          const std::function<Next(const Result&)>& next)
    {
        Result result = attempt();
        for (int made = 1;; ++made) {
            const Next step = next(result);
            if (step == Next::Finish || !PauseAndResync(pauseMs) || step == Next::RecoverThenFinish ||
                made >= tries)
                break;
            result = attempt();
        }
        return result;
    }

private:
    // The pause, then the fillers; false when the board answered none of them.
    bool PauseAndResync(int pauseMs);
    void MarkMayBeMidCommand();

    CSession& m_session;
    CSerialPort& m_port;
    CClock& m_clock;
    bool m_silent = false;                   // a recovery's fillers went unanswered
};

// `message`, and on a line of its own the cause of `line` being gone, if it is.
std::string WithGoneCause(const std::string& message, const CLine& line);
