// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Little-endian fields and single bits, as the board's records and the files
// that hold them lay them out. Used by the program and the simulated board.

#include <cstdint>

inline uint16_t ReadLe16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t ReadLe32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void WriteLe16(uint8_t* p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

inline void WriteLe32(uint8_t* p, uint32_t value)
{
    WriteLe16(p, static_cast<uint16_t>(value));
    WriteLe16(p + 2, static_cast<uint16_t>(value >> 16));
}

// True when bit `n` (0 = least significant) of `value` is set.
constexpr bool Bit(unsigned value, int n)
{
    return (value >> n) & 1u;
}
