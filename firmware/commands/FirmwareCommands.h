// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The handlers of the ROM, flash, bank dump, FPGA loader and clock entries of
// the menus. Each runs to its end and says how it ended.

#include "app/Outcome.h"
#include "firmware/exchanges/ClockExchange.h"

#include <cstdint>
#include <ctime>
#include <string>

class CSession;

// File > "Upload 16K ROM" / "Upload 32K ROM" / "Upload 64K ROM"
Outcome UploadRom16K(CSession& dlg);
Outcome UploadRom32K(CSession& dlg);
Outcome UploadRom64K(CSession& dlg);
// Flash > "Flash ROM" / "Flash Bootrom Firmware" / "Get Rom Bank"
Outcome FlashRom(CSession& dlg);
Outcome FlashBootrom(CSession& dlg);
Outcome GetRomBank(CSession& dlg);
// Tools > "Get FASTPAGE dump of entire RAM Chip" / "... ROM chip"
Outcome DumpRamChip(CSession& dlg);
Outcome DumpRomChip(CSession& dlg);
Outcome DumpFastpage(CSession& dlg, uint8_t firstRequest);
// Fpga > "Serial BootLoad" / "Reload and Boot Same file"
Outcome SerialBootLoad(CSession& dlg);
Outcome ReloadAndBoot(CSession& dlg);
// Fpga > "Xilinx .bit file SPI Flash Program" / "Compare" / "SPI Flash $F0000 Bootrom Programming"
Outcome ProgramBitFile(CSession& dlg);
Outcome CompareBitFile(CSession& dlg);
Outcome ProgramSpiBootrom(CSession& dlg);
// Tools > "Set RTC Time/Date" / "Get RTC Time/Date"
Outcome SetRtc(CSession& dlg);
Outcome GetRtc(CSession& dlg);
// What Get RTC reads: logged in, the PC's clock at the time, then the board's
// record. False when the log-in or the exchange failed (the user was told).
bool ReadBoardClock(CSession& dlg, CClockRecord& record, std::tm& pcNow);
// "2023-12-31 23:59:58"
std::string ClockText(const std::tm& t);

// The shared open dialog of the ROM commands: reads the chosen file into the
// transfer buffer at m_transfer.bufferOffset, at most the room left there. The count
// read, or -1 when the dialog was cancelled (`cancelled` set) or the file
// could not be read ("Unable to open file." shown).
int OpenRomFile(CSession& dlg, bool& cancelled);

// "Load Memory Block" for a loader command, the block then padded to 16,384
// bytes with its message; Done only when a file was read.
Outcome LoadForLoader(CSession& dlg);

// 'g' of m_transfer.length bytes from m_transfer.bufferOffset, with its own message on failure.
bool FpgaSendBlock(CSession& dlg);
// True when that block lies inside the transfer buffer; else its message is shown.
bool TransferBlockInBuffer(CSession& dlg);
// What a failed 'g' is called in its message ("No Reply from Fpga", ...).
enum class FpgaBlockResult;
const char* LoaderBlockProblem(FpgaBlockResult result);
