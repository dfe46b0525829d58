// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/Line.h"

#include <utility>

CLine::CLine(CLinkState& link, CClock& clock, std::function<bool()> resync)
    : m_link(link), m_clock(clock), m_resync(std::move(resync))
{
}

bool CLine::Recover(int pauseMs, bool endOnHangUp)
{
    // A line that hung up is not worth the pause; the exchange it broke may
    // have left the monitor inside a command, for whoever reconnects.
    if (endOnHangUp && HungUp()) {
        m_link.mayBeMidCommand = true;
        return false;
    }
    if (pauseMs > 0)
        m_clock.SleepMs(pauseMs);
    m_silent = !m_resync();
    return !m_silent;
}
