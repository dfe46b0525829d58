// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The SD/MMC menu's handlers, each ending with its outcome, and the pieces of
// them that other card commands and the tests reach.

#include "app/Outcome.h"
#include "card/exchanges/CardSector.h"

#include <cstdint>
#include <climits>
#include <string>

class CSession;
struct CCardState;

CCardState& CardState(CSession& dlg);

// "Edit FAT"
Outcome EditFat(CSession& dlg);
// "SnapShot Backup / Restore / Verify"
Outcome BackupRestoreVerify(CSession& dlg);
// One run each over slots first..last, relative to the store at m_cardBase,
// with the dialog's next snapshot-save slot.
// `changedOnly`: a slot whose .mmc file exists with the card's FAT entry and
// size is left alone ("unchanged" in the log).
Outcome BackupSlots(CSession& dlg, int first, int last, int next, bool changedOnly = false);
// `verifyWrites`: each written sector is read back and compared; one the
// card did not store fails its item.
Outcome RestoreSlots(CSession& dlg, int first, int last, int next, bool verifyWrites = false);
Outcome VerifySlots(CSession& dlg, int first, int last, int next);
// Stores the next snapshot-save slot and makes sure the signature is there;
// false when either could not be done (already reported).
bool UpdateLayoutHeader(CSession& dlg, int next);
// "Read / Write / Compare Raw Card Data"
Outcome ReadRawCardData(CSession& dlg);
Outcome WriteRawCardData(CSession& dlg);
Outcome CompareRawCardData(CSession& dlg);
// "Send Image Sequence"
Outcome SendImageSequence(CSession& dlg);
// The view as one picture into `slot`, its entry named `name`.
Outcome SendImageToCard(CSession& dlg, int slot, const std::string& name);

// A data sector of a run, read or written again while the card keeps failing,
// silently: no more than kSectorCalls calls (each of up to three attempts),
// and no new call once the clock has passed `untilMs`, so that a bad sector
// costs its item a few seconds, not half a minute. The caller tells the
// failure once, with the sector's number.
constexpr int kSectorCalls = 10;
constexpr int64_t kNoDeadline = INT64_MAX;
CSectorResult ReadDataSector(CSession& dlg, int64_t sector, uint8_t* data, int& calls,
                             int64_t untilMs = kNoDeadline);
CSectorResult WriteDataSector(CSession& dlg, int64_t sector, const uint8_t* data, int& calls,
                              int64_t untilMs = kNoDeadline);
// The clock time after which an item of `sectors` exchanges of `lineBytes`
// each starts no more retries: its line time and kItemRetryMs on top.
constexpr int64_t kItemRetryMs = 3000;
int64_t ItemDeadline(CSession& dlg, int64_t sectors, long lineBytes);

// A written sector read back (the --verify of restore and raw-write).
enum class SectorReadBack { Same, Differs, Unreadable };
SectorReadBack CheckWrittenSector(CSession& dlg, int64_t sector, const uint8_t* data, int64_t untilMs);
// The log's and the message's words for a sector that did not read back as written.
std::string ReadBackText(SectorReadBack result, int64_t sector);

// The card can be reached: through the board once it is logged in, always
// from an image or card reader. False (already told) otherwise.
bool CardReachable(CSession& dlg);

// SD/MMC > "Use Card Reader or Image": the card commands switched to an image
// file or a card reader's device, or back to the board.
Outcome UseCardReaderOrImage(CSession& dlg);
// The card commands on the image or device at `path` until UseBoardCard;
// false with `why` when it is refused. `note` gets what the user should be
// told about it (an image that ends inside a sector).
bool UseCardFile(CSession& dlg, const std::string& path, std::string& why, std::string* note = nullptr);
void UseBoardCard(CSession& dlg);
// Which card the commands act on, as the status bar says it.
std::string CardSourceText(CSession& dlg);
// Before a raw write to a card reader's device: the device, its size and
// model named, Yes/No. True when the write may go ahead (always for the
// board and for image files).
bool ConfirmRawWrite(CSession& dlg, int64_t first, int64_t count);

// Finds the store for a command that works on it and sets m_cardBase; false,
// with the message shown, when the card could not be read or holds no store.
bool LocateStore(CSession& dlg);

// Slots of the store: 0..8191.
constexpr int kLastSlot = 8191;
extern const char* const kSlotRangeMessage;
