// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/exchanges/BankExchange.h"

#include "link/Session.h"
#include "app/TextUtil.h"
#include "link/Bytes.h"
#include "link/MonitorProtocol.h"
#include "link/commands/LinkCommands.h"

#include <algorithm>

namespace {

constexpr int kTries = 3;
constexpr int kRetryPauseMs = 500;
constexpr uint8_t kPlexo = 0;                // the only type that prompts before the request byte

bool OnlyReply(const CSerialPort& port, uint8_t byte)
{
    return port.m_rxCount == 1 && port.m_rxBuffer[0] == byte;
}

}  // namespace

const char* CBankResult::message() const
{
    switch (kind) {
    case Kind::Ok: return "";
    case Kind::NotRecognized: return "Command was Not Recognized.";
    case Kind::NoAcknowledge: return "Communication error";
    case Kind::ShortReply: return "Communication Error.";
    case Kind::ChecksumError: return "CheckSum Error.";
    }
    return "";
}

CBankResult BankAttempt(CSession& dlg, uint8_t letter, uint8_t request, int shownBank,
                        uint8_t* out, const StatusSink& status)
{
    using Kind = CBankResult::Kind;
    CSerialPort& port = dlg.m_link.port;
    port.Drain();                            // late bytes must not be read as this reply
    port.Send(&letter, 1);
    if (dlg.m_hardwareType == kPlexo) {
        port.WaitFor(1, Monitor::kReplyMs, true);
        if (!OnlyReply(port, Monitor::kHeaderPrompt))
            return {Kind::NotRecognized, 0};
    }
    port.Send(&request, 1);
    if (port.WaitFor(1, Monitor::kReplyMs, true) == 0)
        return {Kind::NoAcknowledge, 0};
    if (OnlyReply(port, Monitor::kUnknown))
        return {Kind::NotRecognized, 0};
    if (port.m_rxBuffer[0] != Monitor::kAck)
        return {Kind::NoAcknowledge, 0};

    std::string line = Format("Receiving Bank %x... ", shownBank);
    status(line);
    const int got = static_cast<int>(port.WaitFor(kBankReplyBytes, Monitor::kReplyMs, true));
    if (got != kBankReplyBytes) {
        status(line + Format("\r\nReceived just %d bytes.", got));
        return {Kind::ShortReply, got};
    }
    const uint8_t* reply = port.m_rxBuffer;
    if (BlockSum(reply, kBankBytes) != ReadLe16(reply + kBankBytes)) {
        status(line + "\r\nCheckSum Error.");
        return {Kind::ChecksumError, got};
    }
    status(line + " --> OK");
    std::copy_n(reply, kBankBytes, out);
    return {Kind::Ok, got};
}

CBankResult FetchBank(CSession& dlg, uint8_t letter, uint8_t request, int shownBank,
                      uint8_t* out, const StatusSink& status)
{
    CBankResult result;
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        result = BankAttempt(dlg, letter, request, shownBank, out, status);
        if (!result.retriable())
            return result;
        dlg.m_clock->SleepMs(kRetryPauseMs);
        if (Resync(dlg) == ResyncResult::Silent)
            break;                           // a board that answers nothing gets no more tries
    }
    return result;
}
