// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Byte strings for protocol tests.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }
inline Bytes B(std::initializer_list<int> values)
{
    Bytes out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}
inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// No two neighbours equal, and not a multiple of 256 long in its period, so a
// shifted or truncated copy shows.
inline Bytes Pattern(size_t n, int seed = 1)
{
    Bytes out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>((i * 7 + seed * 13 + (i >> 8)) & 0xFF);
    return out;
}
inline Bytes Le16(unsigned v) { return B({int(v & 0xFF), int((v >> 8) & 0xFF)}); }
std::string Hex(const Bytes& bytes, size_t max = 24);
