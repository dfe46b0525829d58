// SPDX-License-Identifier: GPL-3.0-or-later
// Pieces shared by the card commands.

#include "card/commands/CardCommands.h"

#include "link/Session.h"
#include "app/TextUtil.h"
#include "card/CardState.h"
#include "link/commands/LinkCommands.h"

#include <algorithm>

// Repeats failing single-sector reads and writes within a call count and a clock limit, and finds
// the store the card commands work on. ReadDataSector and WriteDataSector both go through Repeat,
// and CheckWrittenSector reads back through the former, so one set of stopping rules covers all
// three. The session's CCardState is the shared state: it tells whether the card is reached
// through the board, and LocateStore leaves the store's position in its m_cardBase.
CCardState& CardState(CSession& dlg)
{
    return dlg.State<CCardState>();
}

namespace {
// A card that does not answer its command letter, or a sector the line cannot
// name, will not get better by asking again.
bool WorthRepeating(const CSectorResult& result)
{
    return result.kind != CSectorResult::Kind::NoCard && result.kind != CSectorResult::Kind::OutOfRange;
}

template <class Operation, class Data>
CSectorResult Repeat(CSession& dlg, int64_t sector, Data data, int& calls, int64_t untilMs,
                     Operation operation)
{
    CSectorResult result;
    for (calls = 1; calls <= kSectorCalls; ++calls) {
        result = operation(dlg, sector, data);
        // Nor will a line that hung up: it stays closed until the user reconnects.
        // An image or a card reader answers the same every time.
        if (result.ok() || !WorthRepeating(result) || !CardState(dlg).ThroughBoard() ||
            dlg.m_link.port.LineLost())
            break;
        // Looked at only after a failed call, so a deadline already past still allows the first
        // one.
        if (dlg.m_clock->NowMs() >= untilMs)
            break;
    }
    // A break leaves `calls` at the number made, but a loop that runs out leaves it at 11; the
    // clamp brings that back to 10.
    calls = std::min(calls, kSectorCalls);
    return result;
}
}  // namespace

CSectorResult ReadDataSector(CSession& dlg, int64_t sector, uint8_t* data, int& calls, int64_t untilMs)
{
    return Repeat(dlg, sector, data, calls, untilMs, ReadSectorExchange);
}

CSectorResult WriteDataSector(CSession& dlg, int64_t sector, const uint8_t* data, int& calls,
                              int64_t untilMs)
{
    return Repeat(dlg, sector, data, calls, untilMs, WriteSectorExchange);
}

int64_t ItemDeadline(CSession& dlg, int64_t sectors, long lineBytes)
{
    // The floor of 1 keeps the division below from a zero rate.
    const double perSecond = std::max(1.0, dlg.LineBytesPerSecond());
    // 14 sectors of 600 bytes at 1000 bytes per second take 8400 ms, so the deadline is 11400 ms
    // from now.
    return dlg.m_clock->NowMs() + int64_t(double(sectors) * double(lineBytes) * 1000.0 / perSecond) +
           kItemRetryMs;
}

SectorReadBack CheckWrittenSector(CSession& dlg, int64_t sector, const uint8_t* data, int64_t untilMs)
{
    Card::Sector back;
    int calls = 0;
    if (!ReadDataSector(dlg, sector, back.data(), calls, untilMs))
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

bool CardReachable(CSession& dlg)
{
    return !CardState(dlg).ThroughBoard() || EnsureLoggedIn(dlg);
}

bool LocateStore(CSession& dlg)
{
    CSectorResult failure;
    int64_t failedSector = 0;
    CCardState& card = CardState(dlg);
    card.m_cardBase = LocateCardLayout(dlg, &failure, &failedSector);
    // Tested first so that a failed read gets its own message; -1 then replaces the marker, which
    // must not pass for a base.
    if (card.m_cardBase == kCardUnreadable) {
        card.m_cardBase = -1;
        dlg.Message(CardUnreadableMessage(failure, failedSector));
        return false;
    }
    if (card.m_cardBase < 0) {
        dlg.Message(kStoreNotFoundMessage);
        return false;
    }
    return true;
}

const char* const kSlotRangeMessage = "Slots are numbered 0 to 8191.";
