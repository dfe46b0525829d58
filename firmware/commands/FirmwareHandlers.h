// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The handlers of the ROM, flash, bank dump, FPGA loader and clock entries of
// the menus. Each runs to its end and says how it ended.

#include "base/Outcome.h"
#include "firmware/formats/ClockRecord.h"

#include <cstdint>
#include <ctime>
#include <string>

class CSession;

// File > "Upload 16K ROM" / "Upload 32K ROM" / "Upload 64K ROM"
Outcome UploadRom16K(CSession& session);
Outcome UploadRom32K(CSession& session);
Outcome UploadRom64K(CSession& session);
// Flash > "Flash ROM" / "Flash Bootrom Firmware" / "Get Rom Bank"
Outcome FlashRom(CSession& session);
Outcome FlashBootrom(CSession& session);
Outcome GetRomBank(CSession& session);
// Tools > "Get FASTPAGE dump of entire RAM Chip" / "... ROM chip"
Outcome DumpRamChip(CSession& session);
Outcome DumpRomChip(CSession& session);
Outcome DumpFastpage(CSession& session, uint8_t firstRequest);
// Fpga > "Serial BootLoad" / "Reload and Boot Same file"
Outcome SerialBootLoad(CSession& session);
Outcome ReloadAndBoot(CSession& session);
// Fpga > "Xilinx .bit file SPI Flash Program" / "Compare" / "SPI Flash $F0000 Bootrom Programming"
Outcome ProgramBitFile(CSession& session);
Outcome CompareBitFile(CSession& session);
Outcome ProgramSpiBootrom(CSession& session);
// Tools > "Set RTC Time/Date" / "Get RTC Time/Date"
Outcome SetRtc(CSession& session);
Outcome GetRtc(CSession& session);
// What Get RTC reads: logged in, the PC's clock at the time, then the board's
// record. Failed when the log-in or the exchange failed (the user was told).
Outcome ReadBoardClock(CSession& session, CClockRecord& record, std::tm& pcNow);
// "2023-12-31 23:59:58"
std::string ClockText(const std::tm& t);
