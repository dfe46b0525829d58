// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/dialogs/ComPortDlg.h"

#include "base/TextUtil.h"
#include "link/PortNames.h"

#include <algorithm>

void CComPortDlg::OnSpin(int proposedDelta)
{
    // From port 1, a proposed -1 gives 2, while a proposed +1 gives 0 and is clamped back to 1.
    m_comPort = std::clamp(m_comPort - proposedDelta, 1, kMaxComPort);
    Refresh();
}

void CComPortDlg::Refresh()
{
    m_numberText = Format("%d", m_comPort);
    const std::string device = ResolveComPort(m_comPort, m_startDirectory);
    m_deviceText = device.empty() ? "no device on this machine" : device;
    // The note describes one open line, so it is added only when this number resolves to that
    // device.
    if (!device.empty() && device == m_openDevice && !m_openLineNote.empty())
        m_deviceText += " (open, " + m_openLineNote + ")";
}
