// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "base/ModalDlg.h"
#include "snapshot/formats/SnapRegisters.h"
#include <cstdint>
#include <string>

// Dialog 132 "Edit SnapShot Registers": the paging, configuration and interrupt
// registers of a snapshot's register block. Also opened by the FAT editor.
class CSnapRegsDlg : public CModalDlg {
public:
    int ResourceId() const override { return 132; }
    std::string Caption() const override { return "Edit SnapShot Registers"; }

    // The registers of a .snap file or a FAT entry into the value members,
    // and the edited ones back (SP and I are only shown).
    void SetRegisters(const CSnapRegisters& registers);
    void TakeRegisters(CSnapRegisters& registers) const;

    void OnInitDialog();
    void ShowRegisters();                    // value bytes -> control members
    void CollectRegisters();                 // control members -> value bytes
    void OnChangeBit();                      // 1043, 1044, 1045 (D5, D4, D3) changed
    void OnChangeBits();                     // 1046 (D2 - D0) or 1048 (D5 - D3) changed
    void OnClockSpin(int proposedDelta);     // 1049: negative = up arrow
    void OnClick();                          // any check box or radio button
    bool OnOK();                             // false: stays open
    static uint8_t ParseHexByte(const std::string& text);

    // Value members
    uint16_t m_sp = 0;
    uint8_t m_i = 0;
    uint8_t m_reg7FFD = 0;
    uint8_t m_flags = 0;
    uint8_t m_reg24DF = 0;
    uint8_t m_reg1FFD = 0;
    uint8_t m_fastPage54DF = 0;
    uint8_t m_fastPage7F = 0;
    uint8_t m_ddrMsb64DF = 0;
    std::string m_slotText;                  // 1077

    // Control members
    std::string m_d5, m_d4, m_d3, m_d2d0;    // 1043..1046
    std::string m_text7FFD;                  // 1047
    bool m_shadowRead = false;               // 1031
    bool m_shadowWrite = false;              // 1030
    std::string m_d5d3;                      // 1048
    std::string m_clockText;                 // 1050
    std::string m_text24DF;                  // 1051
    bool m_intEnable = false;                // 1052
    int m_interruptMode = 0;                 // 1053..1055, -1: no button checked
    bool m_mode128K = false;                 // 1058
    bool m_doubleInt = false;                // 1071
    bool m_contextOff = false;               // 1072
    bool m_nonstLock = false;                // 1073
    bool m_ulaPlus = false;                  // 1125
    std::string m_textFlags;                 // 1056
    bool m_1ffdD2 = false, m_1ffdD1 = false, m_1ffdD0 = false;   // 1087, 1086, 1085
    std::string m_fastPage54DFText;          // 1122
    std::string m_ddrMsb64DFText;            // 1123
    std::string m_fastPage7FText;            // 1124
    std::string m_spText;                    // 1057
};
