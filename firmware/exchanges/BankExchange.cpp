// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/exchanges/BankExchange.h"

#include "firmware/exchanges/MonitorReply.h"
#include "link/Bytes.h"
#include "link/MonitorProtocol.h"
#include "link/SerialPort.h"
#include "link/exchanges/LateReply.h"

#include <algorithm>

namespace {

constexpr uint8_t kPlexo = 0;                // the only type that prompts before the request byte

}  // namespace

CBankResult RequestBank(CSerialPort& port, uint8_t hardwareType, uint8_t letter, uint8_t request,
                        uint8_t* out, const std::function<void()>& receiving)
{
    using Kind = CBankResult::Kind;
    port.Drain();                            // late bytes must not be read as this reply
    port.Send(&letter, 1);
    if (hardwareType == kPlexo) {
        AwaitStepReply(port, Monitor::kReplyMs);
        if (!OnlyReply(port, Monitor::kHeaderPrompt))
            return {Kind::NotRecognized, 0};
    }
    port.Send(&request, 1);
    // The board's data follows its '*' without another byte from here.
    if (AwaitFinalReply(port, Monitor::kReplyMs) == 0) {
        ThrowAwayLate(port);                 // a '*' later still and the data behind it
        return {Kind::NoAcknowledge, 0};
    }
    if (OnlyReply(port, Monitor::kUnknown))
        return {Kind::NotRecognized, 0};
    if (port.m_rxBuffer[0] != Monitor::kAck)
        return {Kind::NoAcknowledge, 0};

    receiving();
    const int got = static_cast<int>(port.WaitFor(kBankReplyBytes, Monitor::kReplyMs, true));
    if (got != kBankReplyBytes)
        return {Kind::ShortReply, got};
    const uint8_t* reply = port.m_rxBuffer;
    if (BlockSum(reply, kBankBytes) != ReadLe16(reply + kBankBytes))
        return {Kind::ChecksumError, got};
    std::copy_n(reply, kBankBytes, out);
    return {Kind::Ok, got};
}
