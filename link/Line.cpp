// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/Line.h"

#include "link/Session.h"
#include "link/commands/LinkHandlers.h"
#include "link/exchanges/Ack.h"

CLine::CLine(CSession& session)
    : m_session(session), m_port(session.Link().port), m_clock(*session.m_clock)
{
}

bool CLine::Recover(int pauseMs)
{
    return !m_port.LineLost() && PauseAndResync(pauseMs);
}

void CLine::MarkMayBeMidCommand()
{
    m_session.Link().mayBeMidCommand = true;
}

bool CLine::PauseAndResync(int pauseMs)
{
    if (pauseMs > 0)
        m_clock.SleepMs(pauseMs);
    m_silent = Resync(m_session) == ResyncResult::Silent;
    return !m_silent;
}

std::string CLine::GoneCause() const
{
    if (m_port.LineLost())
        return LineHungUpText(m_session.m_comPort);
    return m_silent ? BoardSilentText(m_session.m_comPort) : "";
}

std::string WithGoneCause(const std::string& message, const CLine& line)
{
    const std::string cause = line.GoneCause();
    return cause.empty() ? message : message + "\n" + cause;
}
