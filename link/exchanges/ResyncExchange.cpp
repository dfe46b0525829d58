// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/exchanges/ResyncExchange.h"

#include "app/Clock.h"
#include "link/MonitorProtocol.h"
#include "link/SerialPort.h"

CResyncBudget StartResync(CClock& clock)
{
    CResyncBudget budget;
    budget.lastHeardMs = clock.NowMs();
    return budget;
}

FillerAnswer SendFillers(CSerialPort& port, CClock& clock, CResyncBudget& budget)
{
    while (budget.fillersLeft > 0) {
        --budget.fillersLeft;
        port.Send(&Monitor::kFiller, 1);
        if (port.WaitFor(1, Monitor::kReplyMs, true) == 0) {
            if (clock.NowMs() - budget.lastHeardMs >= kResyncSilenceMs)
                return FillerAnswer::Silent;
            continue;
        }
        budget.lastHeardMs = clock.NowMs();
        const uint8_t reply = port.m_rxBuffer[0];
        if (reply == Monitor::kUnknown)
            return FillerAnswer::InStep;
        if (reply == Monitor::kNotLoggedIn)
            return FillerAnswer::NotLoggedIn;
    }
    return FillerAnswer::Unsettled;
}
