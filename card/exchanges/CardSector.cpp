// SPDX-License-Identifier: GPL-3.0-or-later
#include "card/exchanges/CardSector.h"

#include "link/Session.h"
#include "app/TextUtil.h"
#include "card/CardState.h"
#include "card/commands/CardCommands.h"
#include "card/exchanges/CardAccess.h"
#include "link/MonitorProtocol.h"
#include "link/commands/LinkCommands.h"

#include <algorithm>

namespace {
constexpr int kAttempts = 3;
constexpr int kCommandReplyMs = Monitor::kCardReplyMs;   // the board may first wake the card
constexpr int kDataIdleMs = Monitor::kReplyMs;
constexpr uint32_t kReadReplyLength = 1 + Card::kSectorSize + 2;   // '*', data, sum low, high

void SendAddress(CSerialPort& port, int64_t sector)
{
    // Sector numbers go most significant byte first, unlike every other number.
    const uint8_t address[3] = {static_cast<uint8_t>(sector >> 16), static_cast<uint8_t>(sector >> 8),
                                static_cast<uint8_t>(sector)};
    port.Send(address, 3);
}

bool InRange(int64_t sector)
{
    return sector >= 0 && sector <= Card::kMaxSector;
}

// One 'Z' attempt. `tryAgain` is cleared when another attempt would not help.
CSectorResult::Kind ReadOnce(CSerialPort& port, int64_t sector, uint8_t* data, bool& tryAgain)
{
    using Kind = CSectorResult::Kind;
    port.Drain();
    port.Send(&Monitor::kCardRead, 1);
    // Silence may be one reply the line swallowed: asked again after a
    // Resync. Any other answer is a board without its card: asking again
    // would not change it.
    if (port.WaitFor(1, kCommandReplyMs, true) == 0)
        return Kind::NoCard;
    if (port.m_rxBuffer[0] != Monitor::kAck) {
        tryAgain = false;
        return Kind::NoCard;
    }
    SendAddress(port, sector);
    const uint32_t got = port.WaitFor(kReadReplyLength, kDataIdleMs, true);
    const uint8_t* reply = port.m_rxBuffer;
    // A later finding replaces an earlier one: a lone '#' is the board's
    // "cannot read that sector", not a short reply.
    Kind kind = Kind::Ok;
    if (got < kReadReplyLength)
        kind = Kind::NoReply;
    if (got > 0 && reply[0] != Monitor::kAck)
        kind = Kind::CommunicationError;
    if (got > 0 && reply[0] == Monitor::kResyncFirst)
        kind = Kind::Refused;
    if (kind != Kind::Ok)
        return kind;
    if (BlockSum(reply + 1, Card::kSectorSize) != (reply[513] | reply[514] << 8))
        return Kind::ChecksumError;
    std::copy_n(reply + 1, Card::kSectorSize, data);
    return Kind::Ok;
}

CSectorResult::Kind WriteOnce(CSerialPort& port, int64_t sector, const uint8_t* data, bool& /*tryAgain*/)
{
    using Kind = CSectorResult::Kind;
    port.Drain();
    port.Send(&Monitor::kCardWrite, 1);
    // A '*' the line swallowed: the board drops the half-done exchange after
    // its idle time, and the Resync and the next attempt find it in step.
    if (port.WaitFor(1, kCommandReplyMs, true) == 0)
        return Kind::NoReply;
    if (port.m_rxBuffer[0] != Monitor::kAck)
        return Kind::CommunicationError;
    // Data, address and sum go back to back; the sum covers the address too.
    uint8_t out[Card::kSectorSize + 5];
    std::copy_n(data, Card::kSectorSize, out);
    out[512] = static_cast<uint8_t>(sector >> 16);
    out[513] = static_cast<uint8_t>(sector >> 8);
    out[514] = static_cast<uint8_t>(sector);
    const uint16_t sum = BlockSum(out, Card::kSectorSize + 3);
    out[515] = static_cast<uint8_t>(sum);
    out[516] = static_cast<uint8_t>(sum >> 8);
    port.Send(out, sizeof out);
    if (port.WaitFor(1, kDataIdleMs, true) == 0)
        return Kind::NoReply;
    return port.m_rxBuffer[0] == Monitor::kAck ? Kind::Ok : Kind::CommunicationError;
}

template <class Once, class Data>
CSectorResult Attempts(CSession& dlg, int64_t sector, Data data, Once once)
{
    CSectorResult result;
    if (!InRange(sector)) {
        result.kind = CSectorResult::Kind::OutOfRange;
        return result;
    }
    bool tryAgain = true;
    for (int attempt = 0; attempt < kAttempts && tryAgain; ++attempt) {
        result.kind = once(dlg.m_link.port, sector, data, tryAgain);
        if (result.ok())
            return result;
        // A line that hung up stays closed; a board that answers not even
        // the fillers will not answer the next attempt either.
        if (dlg.m_link.port.LineLost() || Resync(dlg) == ResyncResult::Silent)
            break;
    }
    return result;
}

CSectorResult Reported(CSession& dlg, CSectorResult result)
{
    if (*result.message())
        dlg.Message(result.message());
    return result;
}
}  // namespace

