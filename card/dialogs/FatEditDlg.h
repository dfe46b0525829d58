// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dialog 133 "Edit SD/MMC Fat": one FAT sector of the card's store, edited in
// a PC buffer. Value members and the rules of the controls; no widgets.

#include "base/ModalDlg.h"
#include "card/formats/CardLayout.h"

#include <cstdint>
#include <string>

class CFatEditDlg : public CModalDlg {
public:
    // How the dialog was ended.
    enum Action : uint8_t {
        kCancel = 0, kOk = 1, kEditEntry = 3, kLoadSector = 4, kSpecialTask = 5, kRawRead = 6, kRawWrite = 7,
    };
    static constexpr int kLastFatSector = 8188;
    static constexpr const char* kLoadSectorReminder = "You should press 'Load Sector'\r\nin order to get correct data.";

    int ResourceId() const override { return 133; }
    std::string Caption() const override { return "Edit SD/MMC Fat"; }

    // Each time the dialog opens: no action yet, the sector counts as loaded.
    void OnInitDialog();
    // Fills every text from the sector, the slot, the FAT sector and the offset.
    void RefreshFatView();
    // Spinners: `proposedDelta` negative for the upper arrow.
    void OnSectorSpin(int proposedDelta);    // 1065
    // 1061; true when the user must be reminded to press Load Sector.
    bool OnSlotSpin(int proposedDelta);
    void OnTypeSpin(int proposedDelta);      // 1132
    void OnHeaderChanged(const std::string& text);   // 1060, typed by the user
    void OnNameChanged(const std::string& text);     // 1063; cuts m_nameText to 32
    // Buttons 1064, 1067, 1076, 1133, 1134: end the dialog as OK does.
    void OnActionButton(Action action);
    void OnOK();

    FatEntry Entry() { return FatEntry(m_sector.data() + m_slotIndex * Card::kEntrySize); }
    int GlobalSlot() const { return m_fatSector * Card::kEntriesPerSector + m_slotIndex; }

    // Value members
    Card::Sector m_sector{};
    uint8_t m_slotIndex = 0;
    Action m_action = kCancel;
    int m_fatSector = 0;                     // kept between uses of the command
    int m_offsetMb = 0;
    uint8_t m_sectorChanged = 0;
    int64_t m_dataSector = 0;
    std::string m_headerText;                // 1060
    std::string m_nameText;                  // 1063

    // Texts of the static controls
    std::string m_offsetText;                // 1105
    std::string m_fatSizeText;               // 1129
    std::string m_headerLabel;               // 1126
    std::string m_fatSectorText;             // 1066
    std::string m_globalSlotText;            // 1062
    std::string m_typeText;                  // 1131
    std::string m_firstDataText;             // 1127
    std::string m_absoluteDataText;          // 1128
};
