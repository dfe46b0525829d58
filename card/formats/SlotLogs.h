// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lines of the three slot-run logs ("MMCBackup-log.txt",
// "MMCRestore-log.txt", "MMCVerify-log.txt") and of their status texts.

#include <string>

namespace SlotLog {

constexpr const char* kBackupLog = "MMCBackup-log.txt";
constexpr const char* kRestoreLog = "MMCRestore-log.txt";
constexpr const char* kVerifyLog = "MMCVerify-log.txt";

constexpr const char* kEmpty = "Slot is empty.\r\n";
constexpr const char* kFatReadError = "Error reading FAT data.";   // the backup's, with its full stop
constexpr const char* kFatReadErrorShort = "Error reading FAT data";
constexpr const char* kFatWriteError = "Error writing FAT data";
// After the name of an item a backup with --changed left alone.
constexpr const char* kUnchanged =
    " skipped: its file matches the card's FAT entry and size (data not compared)\r\n";
// The same where the item's data was read and compared too.
constexpr const char* kUnchangedData = " unchanged: its file holds the card's entry and data\r\n";

std::string SlotPrefix(int slot);                          // "[%04d] "
std::string NoFilesFound(int slot);                        // "[%04d]*.mmc - no files found\r\n"
std::string UnableToOpen(const std::string& fileName);     // "<name> - unable to open file\r\n"
std::string Saved(int extent);                             // " %d Blocks successfully Saved\r\n"
std::string Restored(int extent);                          // " %d Blocks successfully Restored\r\n"
// ", %d Blocks: FAT OK, Data OK." and the like; `detail` (where it differs)
// follows the line's own text, before its end.
std::string Verified(int extent, bool fatOk, bool dataOk, const std::string& detail);
// The status text's part for a verified item.
std::string VerifiedStatus(bool fatOk, bool dataOk);
// "<verb> slot number <name>", the rest of the name after the bracketed slot
// number on a line of its own.
std::string SlotStatus(const char* verb, const std::string& fileName);

}  // namespace SlotLog
