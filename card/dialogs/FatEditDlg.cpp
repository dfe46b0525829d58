// SPDX-License-Identifier: GPL-3.0-or-later
#include "card/dialogs/FatEditDlg.h"

#include "base/TextUtil.h"
#include "link/Bytes.h"

#include <algorithm>

// Shows one FAT sector with one of its entries and applies the user's edits to the bytes held in
// memory. The spins move the sector, the entry or the type, and RefreshFatView then rebuilds the
// texts; header and name edits are stored as they are typed. OnSectorSpin changes the sector
// number without loading that sector, so it sets m_sectorChanged, which OnSlotSpin reports until
// kLoadSector is chosen or the dialog is initialised again.
void CFatEditDlg::OnInitDialog()
{
    m_action = kCancel;
    m_sectorChanged = 0;
    RefreshFatView();
}

void CFatEditDlg::RefreshFatView()
{
    m_offsetText = Format("Card Global Offset: %dMB.", m_offsetMb);
    m_fatSizeText = Format("Fat Size: %d entries (%dKB)", Card::kFatEntries, Card::kFatSectors / 2);
    m_headerText = Format("%d", ReadLe16(m_sector.data()));
    m_headerLabel = m_fatSector == 0   ? "Next SnapShot-Save Slot #"
                    : m_fatSector == 1 ? "Signature ($AA55 = 43605)"
                                       : "No meaning in this sector";
    // Shown counting from 1, while m_fatSector counts from 0.
    m_fatSectorText = Format("%d", m_fatSector + 1);
    m_globalSlotText = Format("%d", GlobalSlot());
    FatEntry entry = Entry();
    m_nameText = entry.RawName();
    m_typeText = entry.Type().Label();
    const int64_t r = Card::FirstDataSectorOf(GlobalSlot());
    // Widened before the multiplication, so that the product is not formed in int.
    const int64_t a = int64_t(m_offsetMb) * Card::kSectorsPerMb + r;
    m_dataSector = a;
    m_firstDataText = Format("First data sector = %lld (%lldKB offset)", static_cast<long long>(r),
                             static_cast<long long>(r / 2));
    m_absoluteDataText = Format("Absolute data sector = %lld (%lldKB = %.3fMB)", static_cast<long long>(a),
                                static_cast<long long>(a / 2), a / double(Card::kSectorsPerMb));
}

void CFatEditDlg::OnSectorSpin(int proposedDelta)
{
    if (proposedDelta < 0 && m_fatSector < kLastFatSector)
        ++m_fatSector;
    else if (proposedDelta > 0 && m_fatSector > 0)
        --m_fatSector;
    RefreshFatView();
    m_sectorChanged = 1;
}

bool CFatEditDlg::OnSlotSpin(int proposedDelta)
{
    if (proposedDelta < 0 && m_slotIndex < Card::kEntriesPerSector - 1)
        ++m_slotIndex;
    else if (proposedDelta > 0 && m_slotIndex > 0)
        --m_slotIndex;
    RefreshFatView();
    return m_sectorChanged != 0;
}

void CFatEditDlg::OnTypeSpin(int proposedDelta)
{
    uint8_t& type = Entry()[FatEntry::kType];
    // Spinning keeps to 0 to 9: at 9 a negative delta changes nothing.
    if (proposedDelta < 0 && type < 9)
        ++type;
    else if (proposedDelta > 0 && type > 0)
        --type;
    RefreshFatView();
}

void CFatEditDlg::OnHeaderChanged(const std::string& text)
{
    m_headerText = text;
    // The header field holds 16 bits, so a larger number loses its upper part: 65537 is stored as
    // 1.
    WriteLe16(m_sector.data(), static_cast<uint16_t>(AtoI(text)));
}

void CFatEditDlg::OnNameChanged(const std::string& text)
{
    m_nameText = text.substr(0, FatEntry::kNameSize);
    Entry().SetNameAsTyped(m_nameText);
}

void CFatEditDlg::OnActionButton(Action action)
{
    m_action = action;
    if (action == kLoadSector)
        m_sectorChanged = 0;
}

void CFatEditDlg::OnOK()
{
    // An action set earlier by a button is kept; OK replaces just the initial kCancel.
    if (m_action == kCancel)
        m_action = kOk;
}
