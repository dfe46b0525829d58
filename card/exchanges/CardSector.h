// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two card commands of the monitor: 'Z' reads one 512-byte sector, 'X'
// writes one. Each makes up to three attempts with a Resync after every
// failed one. The exchanges tell nobody; ReadCardSector and WriteCardSector
// show the failure's message once, after the last attempt.

#include "card/formats/CardLayout.h"

#include <cstdint>
#include <string>

class CSession;

struct CSectorResult {
    enum class Kind {
        Ok,
        NoCard,              // no '*' to 'Z': "Communication Error or NO Card."
        NoReply,             // too few bytes
        CommunicationError,  // a reply that does not begin with (or is not) '*'
        ChecksumError,       // the read's sum does not match
        Refused,             // '#' in place of the data: no message
        OutOfRange,          // beyond the 24-bit sector numbers: nothing sent
        // Only from an image file or a card reader's device:
        PastEnd,             // the sector lies (partly) past the image's end
        ReadOnly,            // the image could be opened for reading only
        NoStoreSeen,         // a device written to before its store was found
        IoError,             // the file or device failed the read or write
    };
    Kind kind = Kind::Ok;

    bool ok() const { return kind == Kind::Ok; }
    explicit operator bool() const { return ok(); }
    // What the user is shown; empty for Ok and for the silent '#'.
    const char* message() const;
};

// One sector through the way the card is reached now (the board, or an image
// file or device: card/exchanges/CardAccess.h), with no message. `data` is
// written only on success.
CSectorResult ReadSectorExchange(CSession& dlg, int64_t sector, uint8_t* data);
CSectorResult WriteSectorExchange(CSession& dlg, int64_t sector, const uint8_t* data);

// The same, with the failure's message shown after the last attempt.
// Through the board both exchanges make up to three attempts.
CSectorResult ReadCardSector(CSession& dlg, int64_t sector, uint8_t* data);
CSectorResult WriteCardSector(CSession& dlg, int64_t sector, const uint8_t* data);

// The absolute sector where the store begins (a multiple of 256 MB), -1 when
// the card holds none, or kCardUnreadable: the signature sector is probed at
// 0, 256 MB, 512 MB ... until the card ends (a '#' past the first probe) or
// the 24-bit sector numbers end. A probe that fails otherwise (or a '#' to
// the very first) is a card that could not be read: `failure` and
// `failedSector` then say which read failed and how. The exchanges are silent.
constexpr int64_t kCardUnreadable = -2;
int64_t LocateCardLayout(CSession& dlg, CSectorResult* failure = nullptr, int64_t* failedSector = nullptr);

// What the callers show when LocateCardLayout found nothing.
extern const char* const kStoreNotFoundMessage;
// ... and when it could not read the card.
std::string CardUnreadableMessage(const CSectorResult& failure, int64_t sector);

// The bytes of one exchange on the line, for progress and time estimates.
constexpr long kSectorReadLineBytes = 1 + 1 + 3 + 515;
constexpr long kSectorWriteLineBytes = 1 + 1 + 512 + 3 + 2 + 1;
