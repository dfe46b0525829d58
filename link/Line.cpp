// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/Line.h"

#include "link/Session.h"
#include "link/commands/LinkCommands.h"

CLine::CLine(CSession& session)
    : m_session(session), m_port(session.m_link.port), m_clock(*session.m_clock)
{
}

bool CLine::Recover(int pauseMs)
{
    return !m_port.LineLost() && PauseAndResync(pauseMs);
}

void CLine::MarkMayBeMidCommand()
{
    m_session.m_link.mayBeMidCommand = true;
}

bool CLine::PauseAndResync(int pauseMs)
{
    if (pauseMs > 0)
        m_clock.SleepMs(pauseMs);
    return Resync(m_session) != ResyncResult::Silent;
}
