// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/Board.h"

#include <algorithm>

namespace {
constexpr int kScreenBank = 5;               // always at $4000
constexpr int kMiddleBank = 2;               // always at $8000
constexpr uint8_t kErased = 0xFF;

// Machine state bytes 2..9 and the I register of a freshly started board:
// any values do, as long as they are not all alike.
constexpr uint8_t kStartState[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
constexpr uint8_t kStartI = 0x3F;
}

CBoard::CBoard(int hardwareType, uint16_t sp, uint8_t flags)
    : m_hardwareType(hardwareType),
      m_ramChip(kChipBanks * kBankSize, 0),
      m_romImage(kRomImageSize, kErased),
      m_spiFlash(kSpiFlashSize, kErased)
{
    m_snapBlock[SnapRegisterBlock::kSpLow] = sp & 0xFF;
    m_snapBlock[SnapRegisterBlock::kSpHigh] = sp >> 8;
    std::copy(std::begin(kStartState), std::end(kStartState), m_snapBlock.begin() + 2);
    m_snapBlock[SnapRegisterBlock::kI] = kStartI;
    m_snapBlock[SnapRegisterBlock::kFlags] = flags;
}

// $7FFD bit 4 and $1FFD bit 2 together choose one of the four 16K ROM pages.
int CBoard::RomPage() const
{
    return ((m_regs.r7FFD >> 4) & 1) | (((m_regs.r1FFD >> 2) & 1) << 1);
}

uint8_t CBoard::Read(uint16_t address, uint8_t bank) const
{
    const int offset = address % kBankSize;
    switch (address / kBankSize) {
    case 0: return m_romImage[RomPage() * kBankSize + offset];
    case 1: return RamBank(kScreenBank)[offset];
    case 2: return RamBank(kMiddleBank)[offset];
    default: return RamBank(bank)[offset];
    }
}

void CBoard::Write(uint16_t address, uint8_t bank, uint8_t value)
{
    const int offset = address % kBankSize;
    switch (address / kBankSize) {
    case 0: break;
    case 1: RamBank(kScreenBank)[offset] = value; break;
    case 2: RamBank(kMiddleBank)[offset] = value; break;
    default: RamBank(bank)[offset] = value; break;
    }
}

// A write of more than one bank runs on into the following banks, as the
// 32K and 64K images do; the last bank wraps to bank 0.
void CBoard::WriteFlash(uint8_t firstBank, const uint8_t* data, long n)
{
    for (long i = 0; i < n; ++i) {
        const long at = (static_cast<long>(firstBank) * kBankSize + i) % (long(kFlashBanks) * kBankSize);
        std::vector<uint8_t>& bank = m_flash[at / kBankSize];
        if (bank.empty())
            bank.assign(kBankSize, kErased);
        bank[at % kBankSize] = data[i];
    }
}

uint8_t CBoard::FlashByte(long at) const
{
    const auto bank = m_flash.find(at / kBankSize);
    return bank == m_flash.end() ? kErased : bank->second[at % kBankSize];
}

void CBoard::ReadRamBank(int bank, uint8_t* out) const
{
    std::copy_n(RamBank(bank), kBankSize, out);
}

void CBoard::ReadFlashBank(int bank, uint8_t* out) const
{
    const auto found = m_flash.find(bank % kFlashBanks);
    if (found == m_flash.end())
        std::fill_n(out, kBankSize, kErased);
    else
        std::copy_n(found->second.begin(), kBankSize, out);
}

void CBoard::FillRamPattern()
{
    for (int bank = 0; bank < kChipBanks; ++bank)
        for (int i = 0; i < kBankSize; ++i)
            RamBank(bank)[i] = static_cast<uint8_t>(i * 7 + (i >> 8) * 3 + bank * 31);
}

std::array<uint8_t, 18> CBoard::Z80Block() const
{
    std::array<uint8_t, 18> block = m_snapBlock;
    block[SnapRegisterBlock::k7FFD] = m_regs.r7FFD;
    block[SnapRegisterBlock::k24DF] = m_regs.r24DF;
    block[SnapRegisterBlock::k1FFD] = m_regs.r1FFD;
    block[SnapRegisterBlock::kFastPage54DF] = m_regs.r54DF;
    block[SnapRegisterBlock::kDdrMsb64DF] = m_regs.r64DF;
    return block;
}

// The monitor restores the paging at once, so that the memory blocks that
// follow a snapshot's registers land where the snapshot had them.
void CBoard::PutZ80Registers(const uint8_t* bytes)
{
    std::copy_n(bytes, SnapRegisterBlock::kZ80Bytes, m_snapBlock.begin());
    m_regs.r7FFD = bytes[SnapRegisterBlock::k7FFD];
}

void CBoard::PutInterruptData(const uint8_t* bytes)
{
    std::copy_n(bytes, SnapRegisterBlock::kInterruptBytes, m_snapBlock.begin() + SnapRegisterBlock::kZ80Bytes);
    m_regs.r24DF = m_snapBlock[SnapRegisterBlock::k24DF];
    m_regs.r1FFD = m_snapBlock[SnapRegisterBlock::k1FFD];
    m_regs.r54DF = m_snapBlock[SnapRegisterBlock::kFastPage54DF];
    m_regs.r64DF = m_snapBlock[SnapRegisterBlock::kDdrMsb64DF];
}
