// SPDX-License-Identifier: GPL-3.0-or-later
#include "snapshot/exchanges/Z80Registers.h"

#include "link/Bytes.h"
#include "link/SerialPort.h"

#include <algorithm>

namespace {
// Moves a snapshot's register block over the serial port. Reading and writing first drop stale
// input, then send a command, wait and sort the answer into a result kind; the interrupt bytes go
// out without a sum and leave the answer to WaitAck.
constexpr int kSumAt = SnapRegisterBlock::kSize;
constexpr int kTrailAt = kSumAt + 2;
// With an 18-byte block the sum sits at 18 and 19 and the closing byte at 20, so a full reply is
// 21 bytes.
constexpr int kReplyBytes = kTrailAt + 1;
}  // namespace

CZ80ReadResult ReadZ80Registers(CSerialPort& port)
{
    using Kind = CZ80ReadResult::Kind;
    CZ80ReadResult regs;
    port.Drain();                            // bytes left from an earlier exchange are no reply
    port.Send(&Monitor::kGetZ80Registers, 1);
    const uint32_t got = port.WaitFor(kReplyBytes, Monitor::kReplyMs, true);
    const uint8_t* reply = port.m_rxBuffer;
    // Tested before the length, since a lone '?' would otherwise count as NoReply.
    if (got == 1 && reply[0] == Monitor::kUnknown)
        regs.kind = Kind::NotRecognized;
    else if (got < kReplyBytes)
        regs.kind = Kind::NoReply;
    else if (reply[kTrailAt] != Monitor::kAck)
        regs.kind = Kind::CommunicationError;
    else if (ReadLe16(reply + kSumAt) != WordSum(reply, SnapRegisterBlock::kSize))
        regs.kind = Kind::ChecksumError;
    else
        regs.kind = Kind::Ok;
    // After any failure the caller's block stays all zero.
    if (regs.ok())
        std::copy_n(reply, SnapRegisterBlock::kSize, regs.block);
    return regs;
}

CZ80WriteResult WriteZ80Registers(CSerialPort& port, const uint8_t* block)
{
    using Kind = CZ80WriteResult::Kind;
    CZ80WriteResult result;
    uint8_t message[1 + SnapRegisterBlock::kZ80Bytes + 2];
    message[0] = Monitor::kPutZ80Registers;
    std::copy_n(block, SnapRegisterBlock::kZ80Bytes, message + 1);
    // The sum covers the 12 register bytes but not the command byte before them.
    WriteLe16(message + 1 + SnapRegisterBlock::kZ80Bytes, WordSum(block, SnapRegisterBlock::kZ80Bytes));
    port.Drain();                            // late bytes must not be read as this reply
    port.Send(message, sizeof message);
    // The result starts as NoReply, so silence needs no assignment.
    if (port.WaitFor(1, Monitor::kReplyMs, true) == 0)
        return result;
    const uint8_t reply = port.m_rxBuffer[0];
    if (reply == Monitor::kUnknown)
        result.kind = Kind::NotRecognized;
    else
        result.kind = reply == Monitor::kAck ? Kind::Ok : Kind::Refused;
    return result;
}

CAckResult SendInterruptData(CSerialPort& port, const uint8_t* block)
{
    uint8_t message[1 + SnapRegisterBlock::kInterruptBytes];
    message[0] = Monitor::kPutInterruptData;
    // `block` is the start of the whole block, not of its interrupt part.
    std::copy_n(block + SnapRegisterBlock::kZ80Bytes, SnapRegisterBlock::kInterruptBytes, message + 1);
    port.Send(message, sizeof message);
    return WaitAck(port);
}
