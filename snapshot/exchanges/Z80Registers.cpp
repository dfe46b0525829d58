// SPDX-License-Identifier: GPL-3.0-or-later
#include "snapshot/exchanges/Z80Registers.h"

#include "link/Bytes.h"
#include "link/SerialPort.h"

#include <algorithm>

namespace {
constexpr int kSumAt = SnapRegisterBlock::kSize;
constexpr int kTrailAt = kSumAt + 2;
constexpr int kReplyBytes = kTrailAt + 1;
}  // namespace

CZ80Registers ReadZ80Registers(CSerialPort& port)
{
    CZ80Registers regs;
    port.Drain();                            // bytes left from an earlier exchange are no reply
    port.Send(&Monitor::kGetZ80Registers, 1);
    const uint32_t got = port.WaitFor(kReplyBytes, Monitor::kReplyMs, true);
    const uint8_t* reply = port.m_rxBuffer;
    if (got == 1 && reply[0] == Monitor::kUnknown)
        regs.result = Z80Read::NotRecognized;
    else if (got < kReplyBytes)
        regs.result = Z80Read::NoReply;
    else if (reply[kTrailAt] != Monitor::kAck)
        regs.result = Z80Read::CommunicationError;
    else if (ReadLe16(reply + kSumAt) != WordSum(reply, SnapRegisterBlock::kSize))
        regs.result = Z80Read::ChecksumError;
    else
        regs.result = Z80Read::Ok;
    if (regs.result == Z80Read::Ok)
        std::copy_n(reply, SnapRegisterBlock::kSize, regs.block);
    return regs;
}

const char* Z80ReadMessage(Z80Read result)
{
    switch (result) {
    case Z80Read::Ok: return "";
    case Z80Read::NotRecognized: return "Command was Not Recognized.";
    case Z80Read::NoReply: return "No reply.";
    case Z80Read::CommunicationError: return "Communication Error.";
    case Z80Read::ChecksumError: return "CheckSum Error.";
    }
    return "Communication Error.";
}

Z80Write WriteZ80Registers(CSerialPort& port, const uint8_t* block)
{
    uint8_t message[1 + SnapRegisterBlock::kZ80Bytes + 2];
    message[0] = Monitor::kPutZ80Registers;
    std::copy_n(block, SnapRegisterBlock::kZ80Bytes, message + 1);
    WriteLe16(message + 1 + SnapRegisterBlock::kZ80Bytes, WordSum(block, SnapRegisterBlock::kZ80Bytes));
    port.Drain();                            // late bytes must not be read as this reply
    port.Send(message, sizeof message);
    if (port.WaitFor(1, Monitor::kReplyMs, true) == 0)
        return Z80Write::NoReply;
    const uint8_t reply = port.m_rxBuffer[0];
    if (reply == Monitor::kUnknown)
        return Z80Write::NotRecognized;
    return reply == Monitor::kAck ? Z80Write::Accepted : Z80Write::Refused;
}

CAckReply SendInterruptData(CSerialPort& port, const uint8_t* block)
{
    uint8_t message[1 + SnapRegisterBlock::kInterruptBytes];
    message[0] = Monitor::kPutInterruptData;
    std::copy_n(block + SnapRegisterBlock::kZ80Bytes, SnapRegisterBlock::kInterruptBytes, message + 1);
    port.Send(message, sizeof message);
    return WaitAck(port);
}
