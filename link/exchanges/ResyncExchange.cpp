// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/exchanges/ResyncExchange.h"

#include "base/Clock.h"
#include "link/MonitorProtocol.h"
#include "link/SerialPort.h"
#include "link/exchanges/LateReply.h"

CResyncBudget StartResync(CClock& clock)
{
    CResyncBudget budget;
    budget.lastHeardMs = clock.NowMs();
    return budget;
}

namespace {

CFillerResult::Kind FillersUntilAnswer(CSerialPort& port, CClock& clock, CResyncBudget& budget)
{
    using Kind = CFillerResult::Kind;
    while (budget.fillersLeft > 0) {
        --budget.fillersLeft;
        // A late answer to an earlier byte must not pass for this filler's.
        // When the bytes that came late end with '?' and nothing follows,
        // the monitor answered from its command level and is there still:
        // a slow board is not sent filler after filler.
        if (port.Drain() > 0) {
            budget.lastHeardMs = clock.NowMs();
            if (port.m_rxBuffer[port.m_rxCount - 1] == Monitor::kUnknown &&
                port.WaitFor(1, kQuietAfterUnknownMs, true) == 0)
                return Kind::Ok;
        }
        port.Send(&Monitor::kFiller, 1);
        if (port.WaitFor(1, Monitor::kReplyMs, true) == 0) {
            if (clock.NowMs() - budget.lastHeardMs >= kResyncSilenceMs)
                return Kind::Silent;
            continue;
        }
        budget.lastHeardMs = clock.NowMs();
        const uint8_t reply = port.m_rxBuffer[0];
        // In step only on a '?' that is the last word: one with more behind it
        // may have answered an earlier filler, and this one's is still coming.
        if (reply == Monitor::kUnknown && UnknownAlone(port))
            return Kind::Ok;
        if (reply == Monitor::kNotLoggedIn)
            return Kind::NotLoggedIn;
    }
    return Kind::Unsettled;
}

}  // namespace

CFillerResult SendFillers(CSerialPort& port, CClock& clock, CResyncBudget& budget)
{
    CFillerResult result;
    result.kind = FillersUntilAnswer(port, clock, budget);
    return result;
}
