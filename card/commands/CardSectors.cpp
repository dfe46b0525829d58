// SPDX-License-Identifier: GPL-3.0-or-later
// The card's sectors for the commands: the attempts through the board, the
// repeated calls for a run's data sectors, the one message.

#include "card/commands/CardSectors.h"

#include "base/TextUtil.h"
#include "card/CardState.h"
#include "card/commands/CardHandlers.h"
#include "link/Line.h"
#include "link/commands/LinkHandlers.h"
#include "link/Session.h"
#include "link/commands/LinkTexts.h"

#include <algorithm>

namespace {
constexpr CRetryPolicy kSectorRetries{3, 0};

// One exchange with the board, made again after each failed attempt. The
// monitor is brought back to its command level after every failed one, the
// last one's too, so that the next command finds it in step.
template <class Exchange>
CSectorResult BoardAttempts(CSession& session, Exchange exchange)
{
    CLine line = BoardLine(session);
    CSectorResult result = line.Retry<CSectorResult>(
        kSectorRetries, [&] { return exchange(line.Port()); },
        [](const CSectorResult& r) {
            // Nothing went to the line for a sector out of range; a board
            // without its card answers the same again, after a recovery.
            if (r.ok() || r.kind == CSectorResult::Kind::OutOfRange)
                return Next::Finish;
            return Final(r) ? Next::RecoverThenFinish : Next::RecoverThenRetry;
        }).result;
    result.boardGone = !result.ok() && line.Gone();
    return result;
}

CSectorResult Told(CSession& session, CSectorResult result)
{
    if (*SectorProblemText(result))
        session.Message(SectorProblemText(result));
    return result;
}

// A card that does not answer its command letter, or a sector the line cannot
// name, will not get better by asking again. Nor will a line that hung up: it
// stays closed until the user reconnects. An image or a card reader answers
// the same every time.
bool WorthAnotherCall(CSession& session, const CSectorResult& result)
{
    return !Final(result) && result.kind != CSectorResult::Kind::Unanswered && CardState(session).ThroughBoard() &&
           !result.boardGone && !session.Link().port.LineLost();
}

// The calls of a data sector repeat the attempts above; between two calls
// nothing is recovered (the attempts did that), only the deadline is looked at.
template <class Operation, class Data>
CSectorCalls Repeated(CSession& session, int64_t sector, Data data, int64_t untilMs, Operation operation)
{
    const CTried<CSectorResult> tried = Retry<CSectorResult>(
        kSectorCalls, [&] { return operation(session, sector, data); },
        [&](const CSectorResult& r) {
            return r.ok() || !WorthAnotherCall(session, r) ? Next::Finish : Next::RecoverThenRetry;
        },
        [&] { return session.Clock().NowMs() < untilMs; });
    CSectorCalls repeated;
    repeated.result = tried.result;
    repeated.calls = tried.made;
    return repeated;
}
}  // namespace

CSectorResult ReadSectorSilently(CSession& session, int64_t sector, uint8_t* data)
{
    CCardState& card = CardState(session);
    if (!card.ThroughBoard())
        return card.m_file->Read(sector, data);
    return BoardAttempts(session, [&](CSerialPort& port) { return ReadBoardSector(port, sector, data); });
}

CSectorResult WriteSectorSilently(CSession& session, int64_t sector, const uint8_t* data)
{
    CCardState& card = CardState(session);
    if (!card.ThroughBoard())
        return card.m_file->Write(sector, data);
    return BoardAttempts(session, [&](CSerialPort& port) { return WriteBoardSector(port, sector, data); });
}

CSectorResult FlushCardSectors(CSession& session, int64_t first, int64_t count)
{
    CCardState& card = CardState(session);
    if (card.ThroughBoard())
        return CSectorResult{};
    const CSectorResult flushed = card.m_file->Flush(first, count);
    if (flushed.ok())
        card.m_file->DropCached(first, count);
    return flushed;
}

std::string BoardGoneLine(const CSession& session, const CSectorResult& result)
{
    if (session.Link().port.LineLost())
        return "\n" + LineHungUpText(session.Config().comPort);
    return result.boardGone ? "\n" + BoardSilentText(session.Config().comPort) : "";
}

CSectorResult ReadCardSector(CSession& session, int64_t sector, uint8_t* data)
{
    return Told(session, ReadSectorSilently(session, sector, data));
}

CSectorResult WriteCardSector(CSession& session, int64_t sector, const uint8_t* data)
{
    return Told(session, WriteSectorSilently(session, sector, data));
}

CSectorCalls ReadDataSector(CSession& session, int64_t sector, uint8_t* data, int64_t untilMs)
{
    return Repeated(session, sector, data, untilMs, ReadSectorSilently);
}

CSectorCalls WriteDataSector(CSession& session, int64_t sector, const uint8_t* data, int64_t untilMs)
{
    return Repeated(session, sector, data, untilMs, WriteSectorSilently);
}

int64_t ItemDeadline(CSession& session, int64_t sectors, long lineBytes)
{
    const double perSecond = std::max(1.0, session.LineBytesPerSecond());
    return session.Clock().NowMs() + int64_t(double(sectors) * double(lineBytes) * 1000.0 / perSecond) +
           kItemRetryMs;
}

SectorReadBack CheckWrittenSector(CSession& session, int64_t sector, const uint8_t* data, int64_t untilMs)
{
    Card::Sector back;
    if (!ReadDataSector(session, sector, back.data(), untilMs))
        return SectorReadBack::Unreadable;
    return std::equal(back.begin(), back.end(), data) ? SectorReadBack::Same : SectorReadBack::Differs;
}

std::string ReadBackText(SectorReadBack result, int64_t sector)
{
    return result == SectorReadBack::Differs
               ? Format("card sector %lld read back different from what was written: the card did not store it",
                        static_cast<long long>(sector))
               : Format("card sector %lld could not be read back after it was written",
                        static_cast<long long>(sector));
}
