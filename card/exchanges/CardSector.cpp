// SPDX-License-Identifier: GPL-3.0-or-later
#include "card/exchanges/CardSector.h"

#include "link/MonitorProtocol.h"
#include "link/SerialPort.h"
#include "link/exchanges/LateReply.h"

#include <algorithm>
#include <optional>

namespace {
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

// The command letter on a drained line: nothing when the board answered
// '*', else what its silence or its other answer means.
std::optional<CSectorResult::Kind> LetterRefused(CSerialPort& port, uint8_t letter, CSectorResult::Kind silence,
                                                 CSectorResult::Kind other)
{
    port.Drain();
    port.Send(&letter, 1);
    if (AwaitStepReply(port, kCommandReplyMs) == 0)
        return silence;
    if (port.m_rxBuffer[0] != Monitor::kAck)
        return other;
    return std::nullopt;
}

bool InRange(int64_t sector)
{
    return sector >= 0 && sector <= Card::kMaxSector;
}

CSectorResult::Kind ReadOnce(CSerialPort& port, int64_t sector, uint8_t* data)
{
    using Kind = CSectorResult::Kind;
    // Silence may be one reply the line swallowed. Any other answer is a
    // board without its card.
    if (const std::optional<Kind> refused = LetterRefused(port, Monitor::kCardRead, Kind::Unanswered, Kind::NoCard))
        return *refused;
    SendAddress(port, sector);
    const uint32_t got = AwaitFinalReply(port, kDataIdleMs, kReadReplyLength);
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

CSectorResult::Kind WriteOnce(CSerialPort& port, int64_t sector, const uint8_t* data)
{
    using Kind = CSectorResult::Kind;
    // A '*' the line swallowed: the board drops the half-done exchange after
    // its idle time, and a later attempt after a Resync finds it in step.
    if (const std::optional<Kind> refused =
            LetterRefused(port, Monitor::kCardWrite, Kind::NoReply, Kind::CommunicationError))
        return *refused;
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
    if (AwaitFinalReply(port, kDataIdleMs) == 0)
        return Kind::NoReply;
    return port.m_rxBuffer[0] == Monitor::kAck ? Kind::Ok : Kind::CommunicationError;
}

CSectorResult Result(CSectorResult::Kind kind)
{
    CSectorResult result;
    result.kind = kind;
    return result;
}
}  // namespace

CSectorResult ReadBoardSector(CSerialPort& port, int64_t sector, uint8_t* data)
{
    return Result(InRange(sector) ? ReadOnce(port, sector, data) : CSectorResult::Kind::OutOfRange);
}

CSectorResult WriteBoardSector(CSerialPort& port, int64_t sector, const uint8_t* data)
{
    return Result(InRange(sector) ? WriteOnce(port, sector, data) : CSectorResult::Kind::OutOfRange);
}
