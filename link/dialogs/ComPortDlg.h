// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "base/ModalDlg.h"
#include <string>

// "Com Port Selection": one number 1..32 stepped by an up-down control, and the
// device that number reaches on this machine.
class CComPortDlg : public CModalDlg {
public:
    int ResourceId() const override { return 129; }
    std::string Caption() const override { return "Com Port Selection"; }

    // The up-down control proposes a change of position; the number moves the
    // other way (the upper arrow proposes -1 and counts up), within 1..32.
    void OnSpin(int proposedDelta);
    void Refresh();                          // number text and device text

    int m_comPort = 1;
    std::string m_startDirectory = ".";
    std::string m_numberText;                // 1002, "%d"
    std::string m_deviceText;                // where COM n leads, or that nothing is there
    // The device of the line open now and how it delivers bytes ("low-latency
    // mode on", ...): shown beside that device. Empty when no line is open.
    std::string m_openDevice;
    std::string m_openLineNote;
};
