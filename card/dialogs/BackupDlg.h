// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dialog 134 "SD/MMC Backup and Restore": the range of slots, the next
// snapshot-save slot and the store's offset, then one of three buttons.

#include "base/ModalDlg.h"

#include <cstdint>
#include <string>

class CBackupDlg : public CModalDlg {
public:
    enum Action : uint8_t { kNone = 0, kBackup = 1, kRestore = 2, kVerify = 3 };
    static constexpr int kOffsetStepMb = 256;
    static constexpr int kLastOffsetMb = 3840;

    int ResourceId() const override { return 134; }
    std::string Caption() const override { return "SD/MMC Backup and Restore"; }

    // First and last reset each time; the caller has put the card's next
    // slot into m_nextText and the located origin into m_offsetMb.
    void OnInitDialog();
    void OnOffsetSpin(int proposedDelta);    // 1106: negative for the upper arrow
    // "Backup", "Restore", "Verify": the edits become numbers, the dialog closes.
    void OnActionButton(Action action);

    std::string m_firstText;                 // 1070
    std::string m_lastText;                  // 1071
    std::string m_nextText;                  // 1072
    std::string m_offsetText;                // 1105

    // "Verify each written sector" (check box 1074): a restore reads every
    // sector it writes back and compares it. Kept between uses.
    int m_verifyWrites = 0;
    // "Only slots that changed (Backup)" (check box 1075): a backup leaves a
    // slot alone whose file already matches the card's entry and size.
    // Kept between uses.
    int m_changedOnly = 0;

    Action m_action = kNone;
    int m_first = 0;
    int m_last = 0;
    int m_next = 0;
    int m_offsetMb = 0;
};
