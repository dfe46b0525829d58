// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "ROM_BANK Select": the flash ROM bank that "Flash ROM" writes from and "Get
// Rom Bank" reads. The limits follow the hardware type; the bank and the step
// are kept from one use to the next.

#include "base/ModalDlg.h"

#include <cstdint>
#include <string>

class CRomBankDlg : public CModalDlg {
public:
    int ResourceId() const override { return 135; }
    std::string Caption() const override { return "ROM_BANK Select"; }

    int m_bank = 0;                          // first bank of the range
    int m_step = 1;                          // banks per range and spinner step: 1, 2 or 4
    uint8_t m_hardwareType = 0;
    uint16_t m_bankCount = 0;                // types 2 and 3; types 0 and 1 have 32
    uint16_t m_reservedBank = 0;             // first bank of the boot ROM firmware (types 2, 3)
    uint16_t m_firstBank = 0;                // first bank for ROM images on type 2; origin of the shown number

    // Static texts 1013 (bank number), 1079 (flash address range), 1109 (note).
    std::string m_bankText;
    std::string m_rangeText;
    std::string m_noteText;

    void OnInitDialog() { UpdateBankTexts(); }
    // Spinner 1078: a negative delta (the upper arrow) steps up, any other down.
    // The control's own position is not used.
    void OnDeltaPosBank(int delta);
    void UpdateBankTexts();

    // Banks the spinner offers: 32 on types 0 and 1.
    int BankLimit() const;
    // The first bank whose number the dialog shows as 0.
    int Origin() const;
};
