// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dialog 136 "Image sequence Transfer": the first slot and the directory the
// pictures come from; OK sends the directory, "Send Current" the view alone.

#include "base/ModalDlg.h"

#include <string>

class CImageSeqDlg : public CModalDlg {
public:
    int ResourceId() const override { return 136; }
    std::string Caption() const override { return "Image sequence Transfer"; }

    void OnInitDialog() { m_sendCurrent = 0; }
    // Button 1096: closes the dialog as OK does.
    void OnSendCurrent() { m_sendCurrent = 1; }

    std::string m_firstBlockText;            // 1094
    std::string m_sourcePattern;             // 1095, shown only
    int m_sendCurrent = 0;
};
