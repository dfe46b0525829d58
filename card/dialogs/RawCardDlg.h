// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dialog 137 "SD/MMC Raw Data Transfer": a position and a length on the card,
// each in KB or MB, counted from the card's first sector. The values stay for
// the next use.

#include "base/ModalDlg.h"

#include <cstdint>
#include <string>

class CRawCardDlg : public CModalDlg {
public:
    enum Unit : int { kKb = 0, kMb = 1 };
    static constexpr const char* kWarningText =
        "WARNING: This function read/writes to ABSOLUTE\r\ncard address. SnapShot Offset is NOT into account.";
    static constexpr const char* kLengthNote = "For Write operation, \"Length\" is a transfer size limit.";

    int ResourceId() const override { return 137; }
    std::string Caption() const override { return "SD/MMC Raw Data Transfer"; }

    void OnInitDialog();                     // the sector number shows "0" on opening
    // After a change of the position text or a click on either position unit.
    void ShowSectorNumber();

    // Sectors of the position and of the length (text that is no number counts as 0).
    int64_t PositionSectors() const { return Sectors(m_positionText, m_positionUnit); }
    int64_t LengthSectors() const { return Sectors(m_lengthText, m_lengthUnit); }
    static int64_t Sectors(const std::string& text, int unit);

    std::string m_positionText = "0";        // 1104
    int m_positionUnit = kKb;                // 1100 / 1101
    std::string m_lengthText = "1";          // 1098
    int m_lengthUnit = kKb;                  // 1102 / 1103
    std::string m_sectorNumberText = "0";    // 1130
    // "Verify each written sector" (check box 1099): a write reads every
    // sector back and compares it. Only the write uses it; kept between uses.
    int m_verifyWrites = 0;
};
