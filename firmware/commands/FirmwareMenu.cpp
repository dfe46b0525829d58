// SPDX-License-Identifier: GPL-3.0-or-later
// The ROM, flash, loader and clock commands, by the menu entries that run them.

#include "firmware/commands/FirmwareMenu.h"

#include "firmware/commands/FirmwareHandlers.h"

// Ties each menu entry's id to its label, its command name and the handler that runs it, so that a
// caller can find a command by id or by name and start it without knowing the handler.
const CCommandList& FirmwareMenu()
{
    using namespace CommandId;
    // Built once, on the first call, so the returned reference stays valid until the program ends.
    // The letter after "&" is the entry's keyboard mnemonic and differs from the others in the
    // same menu: "R&AM" and "R&OM" keep the two dumps apart.
    static const CCommandList commands = {
        {kUploadRom16K, "Upload &16K ROM", "upload-rom16", UploadRom16K},
        {kUploadRom32K, "Upload &32K ROM", "upload-rom32", UploadRom32K},
        {kUploadRom64K, "Upload &64K ROM", "upload-rom64", UploadRom64K},
        {kSetRtc, "&Set RTC Time/Date", "rtc-set", SetRtc},
        {kGetRtc, "&Get RTC Time/Date", "rtc-get", GetRtc},
        {kDumpRamChip, "Get FASTPAGE dump of entire R&AM Chip", "dump-ram-chip", DumpRamChip},
        {kDumpRomChip, "Get FASTPAGE dump of entire R&OM chip", "dump-rom-chip", DumpRomChip},
        {kFlashRom, "&Flash ROM", "flash-rom", FlashRom},
        {kFlashBootrom, "Flash &Bootrom Firmware", "flash-bootrom", FlashBootrom},
        {kGetRomBank, "&Get Rom Bank", "get-rom-bank", GetRomBank},
        {kSerialBootLoad, "&Serial BootLoad", "fpga-bootload", SerialBootLoad},
        {kReloadAndBoot, "&Reload and Boot Same file", "fpga-reload", ReloadAndBoot},
        {kBitFileProgram, "Xilinx .bit file SPI Flash &Program", "bit-program", ProgramBitFile},
        {kBitFileCompare, "Xilinx .bit file SPI Flash &Compare", "bit-compare", CompareBitFile},
        {kSpiBootromProgram, "SPI Flash $F0000 &Bootrom Programming", "spi-bootrom", ProgramSpiBootrom},
    };
    return commands;
}
