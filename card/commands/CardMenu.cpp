// SPDX-License-Identifier: GPL-3.0-or-later
// The SD/MMC menu's entries and their handlers.

#include "app/CommandIds.h"
#include "app/MenuCommands.h"
#include "card/commands/CardCommands.h"

namespace {
const CMenuEntry kCardEntries[] = {
    {CommandId::kEditFat, EditFat},
    {CommandId::kBackupRestoreVerify, BackupRestoreVerify},
    {CommandId::kSendImageSequence, SendImageSequence},
    {CommandId::kReadRawCard, ReadRawCardData},
    {CommandId::kWriteRawCard, WriteRawCardData},
    {CommandId::kCompareRawCard, CompareRawCardData},
    {CommandId::kUseCardReader, UseCardReaderOrImage},
};
}  // namespace

CMenuEntries CardMenuEntries()
{
    return {kCardEntries, sizeof kCardEntries / sizeof kCardEntries[0]};
}
