// SPDX-License-Identifier: GPL-3.0-or-later
#include "card/dialogs/RawCardDlg.h"

#include "base/TextUtil.h"

#include <cctype>

void CRawCardDlg::OnInitDialog()
{
    m_sectorNumberText = "0";
}

void CRawCardDlg::ShowSectorNumber()
{
    m_sectorNumberText = Format("%lld", static_cast<long long>(PositionSectors()));
}

// Read as a 64-bit number, so that a position typed far beyond the card is
// seen as such and refused, not wrapped into range.
int64_t CRawCardDlg::Sectors(const std::string& text, int unit)
{
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    int64_t value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
        value = std::min<int64_t>(value * 10 + (text[at] - '0'), int64_t(1) << 40);
    if (negative)
        value = -value;
    return value * (unit == kMb ? 2048 : 2);
}
