// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way an attempt is made again. A command hands over one attempt,
// a judge that says what a result calls for, and the recovery to make
// between attempts; the loop here is the same for blocks, banks and card
// sectors, so that "how many times, and what happens in between" is
// answered in one place.

// What a result calls for once its attempt has ended.
enum class Next {
    Finish,              // done, or failed with nothing to mend: no recovery, no further attempt
    RecoverThenFinish,   // failed, and no attempt will mend it, but what is after it needs the recovery
    RecoverThenRetry,    // failed: recover, and try again while tries remain
};

// How many attempts a command makes, the quiet before each recovery, and
// whether a line that hung up ends them at once. A block's tries run out
// instead, each failing at once, so that the user reads the failure of the
// last one, as on any other broken line.
struct CRetryPolicy {
    int tries = 1;
    int pauseMs = 0;
    bool endOnHangUp = true;
};

template <class Result>
struct CTried {
    Result result;                           // the last attempt's
    int made = 1;                            // attempts made, 1 .. tries
};

// Runs `attempt` until `next` says finish or the tries run out. Every failed
// attempt is followed by `recover`, the last one's too, so that whatever
// comes next finds the other side in step; a recovery that returns false
// (nothing more can succeed) ends the attempts at once.
template <class Result, class Attempt, class Judge, class Recover>
CTried<Result> Retry(int tries, Attempt attempt, Judge next, Recover recover)
{
    CTried<Result> tried{attempt(), 1};
    for (;;) {
        const Next step = next(tried.result);
        if (step == Next::Finish || !recover() || step == Next::RecoverThenFinish || tried.made >= tries)
            return tried;
        tried.result = attempt();
        ++tried.made;
    }
}
