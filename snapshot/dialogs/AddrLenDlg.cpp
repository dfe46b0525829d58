// SPDX-License-Identifier: GPL-3.0-or-later
#include "snapshot/dialogs/AddrLenDlg.h"

#include "base/FrontEnd.h"
#include "link/TransferState.h"
#include "base/TextUtil.h"

#include <string>

bool AddressRangeFits(long long address, long long length)
{
    return address >= 0 && length >= 0 && address + length <= kTransferBufferSize;
}

void CAddrLenDlg::OnInitDialog()
{
    ShowFields();
}

// Both numbers are stored at once, and the length becomes the rest of the
// buffer: a length has to be entered after its address.
void CAddrLenDlg::OnChangeAddress()
{
    ReadFields();
    m_length = kTransferBufferSize - m_address;
    ShowFields();
}

bool CAddrLenDlg::OnOK(CFrontEnd& ui)
{
    ReadFields();
    // A negative address or length would reach before the buffer, or turn
    // into a huge unsigned count in the read or write that follows.
    if (m_address < 0 || m_length < 0) {
        ui.ShowMessage("Address and Length must not be negative.", "Tarvic", MsgIcon::Warning);
        return false;
    }
    if (!AddressRangeFits(m_address, m_length)) {
        ui.ShowMessage("Address Range exceeds size of Buffer.", "Tarvic", MsgIcon::Warning);
        return false;
    }
    return true;
}

void CAddrLenDlg::ReadFields()
{
    m_address = AtoI(m_addressText);
    m_length = AtoI(m_lengthText);
}

void CAddrLenDlg::ShowFields()
{
    m_addressText = std::to_string(m_address);
    m_lengthText = std::to_string(m_length);
}
