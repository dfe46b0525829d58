// SPDX-License-Identifier: GPL-3.0-or-later
// The card's sectors for the commands: the attempts through the board, the
// repeated calls for a run's data sectors, the one message.

#include "card/commands/CardSectors.h"

#include "app/TextUtil.h"
#include "card/CardState.h"
#include "card/commands/CardCommands.h"
#include "link/Line.h"
#include "link/Session.h"
#include "link/exchanges/Ack.h"

#include <algorithm>

namespace {
constexpr int kAttempts = 3;

// One exchange with the board, made again after each failed attempt. The
// monitor is brought back to its command level after every failed one, the
// last one's too, so that the next command finds it in step.
template <class Exchange>
CSectorResult BoardAttempts(CSession& dlg, Exchange exchange)
{
    CLine line(dlg);
    CSectorResult result = exchange(line.Port());
    for (int attempt = 1; !result.ok() && result.kind != CSectorResult::Kind::OutOfRange; ++attempt) {
        if (!line.Recover() || attempt == kAttempts || result.Final())
            break;
        result = exchange(line.Port());
    }
    result.boardGone = !result.ok() && line.Gone();
    return result;
}

CSectorResult Told(CSession& dlg, CSectorResult result)
{
    if (*result.message())
        dlg.Message(result.message());
    return result;
}

// A card that does not answer its command letter, or a sector the line cannot
// name, will not get better by asking again. Nor will a line that hung up: it
// stays closed until the user reconnects. An image or a card reader answers
// the same every time.
bool WorthAnotherCall(CSession& dlg, const CSectorResult& result)
{
    return !result.Final() && result.kind != CSectorResult::Kind::Unanswered && CardState(dlg).ThroughBoard() &&
           !result.boardGone && !dlg.m_link.port.LineLost();
}

template <class Operation, class Data>
CSectorCalls Repeated(CSession& dlg, int64_t sector, Data data, int64_t untilMs, Operation operation)
{
    CSectorCalls repeated;
    for (repeated.calls = 1; repeated.calls <= kSectorCalls; ++repeated.calls) {
        repeated.result = operation(dlg, sector, data);
        if (repeated.ok() || !WorthAnotherCall(dlg, repeated.result) || dlg.m_clock->NowMs() >= untilMs)
            break;
    }
    repeated.calls = std::min(repeated.calls, kSectorCalls);
    return repeated;
}
}  // namespace

CSectorResult ReadSectorSilently(CSession& dlg, int64_t sector, uint8_t* data)
{
    CCardState& card = CardState(dlg);
    if (!card.ThroughBoard())
        return card.m_file->Read(sector, data);
    return BoardAttempts(dlg, [&](CSerialPort& port) { return ReadBoardSector(port, sector, data); });
}

CSectorResult WriteSectorSilently(CSession& dlg, int64_t sector, const uint8_t* data)
{
    CCardState& card = CardState(dlg);
    if (!card.ThroughBoard())
        return card.m_file->Write(sector, data);
    return BoardAttempts(dlg, [&](CSerialPort& port) { return WriteBoardSector(port, sector, data); });
}

CSectorResult FlushCardSectors(CSession& dlg, int64_t first, int64_t count)
{
    CCardState& card = CardState(dlg);
    if (card.ThroughBoard())
        return CSectorResult{};
    const CSectorResult flushed = card.m_file->Flush(first, count);
    if (flushed)
        card.m_file->DropCached(first, count);
    return flushed;
}

std::string BoardGoneLine(const CSession& dlg, const CSectorResult& result)
{
    if (dlg.m_link.port.LineLost())
        return "\n" + LineHungUpText(dlg.m_comPort);
    return result.boardGone ? "\n" + BoardSilentText(dlg.m_comPort) : "";
}

CSectorResult ReadCardSector(CSession& dlg, int64_t sector, uint8_t* data)
{
    return Told(dlg, ReadSectorSilently(dlg, sector, data));
}

CSectorResult WriteCardSector(CSession& dlg, int64_t sector, const uint8_t* data)
{
    return Told(dlg, WriteSectorSilently(dlg, sector, data));
}

CSectorCalls ReadDataSector(CSession& dlg, int64_t sector, uint8_t* data, int64_t untilMs)
{
    return Repeated(dlg, sector, data, untilMs, ReadSectorSilently);
}

CSectorCalls WriteDataSector(CSession& dlg, int64_t sector, const uint8_t* data, int64_t untilMs)
{
    return Repeated(dlg, sector, data, untilMs, WriteSectorSilently);
}

int64_t ItemDeadline(CSession& dlg, int64_t sectors, long lineBytes)
{
    const double perSecond = std::max(1.0, dlg.LineBytesPerSecond());
    return dlg.m_clock->NowMs() + int64_t(double(sectors) * double(lineBytes) * 1000.0 / perSecond) +
           kItemRetryMs;
}

SectorReadBack CheckWrittenSector(CSession& dlg, int64_t sector, const uint8_t* data, int64_t untilMs)
{
    Card::Sector back;
    if (!ReadDataSector(dlg, sector, back.data(), untilMs))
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
