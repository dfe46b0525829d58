// SPDX-License-Identifier: GPL-3.0-or-later
#include "snapshot/dialogs/SnapRegsDlg.h"

#include "base/TextUtil.h"
#include "link/commands/RegisterPanel.h"

namespace {

constexpr uint8_t kClockMask = 0x07;
constexpr int kBitFieldLength = 3;           // D2 - D0 and D5 - D3
constexpr int kNoModeChecked = -1;

std::string Bit(uint8_t value, int bit)
{
    return (value >> bit) & 1 ? "1" : "0";
}

// Three characters, most significant first.
std::string ThreeBits(uint8_t value, int lowBit)
{
    return Bit(value, lowBit + 2) + Bit(value, lowBit + 1) + Bit(value, lowBit);
}

// Every character is one bit: '1' sets it, anything else leaves it clear, so a
// text of k characters gives k bits.
unsigned BitsOf(const std::string& text)
{
    unsigned value = 0;
    for (char c : text)
        value = (value << 1) + (c == '1' ? 1 : 0);
    return value;
}

bool IsBitText(const std::string& text)
{
    return text.empty() || text == "0" || text == "1";
}

bool OnlyBinaryDigits(const std::string& text)
{
    return text.find_first_not_of("01") == std::string::npos;
}

std::string Hex(uint8_t value)
{
    return Format("$%02X", value);
}

}  // namespace

void CSnapRegsDlg::SetRegisters(const CSnapRegisters& r)
{
    m_sp = r.sp;
    m_i = r.i;
    m_reg7FFD = r.reg7FFD;
    m_flags = r.flags;
    m_reg24DF = r.reg24DF;
    m_reg1FFD = r.reg1FFD;
    m_fastPage54DF = r.fastPage54DF;
    m_fastPage7F = r.fastPage7F;
    m_ddrMsb64DF = r.ddrMsb64DF;
}

// The fast-page fields are editable, so their values are kept as well: a
// change the user confirmed with OK is not dropped without a word.
void CSnapRegsDlg::TakeRegisters(CSnapRegisters& r) const
{
    r.reg7FFD = m_reg7FFD;
    r.flags = m_flags;
    r.reg24DF = m_reg24DF;
    r.reg1FFD = m_reg1FFD;
    r.fastPage54DF = m_fastPage54DF;
    r.fastPage7F = m_fastPage7F;
    r.ddrMsb64DF = m_ddrMsb64DF;
}

void CSnapRegsDlg::OnInitDialog()
{
    m_spText = Format("SP = $%04X,  I = $%02X", m_sp, m_i);
    m_fastPage54DFText = Format("%02X", m_fastPage54DF);
    m_ddrMsb64DFText = Format("%02X", m_ddrMsb64DF);
    m_fastPage7FText = Format("%02X", m_fastPage7F);
    ShowRegisters();
    CollectRegisters();
}

void CSnapRegsDlg::ShowRegisters()
{
    m_d5 = Bit(m_reg7FFD, 5);
    m_d4 = Bit(m_reg7FFD, 4);
    m_d3 = Bit(m_reg7FFD, 3);
    m_d2d0 = ThreeBits(m_reg7FFD, 0);

    m_shadowRead = m_reg24DF & 0x80;
    m_shadowWrite = m_reg24DF & 0x40;
    m_d5d3 = ThreeBits(m_reg24DF, 3);
    m_clockText = ClockText(m_reg24DF & kClockMask);

    m_intEnable = m_flags & 0x04;
    m_mode128K = !(m_flags & 0x08);
    const int mode = m_flags & 0x03;
    m_interruptMode = mode == 3 ? kNoModeChecked : mode;
    m_doubleInt = m_flags & 0x10;
    m_contextOff = m_flags & 0x20;
    m_nonstLock = m_flags & 0x40;
    m_ulaPlus = m_flags & 0x80;

    m_1ffdD0 = m_reg1FFD & 0x01;
    m_1ffdD1 = m_reg1FFD & 0x02;
    m_1ffdD2 = m_reg1FFD & 0x04;
}

