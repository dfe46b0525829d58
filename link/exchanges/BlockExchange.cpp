// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/exchanges/BlockExchange.h"

#include "link/MonitorProtocol.h"
#include "link/SerialPort.h"
#include "link/exchanges/LateReply.h"

#include <algorithm>

namespace {

bool OnlyReply(const CSerialPort& port, uint8_t byte)
{
    return port.m_rxCount == 1 && port.m_rxBuffer[0] == byte;
}

bool FirstReply(const CSerialPort& port, uint8_t byte)
{
    return port.m_rxCount > 0 && port.m_rxBuffer[0] == byte;
}

void SendHeader(CSerialPort& port, const CBlockHeader& h)
{
    const uint8_t bytes[Monitor::kBlockHeaderLength] = {
        h.bank, static_cast<uint8_t>(h.address), static_cast<uint8_t>(h.address >> 8),
        static_cast<uint8_t>(h.length), static_cast<uint8_t>(h.length >> 8)};
    port.Send(bytes, sizeof bytes);
}

void Fail(CBlockResult& t, CBlockResult::Kind kind, CBlockResult::Problem problem)
{
    t.kind = kind;
    t.problems.push_back(problem);
}

}  // namespace

CBlockResult SendBlockTry(CSerialPort& port, uint8_t letter, const CBlockHeader& header, const uint8_t* data)
{
    using Kind = CBlockResult::Kind;
    using Problem = CBlockResult::Problem;
    CBlockResult t;
    t.length = header.length;
    const int n = header.length;
    port.Drain();                            // late bytes must not be read as this reply
    port.Send(&letter, 1);
    AwaitStepReply(port, Monitor::kReplyMs);
    // A '?' followed by the prompt was a late answer to an earlier byte.
    if (FirstReply(port, Monitor::kUnknown) && !UnknownAlone(port) && port.m_rxCount == 2 &&
        port.m_rxBuffer[1] == Monitor::kHeaderPrompt) {
        port.m_rxBuffer[0] = Monitor::kHeaderPrompt;
        port.m_rxCount = 1;
    }
    if (OnlyReply(port, Monitor::kUnknown)) {
        t.commandUnknown = true;             // the monitor lacks the command
        Fail(t, Kind::Failed, Problem::UnknownCommand);
        return t;
    }
    if (FirstReply(port, Monitor::kHeaderPrompt)) {
        SendHeader(port, header);
        AwaitStepReply(port, Monitor::kHeaderReplyMs);
    } else {
        Fail(t, Kind::Failed, Problem::NoPrompt);
    }

    if (OnlyReply(port, Monitor::kResyncFirst) && letter == Monitor::kSendFlash) {
        t.noFlash = true;
        Fail(t, Kind::Failed, Problem::NoFlash);
    } else if (FirstReply(port, Monitor::kAck)) {
        if (t.ok()) {
            const uint16_t sum = BlockSum(data, n);
            const uint8_t sumBytes[2] = {static_cast<uint8_t>(sum), static_cast<uint8_t>(sum >> 8)};
            // A line that stops taking bytes (a board that stopped reading)
            // is told as such, not as a missing reply.
            const uint32_t took = port.Send(data, n);
            if (took != static_cast<uint32_t>(n) || port.Send(sumBytes, 2) != 2) {
                t.taken = took;
                Fail(t, Kind::Failed, Problem::LineStopped);
            }
            else if (AwaitFinalReply(port, Monitor::kReplyMs) == 0)
                Fail(t, Kind::Failed, Problem::NoReply);
            else if (port.m_rxBuffer[0] != Monitor::kAck)
                Fail(t, Kind::BadData, Problem::NotAcknowledged);
        }
    } else if (t.ok()) {
        Fail(t, Kind::Failed, Problem::SyncError);
    }
    return t;
}

CBlockResult ReceiveBlockTry(CSerialPort& port, const CBlockHeader& header, uint8_t* into)
{
    using Kind = CBlockResult::Kind;
    using Problem = CBlockResult::Problem;
    CBlockResult t;
    t.length = header.length;
    const int n = header.length;
    port.Drain();
    port.Send(&Monitor::kReceiveBlock, 1);
    AwaitStepReply(port, Monitor::kReplyMs);
    if (!FirstReply(port, Monitor::kHeaderPrompt))
        Fail(t, Kind::Failed, Problem::NoPrompt);
    SendHeader(port, header);                // sent even without the prompt

    // One lead byte, the data, their sum (low byte first) and one trail byte.
    const int got = static_cast<int>(AwaitFinalReply(port, Monitor::kReplyMs, n + 4));
    const uint8_t* reply = port.m_rxBuffer;
    if (got < n + 4) {
        // A short reply outweighs a missing prompt: the user sees how much came.
        t.received = std::max(got - 4, 0);
        Fail(t, Kind::Failed, Problem::ShortReply);
    } else if (reply[n + 1] != (BlockSum(reply + 1, n) & 0xFF) || reply[n + 2] != (BlockSum(reply + 1, n) >> 8)) {
        Fail(t, Kind::BadData, Problem::ChecksumError);
    }
    if (t.ok())
        std::copy_n(reply + 1, n, into);
    return t;
}