const char* CSectorResult::message() const
{
    switch (kind) {
    case Kind::Ok: return "";
    case Kind::NoCard: return "Communication Error or NO Card.";
    case Kind::NoReply: return "No Reply";
    case Kind::CommunicationError: return "Communication Error.";
    case Kind::ChecksumError: return "CheckSum Error.";
    case Kind::Refused: return "";
    case Kind::OutOfRange:
        return "Card sector numbers end at 16,777,215 (8 GB, 24 bits): nothing was sent.";
    case Kind::PastEnd:
        return "The sector lies past the end of the card image: it cannot be read, and nothing is written there.";
    case Kind::ReadOnly: return "The card image is open for reading only: nothing was written.";
    case Kind::NoStoreSeen:
        return "Nothing is written to a card reader's device before its snapshot store has been found on it.";
    case Kind::IoError: return "The card image or device failed to read or write the sector (I/O error).";
    }
    return "";
}

CSectorResult CBoardCardAccess::Read(CSession& dlg, int64_t sector, uint8_t* data)
{
    return Attempts(dlg, sector, data, ReadOnce);
}

CSectorResult CBoardCardAccess::Write(CSession& dlg, int64_t sector, const uint8_t* data)
{
    return Attempts(dlg, sector, data, WriteOnce);
}

CSectorResult ReadSectorExchange(CSession& dlg, int64_t sector, uint8_t* data)
{
    return CardState(dlg).Access().Read(dlg, sector, data);
}

CSectorResult WriteSectorExchange(CSession& dlg, int64_t sector, const uint8_t* data)
{
    return CardState(dlg).Access().Write(dlg, sector, data);
}

CSectorResult ReadCardSector(CSession& dlg, int64_t sector, uint8_t* data)
{
    return Reported(dlg, ReadSectorExchange(dlg, sector, data));
}

CSectorResult WriteCardSector(CSession& dlg, int64_t sector, const uint8_t* data)
{
    return Reported(dlg, WriteSectorExchange(dlg, sector, data));
}

int64_t LocateCardLayout(CSession& dlg, CSectorResult* failure, int64_t* failedSector)
{
    Card::Sector sector;
    for (int64_t p = 0; p + Card::kSignatureSector <= Card::kMaxSector; p += Card::kStoreStride) {
        const CSectorResult result = ReadSectorExchange(dlg, p + Card::kSignatureSector, sector.data());
        if (!result) {
            // A '#' past the first probe is where the card ends: the search is
            // over. Anything else, or a card that refuses its first probe, is
            // a card that could not be read: nothing is known of its store.
            const bool ended =
                result.kind == CSectorResult::Kind::Refused || result.kind == CSectorResult::Kind::PastEnd;
            if (ended && p > 0)
                return -1;
            if (failure)
                *failure = result;
            if (failedSector)
                *failedSector = p + Card::kSignatureSector;
            return kCardUnreadable;
        }
        if (Card::HasSignature(sector.data()))
            return p;
    }
    return -1;
}

std::string CardUnreadableMessage(const CSectorResult& failure, int64_t sector)
{
    const std::string why = *failure.message() ? failure.message() : "the card answered '#'";
    return Format("The SD/MMC card could not be read while its snapshot store was searched: card sector %lld "
                  "failed (%s).\r\nNothing is known of the store: check the card and the connection, then "
                  "try again.",
                  static_cast<long long>(sector), why.c_str());
}

const char* const kStoreNotFoundMessage =
    "The $AA55 marker was not found on second sector at none of the\r\n"
    "standard +0, +256MB, +512MB, +768MB Offsets on sd-card.\r\n\r\n"
    "Please use [Q] function on Quendor's keyboard in order\r\n"
    "to initialize the sd-card for use at desired offset.";
