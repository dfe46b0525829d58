// SPDX-License-Identifier: GPL-3.0-or-later
// The SD/MMC menu's entries and their handlers.

#include "card/commands/CardMenu.h"

#include "card/commands/CardHandlers.h"

// Builds the SD/MMC menu's table on the first call and returns that same list by reference
// afterwards. Each row ties a command id to its menu text, its command-line words and its handler.
const CCommandList& CardMenu()
{
    using namespace CommandId;
    // The & marks the next letter as the entry's shortcut: E, B, I, R, W, C, U and S are taken.
    static const CCommandList commands = {
        {kEditFat, "&Edit FAT", "fat fat-set", EditFat},
        {kBackupRestoreVerify, "SnapShot &Backup / Restore / Verify", "backup restore verify", BackupRestoreVerify},
        {kSendImageSequence, "Send &Image Sequence", "image-seq", SendImageSequence},
        {kReadRawCard, "&Read Raw Card Data", "raw-read", ReadRawCardData},
        {kWriteRawCard, "&Write Raw Card Data", "raw-write", WriteRawCardData},
        {kCompareRawCard, "&Compare Raw Card Data", "raw-compare", CompareRawCardData},
        // tarvic-cli chooses the card with --card-image instead.
        {kUseCardReader, "&Use Card Reader or Image…", "", UseCardReaderOrImage},
        {kBrowseSnapshots, "Browse &Snapshots…", "screens screen", BrowseSnapshots},
    };
    return commands;
}
