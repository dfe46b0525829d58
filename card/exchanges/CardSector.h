// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two card commands of the monitor: 'Z' reads one 512-byte sector, 'X'
// writes one. Each function is one attempt on the port and tells what came
// back; it shows nothing, repeats nothing and never resynchronises. The card
// commands decide on further attempts and tell the user
// (card/commands/CardSectors.h, card/commands/CardTexts.h).

#include "card/formats/CardLayout.h"

#include <cstdint>

class CSerialPort;

struct CSectorResult {
    enum class Kind {
        Ok,
        NoCard,              // an answer to 'Z' other than '*': the board has no card
        Unanswered,          // no answer to 'Z' at all: told as NoCard, but it may
                             // be a '*' the line swallowed
        NoReply,             // too few bytes
        CommunicationError,  // a reply that does not begin with (or is not) '*'
        ChecksumError,       // the read's sum does not match
        Refused,             // '#' in place of the data: no message
        OutOfRange,          // beyond the 24-bit sector numbers: nothing sent
        // Only from an image file or a card reader's device:
        PastEnd,             // the sector lies (partly) past the image's end
        ReadOnly,            // the image could be opened for reading only
        WriteProtected,      // the card or its reader is locked against writing
        NoStoreSeen,         // a device written to before its store was found
        IoError,             // the file or device failed the read or write
    };
    Kind kind = Kind::Ok;
    // Set by the attempts through the board (card/commands/CardSectors.h):
    // the line hung up, or the board answered not even the resynchronisation
    // after the failure. No further call can succeed until the user gets the
    // board back.
    bool boardGone = false;

    bool ok() const { return kind == Kind::Ok; }
};

// One attempt at one sector through the board. `data` is written only on
// success. A sector beyond the 24-bit numbers sends nothing (OutOfRange).
CSectorResult ReadBoardSector(CSerialPort& port, int64_t sector, uint8_t* data);
CSectorResult WriteBoardSector(CSerialPort& port, int64_t sector, const uint8_t* data);

// The bytes of one exchange on the line, for progress and time estimates.
constexpr long kSectorReadLineBytes = 1 + 1 + 3 + 515;
constexpr long kSectorWriteLineBytes = 1 + 1 + 512 + 3 + 2 + 1;
