// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The simulated board's hardware: memory chips, the six machine registers and
// the register block the monitor keeps for snapshots. The monitor (Monitor.h)
// reads and writes it; nothing here knows about the serial line.

#include "link/MonitorProtocol.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

constexpr int kBankSize = 16384;

// The six registers, named by their port addresses.
struct CMachineRegs {
    uint8_t r7FFD = 0;                       // 128K paging: bits 0..2 RAM bank at $C000, bit 4 ROM A14
    uint8_t r24DF = 0;
    uint8_t r34DF = 0;                       // bit 6: "Non-standard regs LOCK"
    uint8_t r1FFD = 0;                       // bit 2: ROM A15
    uint8_t r54DF = 0;
    uint8_t r64DF = 0;                       // only hardware types 2 and 3 report it
};

constexpr uint8_t kNonStandardLock = 0x40;   // bit 6 of $34DF

class CBoard {
public:
    static constexpr int kChipBanks = 32;            // RAM chip and ROM chip alike
    static constexpr int kFlashBanks = 256;          // bank numbers are 8 bits on the line
    static constexpr int kRomImageSize = 65536;      // what 'E' may upload
    static constexpr int kSpiFlashSize = 1 << 20;

    CBoard(int hardwareType, uint16_t sp, uint8_t flags);

    int HardwareType() const { return m_hardwareType; }
    CMachineRegs& Regs() { return m_regs; }
    const CMachineRegs& Regs() const { return m_regs; }

    // The Z80 address space as the block commands see it. `bank` is the bank
    // byte of the block header: it chooses the RAM bank at $C000-$FFFF.
    uint8_t Read(uint16_t address, uint8_t bank) const;
    // $0000-$3FFF is ROM: a RAM write there changes nothing.
    void Write(uint16_t address, uint8_t bank, uint8_t value);

    void WriteRomImage(uint16_t address, uint8_t value) { m_romImage[address] = value; }
    void WriteFlash(uint8_t firstBank, const uint8_t* data, long n);
    uint8_t FlashByte(long at) const;
    // One bank of the RAM chip (0..31) or of the flash ROM (0..255) into `out`.
    void ReadRamBank(int bank, uint8_t* out) const;
    void ReadFlashBank(int bank, uint8_t* out) const;

    // Fills the RAM chip with a pattern in which no two neighbours are equal
    // and every bank differs, so a block read from the wrong place shows.
    void FillRamPattern();

    // The 18 bytes 'Q' answers: the stored block with the live registers in it.
    std::array<uint8_t, SnapRegisterBlock::kSize> Z80Block() const;
    void PutZ80Registers(const uint8_t* bytes);      // 'W': bytes 0..11
    void PutInterruptData(const uint8_t* bytes);     // 'P': bytes 12..17; the machine runs

private:
    uint8_t* RamBank(int bank) { return &m_ramChip[(bank % kChipBanks) * kBankSize]; }
    const uint8_t* RamBank(int bank) const { return &m_ramChip[(bank % kChipBanks) * kBankSize]; }
    int RomPage() const;

    int m_hardwareType;
    CMachineRegs m_regs;
    std::vector<uint8_t> m_ramChip;          // banks 0..7 are the 128K machine's RAM
    std::vector<uint8_t> m_romImage;         // the ROM the Spectrum runs, four 16K pages
    std::map<int, std::vector<uint8_t>> m_flash;   // flash ROM banks written so far
    std::vector<uint8_t> m_spiFlash;         // the FPGA loader's flash, erased
    std::array<uint8_t, SnapRegisterBlock::kSize> m_snapBlock{};
};
