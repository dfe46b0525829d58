// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ids of the menu commands and the "Exit" button. The window names its
// actions after them (tests find an entry by its id), and the card and
// firmware subsystems list their menu handlers by them.

namespace CommandId {

// File
constexpr int kLoadMemoryBlock = 32774;
constexpr int kSaveMemoryBlock = 32773;
constexpr int kUploadSnapshot = 32776;
constexpr int kUploadRom16K = 32788;
constexpr int kUploadRom32K = 32789;
constexpr int kUploadRom64K = 32809;
constexpr int kLoadImage = 32793;
constexpr int kSaveBitmap = 32779;
constexpr int kExit = 32778;                 // File > "Exit Program" and the "Exit" button
// Options
constexpr int kSerialPort = 32771;
constexpr int kReconnect = 32814;            // opens the same port afresh after the line was lost
// Tools
constexpr int kDummyReceive = 32772;
constexpr int kReloadAndJump = 32780;
constexpr int kSetRtc = 32786;
constexpr int kGetRtc = 32787;
constexpr int kDumpRamChip = 32792;
constexpr int kDumpRomChip = 32810;
// Snap
constexpr int kSnapshot16K = 32777;
constexpr int kSnapshot48K = 32775;
constexpr int kSnapshot128K = 32781;
constexpr int kEditSnapshot = 32782;
// Flash
constexpr int kFlashRom = 32791;
constexpr int kFlashBootrom = 32790;
constexpr int kGetRomBank = 32802;
// SD/MMC
constexpr int kEditFat = 32783;
constexpr int kBackupRestoreVerify = 32784;
constexpr int kSendImageSequence = 32795;
constexpr int kReadRawCard = 32796;
constexpr int kWriteRawCard = 32797;
constexpr int kCompareRawCard = 32798;
constexpr int kUseCardReader = 32815;        // the card commands on an image file or a card reader
constexpr int kBrowseSnapshots = 32816;      // the store's items and snapshot files, each by its screen
// Fpga
constexpr int kSerialBootLoad = 32803;
constexpr int kReloadAndBoot = 32804;
constexpr int kBitFileProgram = 32807;
constexpr int kBitFileCompare = 32808;
constexpr int kSpiBootromProgram = 32813;
// Help
constexpr int kAbout = 16;

}  // namespace CommandId
