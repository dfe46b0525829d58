// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The SD/MMC menu's handlers, each ending with its outcome, and the pieces of
// them that other card commands and the tests reach.

#include "base/Outcome.h"
#include "card/commands/CardSectors.h"
#include "card/formats/ItemScreen.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CCardFile;
class CLongCommand;
class CSession;
struct CCardState;
struct CCardSystemPaths;

CCardState& CardState(CSession& session);

// "Edit FAT"
Outcome EditFat(CSession& session);
// The same opened at `slot`: its FAT sector loaded and its entry shown.
Outcome EditFatAt(CSession& session, int slot);
// "SnapShot Backup / Restore / Verify"
Outcome BackupRestoreVerify(CSession& session);
// One run each over slots first..last, relative to the store at m_cardBase,
// with the dialog's next snapshot-save slot.
// `changedOnly`: a slot whose .mmc file exists with the card's FAT entry and
// size is left alone ("unchanged" in the log).
Outcome BackupSlots(CSession& session, int first, int last, int next, bool changedOnly = false);
// `verifyWrites`: each written sector is read back and compared; one the
// card did not store fails its item.
Outcome RestoreSlots(CSession& session, int first, int last, int next, bool verifyWrites = false);
Outcome VerifySlots(CSession& session, int first, int last, int next);
// Stores the next snapshot-save slot in the store's first sector, where the
// store's signature is (nothing is written at an offset without one), unless
// it already holds that number; with `readBack`, the written sector is read
// back from the card. Done, or Failed when it could not be done: the
// sector messages are shown; `why` gets what no message said.
Outcome UpdateLayoutHeader(CSession& session, int next, bool readBack = false, std::string* why = nullptr);
// "Read / Write / Compare Raw Card Data"
Outcome ReadRawCardData(CSession& session);
Outcome WriteRawCardData(CSession& session);
Outcome CompareRawCardData(CSession& session);
// "Send Image Sequence"
Outcome SendImageSequence(CSession& session);
// The view as one picture into `slot`, its entry named `name`.
Outcome SendImageToCard(CSession& session, int slot, const std::string& name);

// SD/MMC > "Use Card Reader or Image": the card commands switched to an image
// file or a card reader's device, or back to the board.
Outcome UseCardReaderOrImage(CSession& session);
// The card commands on the image or device at `path` until UseBoardCard;
// false with `why` when it is refused. `note` gets what the user should be
// told about it (an image that ends inside a sector).
bool UseCardFile(CSession& session, const std::string& path, std::string& why, std::string* note = nullptr);
// The image or device at `path`, checked and opened (CCardFile::Open);
// nullptr with `why`, in the user's words, when it is refused or cannot be
// opened.
std::unique_ptr<CCardFile> OpenCardFile(const std::string& path, const CCardSystemPaths& paths, std::string& why);
void UseBoardCard(CSession& session);
// Why `path` must not be written as an output file: it is the card the
// commands act on (the image itself, the device, or the image behind the loop
// device in use); empty when it may.
std::string CardInUseRefusal(CSession& session, const std::string& path);
// Which card the commands act on, as the status bar says it.
std::string CardSourceText(CSession& session);
// Before a raw write to a card reader's device: the device, its size and
// model named, Yes/No. True when the write may go ahead (always for the
// board and for image files).
bool ConfirmRawWrite(CSession& session, int64_t first, int64_t count);

// ---- The store (card/commands/CardStore.cpp) ----

// Where the search for the store ended. The signature sector is probed at 0,
// 256 MB, 512 MB ... until the card ends (a '#' past the first probe) or the
// 24-bit sector numbers end. A probe that fails otherwise (or a '#' to the
// very first) is a card that could not be read. The reads are silent.
struct CStoreSearch {
    enum class Kind { Found, NotFound, Unreadable };
    Kind kind = Kind::NotFound;
    int64_t base = -1;                       // Found: the store's first sector (a multiple of 256 MB)
    CSectorResult failure;                   // Unreadable: the read that failed ...
    int64_t failedSector = -1;               // ... and its sector
};
CStoreSearch LocateCardLayout(CSession& session);
// What the user is told when the search found no store ...
extern const char* const kStoreNotFoundMessage;
// ... and when it could not read the card.
std::string CardUnreadableMessage(const CStoreSearch& search);

// The card can be reached: through the board once it is logged in, always
// from an image or card reader. Failed (the user was told) otherwise.
Outcome ReachCard(CSession& session);
// The opening of every command that works on the store: the card reached and
// its store found, m_cardBase set. Failed, with the message shown, when the
// card cannot be reached or read or holds no store.
Outcome OpenStore(CSession& session);

// The next snapshot-save slot the store's header holds; 0 for a store whose
// signature is missing. Nothing, with "Error reading SD/MMC." shown, when the
// card could not be read.
std::optional<int> StoredNextSlot(CSession& session, int64_t base);

// ---- Screens (card/commands/SlotScreens.cpp, BrowseSnapshots.cpp) ----

// SD/MMC > "Browse Snapshots…": the store's slots, or the snapshot, backup
// and screen files of folders, each shown by its screen; actions on the
// tiles chosen. tarvic-cli's `screens` and `screen` answer its dialog.
Outcome BrowseSnapshots(CSession& session);
// The screen of `slot` of the store at m_cardBase, whose FAT entry is
// `entry`: only the sectors that hold it are read (14 for a snapshot, 85
// for a picture), silently; a sector that fails gives the tile its reason.
// Through the board a screen read before for the same store, slot, entry
// and size comes from the cache in mmc-backup/screens, and one read now is
// kept there. `run`, when given, is advanced by each sector's line bytes.
CItemScreen ReadSlotScreen(CSession& session, int slot, const uint8_t* entry, CLongCommand* run = nullptr);
// Whether the slot's item has a screen: by its type, and for raw data by
// its first sector, the only one read.
bool SlotHasScreen(CSession& session, int slot, const uint8_t* entry);
// What reading the slot's screen costs on the line, in bytes.
long SlotScreenLineBytes(const uint8_t* entry);

// Slots of the store: 0..8191.
constexpr int kLastSlot = 8191;
extern const char* const kSlotRangeMessage;
