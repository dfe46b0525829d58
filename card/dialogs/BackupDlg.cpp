// SPDX-License-Identifier: GPL-3.0-or-later
#include "card/dialogs/BackupDlg.h"

#include "base/TextUtil.h"

// The slot edits stay text until OnActionButton turns them into the numbers kept beside the chosen
// action.
void CBackupDlg::OnInitDialog()
{
    m_firstText = "0";
    m_lastText = "1";
    m_action = kNone;
    m_offsetText = Format("%d", m_offsetMb);
}

void CBackupDlg::OnOffsetSpin(int proposedDelta)
{
    // A negative delta raises the offset: 3584 steps to 3840, where the test fails and it stays.
    if (proposedDelta < 0 && m_offsetMb < kLastOffsetMb)
        m_offsetMb += kOffsetStepMb;
    else if (proposedDelta > 0 && m_offsetMb >= kOffsetStepMb)
        m_offsetMb -= kOffsetStepMb;
    m_offsetText = Format("%d", m_offsetMb);
}

void CBackupDlg::OnActionButton(Action action)
{
    m_first = AtoI(m_firstText);
    m_last = AtoI(m_lastText);
    m_next = AtoI(m_nextText);
    m_action = action;
}
