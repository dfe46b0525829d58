// SPDX-License-Identifier: GPL-3.0-or-later
// The ROM, flash, loader and clock entries of the menus and their handlers.

#include "app/CommandIds.h"
#include "app/MenuCommands.h"
#include "firmware/commands/FirmwareCommands.h"

namespace {

const CMenuEntry kEntries[] = {
    {CommandId::kUploadRom16K, UploadRom16K},
    {CommandId::kUploadRom32K, UploadRom32K},
    {CommandId::kUploadRom64K, UploadRom64K},
    {CommandId::kFlashRom, FlashRom},
    {CommandId::kFlashBootrom, FlashBootrom},
    {CommandId::kGetRomBank, GetRomBank},
    {CommandId::kDumpRamChip, DumpRamChip},
    {CommandId::kDumpRomChip, DumpRomChip},
    {CommandId::kSerialBootLoad, SerialBootLoad},
    {CommandId::kReloadAndBoot, ReloadAndBoot},
    {CommandId::kBitFileProgram, ProgramBitFile},
    {CommandId::kBitFileCompare, CompareBitFile},
    {CommandId::kSpiBootromProgram, ProgramSpiBootrom},
    {CommandId::kSetRtc, SetRtc},
    {CommandId::kGetRtc, GetRtc},
};

}  // namespace

CMenuEntries FirmwareMenuEntries()
{
    return {kEntries, sizeof kEntries / sizeof kEntries[0]};
}
