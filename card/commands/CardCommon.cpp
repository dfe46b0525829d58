// Pieces shared by the card commands.

#include "card/commands/CardCommands.h"

#include "app/CompanionDlg.h"
#include "card/CardState.h"

#include <algorithm>

CCardState& CardState(CCompanionDlg& dlg)
{
    return *dlg.m_card;
}

namespace {
// A card that does not answer its command letter, or a sector the line cannot
// name, will not get better by asking again.
bool WorthRepeating(const CSectorResult& result)
{
    return result.kind != CSectorResult::Kind::NoCard && result.kind != CSectorResult::Kind::OutOfRange;
}

template <class Operation, class Data>
CSectorResult Repeat(CCompanionDlg& dlg, int64_t sector, Data data, int& calls, Operation operation)
{
    CSectorResult result;
    for (calls = 1; calls <= kSectorCalls; ++calls) {
        result = operation(dlg, sector, data);
        // Nor will a line that hung up: it stays closed until the user reconnects.
        if (result.ok() || !WorthRepeating(result) || dlg.m_link.port.LineLost())
            break;
    }
    calls = std::min(calls, kSectorCalls);
    return result;
}
}  // namespace

CSectorResult ReadDataSector(CCompanionDlg& dlg, int64_t sector, uint8_t* data, int& calls)
{
    return Repeat(dlg, sector, data, calls, ReadCardSector);
}

CSectorResult WriteDataSector(CCompanionDlg& dlg, int64_t sector, const uint8_t* data, int& calls)
{
    return Repeat(dlg, sector, data, calls, WriteCardSector);
}

const char* const kSlotRangeMessage = "Slots are numbered 0 to 8191.";
