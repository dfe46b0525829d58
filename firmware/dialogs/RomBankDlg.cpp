// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/dialogs/RomBankDlg.h"

#include "base/TextUtil.h"
#include "firmware/formats/RomImages.h"

namespace {
// Steps the chosen ROM bank range within the limits of the hardware type and rebuilds the dialog's
// texts, where only the shown number is relative to Origin() and the address range uses m_bank
// itself.
constexpr int kChipBanks = 32;               // types 0 and 1
constexpr uint8_t kMite = 3;
constexpr int kBootromBanks = 4;             // 64 KB of boot ROM firmware
}

int CRomBankDlg::BankLimit() const
{
    return m_hardwareType >= 2 ? m_bankCount : kChipBanks;
}

int CRomBankDlg::Origin() const
{
    return m_hardwareType >= 2 ? m_firstBank : 0;
}

void CRomBankDlg::OnDeltaPosBank(int delta)
{
    if (delta < 0) {
        // Keeps the whole range below the limit: with 32 banks and a step of 4, bank 24 moves to
        // 28 and stays there.
        if (m_bank < BankLimit() - m_step)
            m_bank += m_step;
    } else if (m_bank >= m_step) {
        m_bank -= m_step;
    }
    UpdateBankTexts();
}

void CRomBankDlg::UpdateBankTexts()
{
    const int origin = Origin();
    // Stepping down stops near bank 0, not at the origin, so banks below the origin show as 0.
    m_bankText = Format("%d", m_bank - origin < 0 ? 0 : m_bank - origin);
    m_rangeText = Format("$%04X - $%04X", m_bank * kRomBankSize, (m_bank + m_step) * kRomBankSize - 1);
    m_noteText.clear();
    if (origin > 0 && m_hardwareType != kMite) {
        if (m_bank < m_reservedBank)
            m_noteText = "Reserved for FPGA Configuration";
        else if (m_bank < m_reservedBank + kBootromBanks)
            m_noteText = "Reserved for BootRom Firmware";
    }
}
