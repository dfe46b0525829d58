#pragma once
#include "app/ModalDlg.h"
#include <cstdint>
#include <string>

// The ROM bank dialog's limits, which the hardware type sets.
class CRomBankDlg : public CDialog<CRomBankDlg> {
public:
    int ResourceId() const override { return 133; }
    std::string Caption() const override { return "Rom Bank"; }

    int m_bank = 0;
    int m_step = 1;
    uint8_t m_hardwareType = 0;
    uint16_t m_bankCount = 0;
    uint16_t m_reservedBank = 0;
    uint16_t m_firstBank = 0;
};
