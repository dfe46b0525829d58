// SPDX-License-Identifier: GPL-3.0-or-later
#include "card/commands/CardTexts.h"

#include "card/exchanges/CardSector.h"

const char* SectorProblemText(const CSectorResult& result)
{
    using Kind = CSectorResult::Kind;
    switch (result.kind) {
    case Kind::Ok: return "";
    case Kind::NoCard:
    case Kind::Unanswered: return "Communication Error or NO Card.";
    case Kind::NoReply: return "No Reply";
    case Kind::CommunicationError: return "Communication Error.";
    case Kind::ChecksumError: return "CheckSum Error.";
    case Kind::Refused: return "";
    case Kind::OutOfRange:
        return "Card sector numbers end at 16,777,215 (8 GB, 24 bits): nothing was sent.";
    case Kind::PastEnd:
        return "The sector lies past the end of the card image: it cannot be read, and nothing is written there.";
    case Kind::ReadOnly: return "The card image is open for reading only: nothing was written.";
    case Kind::WriteProtected:
        return "The card is write-protected (its lock switch, or the reader): nothing was written.";
    case Kind::NoStoreSeen:
        return "Nothing is written to a card reader's device before its snapshot store has been found on it.";
    case Kind::IoError: return "The card image or device failed to read or write the sector (I/O error).";
    }
    return "";
}
