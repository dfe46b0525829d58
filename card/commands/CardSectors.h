// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The card's sectors as the commands reach them: through the board, with up
// to three attempts and the monitor brought back in step after each failed
// one, or straight from an image file or a card reader's device. The
// exchanges below (card/exchanges/) make one attempt and tell nobody; here
// the attempts are made and, where asked for, the failure told once.

#include "card/commands/CardTexts.h"
#include "card/exchanges/CardSector.h"

#include <climits>
#include <cstdint>
#include <string>

class CSession;

// The board said it has no card, or nothing went to the line: asking again
// cannot change the answer, and the attempts end.
inline bool Final(const CSectorResult& result)
{
    return result.kind == CSectorResult::Kind::NoCard || result.kind == CSectorResult::Kind::OutOfRange;
}

// One sector through the way the card is reached now (the board, or an image
// file or device), with no message. `data` is written only on success.
// Through the board: up to three attempts, with a Resync after every failed
// one; a line that hung up, a board that answers not even the fillers or a
// board without its card ends them at once. A file is asked once.
CSectorResult ReadSectorSilently(CSession& session, int64_t sector, uint8_t* data);
CSectorResult WriteSectorSilently(CSession& session, int64_t sector, const uint8_t* data);

// What was written to sectors first..first+count-1 is on the card before
// anything is counted as done. The board stores each sector before its '*':
// nothing to do there. An image or device is flushed and the result checked;
// the range is then dropped from the page cache, so that a read-back reads
// the card. Silent: the caller says what failed, with its sectors.
CSectorResult FlushCardSectors(CSession& session, int64_t first, int64_t count);

// Why a sector failed, on a line of its own, when the board went out of
// reach (the line hung up, or the board answered not even a
// resynchronisation): a command's message of the failure gains it. Empty
// for a failure of the card itself.
std::string BoardGoneLine(const CSession& session, const CSectorResult& result);

// The same, with the failure's message shown once, after the last attempt
// (none for the board's silent '#').
CSectorResult ReadCardSector(CSession& session, int64_t sector, uint8_t* data);
CSectorResult WriteCardSector(CSession& session, int64_t sector, const uint8_t* data);

// A data sector of a run, read or written again while the card keeps failing,
// silently: no more than kSectorCalls calls (each of up to three attempts),
// and no new call once the clock has passed `untilMs`, so that a bad sector
// costs its item a few seconds, not half a minute. The caller tells the
// failure once, with the sector's number.
constexpr int kSectorCalls = 10;
constexpr int64_t kNoDeadline = INT64_MAX;
struct CSectorCalls {
    CSectorResult result;                    // the last call's
    int calls = 0;                           // 1 .. kSectorCalls
    bool ok() const { return result.ok(); }
    explicit operator bool() const { return ok(); }
};
CSectorCalls ReadDataSector(CSession& session, int64_t sector, uint8_t* data, int64_t untilMs = kNoDeadline);
CSectorCalls WriteDataSector(CSession& session, int64_t sector, const uint8_t* data, int64_t untilMs = kNoDeadline);
// The clock time after which an item of `sectors` exchanges of `lineBytes`
// each starts no more retries: its line time and kItemRetryMs on top.
constexpr int64_t kItemRetryMs = 3000;
int64_t ItemDeadline(CSession& session, int64_t sectors, long lineBytes);

// A written sector read back (the --verify of restore and raw-write).
enum class SectorReadBack { Same, Differs, Unreadable };
SectorReadBack CheckWrittenSector(CSession& session, int64_t sector, const uint8_t* data, int64_t untilMs);
// The log's and the message's words for a sector that did not read back as written.
std::string ReadBackText(SectorReadBack result, int64_t sector);
