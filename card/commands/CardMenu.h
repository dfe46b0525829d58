// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The SD/MMC menu.

#include "link/Command.h"

// The ids of its entries: the window names its actions after them, and
// the tests find an entry by its id.
namespace CommandId {
// Flash
constexpr int kEditFat = 32783;
constexpr int kBackupRestoreVerify = 32784;
constexpr int kSendImageSequence = 32795;
constexpr int kReadRawCard = 32796;
constexpr int kWriteRawCard = 32797;
constexpr int kCompareRawCard = 32798;
constexpr int kUseCardReader = 32815;        // the card commands on an image file or a card reader
constexpr int kBrowseSnapshots = 32816;      // the store's items and snapshot files, each by its screen
}  // namespace CommandId

const CCommandList& CardMenu();
