// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

// The board the program serves (Options > Hardware). Stored as a raw byte:
// a configuration file may hold a value outside 0..3, which is used as it
// comes (115200 baud, 7-byte register reply, no menu check).
enum class HardwareType : uint8_t { PlexoPlus = 0, Quendor = 1, Vesper = 2, Mite = 3 };

constexpr int kHardwareTypeCount = 4;

inline bool IsKnownHardware(uint8_t t) { return t < kHardwareTypeCount; }
inline int BaudRateFor(uint8_t t) { return t == 0 ? 19200 : 115200; }
inline int RegisterReplyLength(uint8_t t) { return t <= 1 ? 6 : 7; }

// Menu texts and command ids of Options > Hardware, by type.
struct CHardwareEntry {
    const char* menuText;
    int commandId;
    uint16_t bankCount, reservedBank, firstBank;   // the ROM bank dialog's limits
};

constexpr CHardwareEntry kHardwareEntries[kHardwareTypeCount] = {
    {"Plexo+", 32800, 0, 0, 0},
    {"ZX-Quendor", 32801, 0, 0, 0},
    {"3E-500 FPGA ZX-Quendor_Vesper", 32811, 128, 60, 64},
    {"3A-400 FPGA ZX-Quendor_Mite", 32812, 256, 60, 0},
};
