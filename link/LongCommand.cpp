// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/LongCommand.h"

#include "link/Session.h"

#include <algorithm>

namespace {
constexpr int kShowEveryMs = 100;            // a progress display needs no more
}  // namespace

CLongCommand::CLongCommand(CSession& session, const std::string& title, long totalBytes,
                           double extraSeconds)
    : m_session(session), m_outer(session.LongCommand()), m_total(std::max(totalBytes, 0L)),
      m_extraSeconds(extraSeconds), m_startMs(session.Clock().NowMs())
{
    // A long command inside another (a chip dump's banks) reports to the outer one.
    if (m_outer)
        return;
    session.SetLongCommand(this);
    session.Ui().BeginLongCommand(title);
    Show();
}

CLongCommand::~CLongCommand()
{
    if (m_outer)
        return;
    m_session.SetLongCommand(nullptr);
    m_session.Ui().EndLongCommand();
}

void CLongCommand::Part(const std::string& part)
{
    if (m_outer) {
        m_outer->Part(part);
        return;
    }
    m_part = part;
    m_shownMs = -1000;
    Show();
}

void CLongCommand::Advance(long bytes)
{
    if (m_outer) {
        m_outer->Advance(bytes);
        return;
    }
    m_done += bytes;
    m_inBlock = 0;
    Show();
}

void CLongCommand::InBlock(long bytes)
{
    if (m_outer) {
        m_outer->InBlock(bytes);
        return;
    }
    m_inBlock = bytes;
    Show();
}

void CLongCommand::SetTotal(long totalBytes)
{
    if (m_outer) {
        m_outer->SetTotal(totalBytes);
        return;
    }
    m_total = std::max(totalBytes, 0L);
    m_shownMs = -1000;
    Show();
}

bool CLongCommand::Cancelled()
{
    return m_session.Ui().CancelRequested();
}

bool CLongCommand::CancelledInBlock()
{
    return m_session.Ui().CancelRequestedInBlock();
}

// The time left: from the line speed and the known extra waits at first, from
// the rate seen so far once a few seconds have passed.
void CLongCommand::Show()
{
    const int64_t now = m_session.Clock().NowMs();
    if (now - m_shownMs < kShowEveryMs)
        return;
    m_shownMs = now;
    CProgress progress;
    progress.part = m_part;
    progress.total = m_total;
    progress.done = std::min(m_total, m_done + m_inBlock);
    const long left = m_total - progress.done;
    const double elapsed = (now - m_startMs) / 1000.0;
    if (m_total > 0 && progress.done > 0 && elapsed > 3.0) {
        progress.secondsLeft = elapsed * left / progress.done;
    } else if (m_total > 0) {
        const double bytesPerSecond = m_session.LineBytesPerSecond();
        progress.secondsLeft = left / bytesPerSecond + m_extraSeconds * left / m_total;
    }
    m_session.Ui().ShowLongProgress(progress);
}
