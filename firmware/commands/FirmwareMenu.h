// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ROM, flash, loader and clock entries of the File, Tools, Flash and Fpga menus.

#include "link/Command.h"

// The ids of its entries: the window names its actions after them, and
// the tests find an entry by its id.
namespace CommandId {
// File
constexpr int kUploadRom16K = 32788;
constexpr int kUploadRom32K = 32789;
constexpr int kUploadRom64K = 32809;
// Tools
constexpr int kSetRtc = 32786;
constexpr int kGetRtc = 32787;
constexpr int kDumpRamChip = 32792;
constexpr int kDumpRomChip = 32810;
// Flash
constexpr int kFlashRom = 32791;
constexpr int kFlashBootrom = 32790;
constexpr int kGetRomBank = 32802;
// Fpga
constexpr int kSerialBootLoad = 32803;
constexpr int kReloadAndBoot = 32804;
constexpr int kBitFileProgram = 32807;
constexpr int kBitFileCompare = 32808;
constexpr int kSpiBootromProgram = 32813;
}  // namespace CommandId

const CCommandList& FirmwareMenu();