void CSnapRegsDlg::CollectRegisters()
{
    unsigned reg7FFD = BitsOf(m_d2d0);
    reg7FFD += m_d3 == "1" ? 0x08 : 0;
    reg7FFD += m_d4 == "1" ? 0x10 : 0;
    reg7FFD += m_d5 == "1" ? 0x20 : 0;
    m_reg7FFD = static_cast<uint8_t>(reg7FFD);
    m_text7FFD = Hex(m_reg7FFD);

    unsigned reg24DF = m_reg24DF & kClockMask;
    reg24DF += BitsOf(m_d5d3) << 3;
    reg24DF += m_shadowWrite ? 0x40 : 0;
    reg24DF += m_shadowRead ? 0x80 : 0;
    m_reg24DF = static_cast<uint8_t>(reg24DF);
    m_text24DF = Hex(m_reg24DF);

    // Mode 3 has no button; with none checked the saved mode bits are kept
    // rather than turned into a mode the snapshot never had.
    unsigned flags = m_interruptMode == kNoModeChecked ? (m_flags & 0x03) : (m_interruptMode & 0x03);
    flags += m_intEnable ? 0x04 : 0;
    flags += m_mode128K ? 0 : 0x08;
    flags += m_doubleInt ? 0x10 : 0;
    flags += m_contextOff ? 0x20 : 0;
    flags += m_nonstLock ? 0x40 : 0;
    flags += m_ulaPlus ? 0x80 : 0;
    m_flags = static_cast<uint8_t>(flags);
    m_textFlags = Hex(m_flags);

    m_reg1FFD = (m_1ffdD0 ? 0x01 : 0) | (m_1ffdD1 ? 0x02 : 0) | (m_1ffdD2 ? 0x04 : 0);
}

void CSnapRegsDlg::OnChangeBit()
{
    // A wrong character gets the field its old bit back at once.
    if (!IsBitText(m_d5) || !IsBitText(m_d4) || !IsBitText(m_d3))
        ShowRegisters();
    CollectRegisters();
}

void CSnapRegsDlg::OnChangeBits()
{
    if (!OnlyBinaryDigits(m_d2d0) || !OnlyBinaryDigits(m_d5d3)) {
        ShowRegisters();
        return;
    }
    // A field shorter than three characters is taken as it stands while the
    // user edits; OK waits for all three.
    CollectRegisters();
}

void CSnapRegsDlg::OnClockSpin(int proposedDelta)
{
    const int clock = m_reg24DF & kClockMask;
    int next = clock;
    if (proposedDelta < 0 && clock < 7)      // the up arrow proposes a negative step
        next = clock + 1;
    else if (proposedDelta > 0 && clock > 0)
        next = clock - 1;
    m_reg24DF = static_cast<uint8_t>((m_reg24DF & ~kClockMask) | next);
    CollectRegisters();
    ShowRegisters();
}

void CSnapRegsDlg::OnClick()
{
    CollectRegisters();
}

bool CSnapRegsDlg::OnOK()
{
    if (m_d2d0.size() != kBitFieldLength || m_d5d3.size() != kBitFieldLength) {
        ShowRegisters();
        return false;
    }
    m_fastPage54DF = ParseHexByte(m_fastPage54DFText);
    m_ddrMsb64DF = ParseHexByte(m_ddrMsb64DFText);
    m_fastPage7F = ParseHexByte(m_fastPage7FText);
    return true;
}

// Only the last two characters decide the value; a character that is not a
// hexadecimal digit counts as 0. The window's fields take upper case only;
// lower case from other front ends reads the same.
uint8_t CSnapRegsDlg::ParseHexByte(const std::string& text)
{
    unsigned value = 0;
    for (char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        value = ((value << 4) + digit) & 0xFF;
    }
    return static_cast<uint8_t>(value);
}
