// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "base/ModalDlg.h"
#include <string>

class CFrontEnd;

// Dialog 131: an offset and a length inside the transfer buffer.
class CAddrLenDlg : public CModalDlg {
public:
    int ResourceId() const override { return 131; }
    std::string Caption() const override { return m_title; }

    void OnInitDialog();                     // shows m_address and m_length
    void OnChangeAddress();                  // Length becomes the rest of the buffer
    // Reads both fields; refuses (with a message, dialog stays open) a negative
    // address or length and a range that leaves the buffer. True when the
    // dialog may end with OK.
    bool OnOK(CFrontEnd& ui);

    int m_address = 0;
    int m_length = 0;
    std::string m_title;
    std::string m_addressText;               // 1019 "Address"
    std::string m_lengthText;                // 1020 "Length (limit)"

private:
    void ReadFields();
    void ShowFields();
};

// True when `length` bytes from `address` lie inside the transfer buffer.
bool AddressRangeFits(long long address, long long length);
