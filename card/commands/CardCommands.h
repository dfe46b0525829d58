#pragma once
// The SD/MMC menu's handlers, each ending with its outcome, and the pieces of
// them that other card commands and the tests reach.

#include "app/Outcome.h"
#include "card/exchanges/CardSector.h"

#include <cstdint>
#include <string>

class CCompanionDlg;
struct CCardState;

CCardState& CardState(CCompanionDlg& dlg);

// "Edit FAT"
Outcome EditFat(CCompanionDlg& dlg);
// "SnapShot Backup / Restore / Verify"
Outcome BackupRestoreVerify(CCompanionDlg& dlg);
// One run each over slots first..last, relative to the store at m_cardBase,
// with the dialog's next snapshot-save slot.
Outcome BackupSlots(CCompanionDlg& dlg, int first, int last, int next);
Outcome RestoreSlots(CCompanionDlg& dlg, int first, int last, int next);
Outcome VerifySlots(CCompanionDlg& dlg, int first, int last, int next);
// Stores the next snapshot-save slot and makes sure the signature is there;
// false when either could not be done (already reported).
bool UpdateLayoutHeader(CCompanionDlg& dlg, int next);
// "Read / Write / Compare Raw Card Data"
Outcome ReadRawCardData(CCompanionDlg& dlg);
Outcome WriteRawCardData(CCompanionDlg& dlg);
Outcome CompareRawCardData(CCompanionDlg& dlg);
// "Send Image Sequence"
Outcome SendImageSequence(CCompanionDlg& dlg);
// The view as one picture into `slot`, its entry named `name`.
Outcome SendImageToCard(CCompanionDlg& dlg, int slot, const std::string& name);

// A data sector of a run, read or written again while the card keeps failing,
// but no more than kSectorCalls times (each of three attempts): a sector that
// answers '#' every time is given up after about 30 seconds.
constexpr int kSectorCalls = 10;
CSectorResult ReadDataSector(CCompanionDlg& dlg, int64_t sector, uint8_t* data, int& calls);
CSectorResult WriteDataSector(CCompanionDlg& dlg, int64_t sector, const uint8_t* data, int& calls);

// Slots of the store: 0..8191.
constexpr int kLastSlot = 8191;
extern const char* const kSlotRangeMessage;
