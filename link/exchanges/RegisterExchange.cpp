// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/exchanges/RegisterExchange.h"

#include "link/MonitorProtocol.h"
#include "link/SerialPort.h"

#include <algorithm>

CRegisterRead ReadRegisters(CSerialPort& port, uint32_t replyLength)
{
    CRegisterRead read;
    port.Drain();
    port.Send(&Monitor::kReadRegisters, 1);
    const uint32_t n = std::min<uint32_t>(replyLength, 7);
    if (port.WaitFor(n, Monitor::kReplyMs, true) < n) {
        read.result = RegisterRead::NoReply;
        return read;
    }
    const uint8_t* reply = port.m_rxBuffer;
    if (reply[n - 1] != Monitor::kAck) {
        read.result = RegisterRead::UnexpectedReply;
        return read;
    }
    std::copy_n(reply, n - 1, read.values);
    read.result = RegisterRead::Read;
    return read;
}

const char* RegisterReadMessage(RegisterRead result)
{
    switch (result) {
    case RegisterRead::Read: return "";
    case RegisterRead::NoReply: return "Richiesta registri: Nessuna risposta.";
    case RegisterRead::UnexpectedReply: return "Richiesta registri: Risposta inattesa";
    }
    return "Richiesta registri: Risposta inattesa";
}

RegisterWrite WriteRegisterBytes(CSerialPort& port, uint8_t letter, const uint8_t* values, int count)
{
    const uint8_t command[3] = {letter, values[0], count > 1 ? values[1] : uint8_t(0)};
    port.Send(command, 1 + std::clamp(count, 1, 2));
    if (port.WaitFor(1, Monitor::kReplyMs, true) == 0)
        return RegisterWrite::NoReply;
    switch (port.m_rxBuffer[0]) {
    case Monitor::kAck: return RegisterWrite::Written;
    case Monitor::kWriteProtected: return RegisterWrite::WriteProtected;
    case Monitor::kUnknown: return RegisterWrite::NotRecognized;
    default: return RegisterWrite::UnknownResponse;
    }
}

const char* RegisterWriteMessage(RegisterWrite result)
{
    switch (result) {
    case RegisterWrite::Written: return "";
    case RegisterWrite::WriteProtected: return "Register is Write Protected.";
    case RegisterWrite::NotRecognized: return "The command was Not Recognized.";
    case RegisterWrite::NoReply: return "Nessuna risposta.";
    case RegisterWrite::UnknownResponse: return "Unknown Response.";
    }
    return "Unknown Response.";
}
