// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/exchanges/Loader.h"

#include "base/Clock.h"
#include "link/MonitorProtocol.h"
#include "link/SerialPort.h"
#include "link/exchanges/LateReply.h"

#include <algorithm>

namespace {

constexpr int kMiteErasePauseMs = 3000;      // type 3's flash answers late after an erase
constexpr uint8_t kMite = 3;

void SendPage(CSerialPort& port, uint16_t page)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(page >> 8), static_cast<uint8_t>(page)};
    port.Send(bytes, 2);
}

CFlashWaitResult FlashWaitOf(CFlashWaitResult::Kind kind)
{
    CFlashWaitResult result;
    result.kind = kind;
    return result;
}

CFlashWaitResult AwaitFlash(CSerialPort& port)
{
    using Kind = CFlashWaitResult::Kind;
    return FlashWaitOf(AwaitFinalReply(port, Monitor::kFlashReplyMs) == 1 ? Kind::Ok : Kind::TimedOut);
}

CHandshakeResult::Kind Handshake(const CLoaderLine& loader, uint8_t letter)
{
    using Kind = CHandshakeResult::Kind;
    CSerialPort& port = loader.port;
    port.Drain();                            // anything pending is thrown away
    port.Send(&Loader::kHello, 1);
    // A late '*' is waited for and thrown away: the loader has given up
    // waiting for the introducer by then, and the next 'U' must not read it.
    if (AwaitStepReply(port, Monitor::kReplyMs) == 0)
        return Kind::NoReply;
    if (port.m_rxBuffer[0] != Loader::kAck)
        return Kind::WrongReply;
    // The introducer belongs to the loader's firmware: like the log-in
    // sequence it never shows in a trace.
    port.SendSecret(&loader.introducer, 1);
    port.Send(&letter, 1);
    return Kind::Ok;
}

CFpgaBlockResult::Kind BlockAnswer(const CLoaderLine& loader, const uint8_t* data, int n)
{
    using Kind = CFpgaBlockResult::Kind;
    const CHandshakeResult handshake = FpgaCommand(loader, Loader::kBlock);
    if (handshake.kind == CHandshakeResult::Kind::NoReply)
        return Kind::NoReply;
    if (!handshake.ok())
        return Kind::NoHandshake;
    CSerialPort& port = loader.port;
    const uint16_t sum = BlockSum(data, n);
    const uint8_t sumBytes[2] = {static_cast<uint8_t>(sum), static_cast<uint8_t>(sum >> 8)};
    // A line that stops taking bytes is a stall, not a loader that did not answer.
    if (port.Send(data, static_cast<uint32_t>(n)) != static_cast<uint32_t>(n) || port.Send(sumBytes, 2) != 2)
        return Kind::Stalled;
    if (AwaitFinalReply(port, Monitor::kReplyMs) == 0)
        return Kind::NoReply;
    return port.m_rxBuffer[0] == Loader::kAck ? Kind::Ok : Kind::BadAcknowledge;
}

}  // namespace

CHandshakeResult FpgaCommand(const CLoaderLine& loader, uint8_t letter)
{
    CHandshakeResult result;
    result.kind = Handshake(loader, letter);
    return result;
}

CFpgaBlockResult SendLoaderBlock(const CLoaderLine& loader, const uint8_t* data, int n)
{
    CFpgaBlockResult result;
    result.kind = BlockAnswer(loader, data, n);
    return result;
}

CFlashWaitResult EraseSector(const CLoaderLine& loader, CClock& clock, uint8_t hardwareType, uint8_t sector)
{
    if (!FpgaCommand(loader, Loader::kErase).ok())
        return FlashWaitOf(CFlashWaitResult::Kind::NoHandshake);
    loader.port.Send(&sector, 1);
    if (hardwareType == kMite)
        clock.SleepMs(kMiteErasePauseMs);
    return AwaitFlash(loader.port);
}

CFlashWaitResult ProgramPages(const CLoaderLine& loader, uint16_t page)
{
    if (!FpgaCommand(loader, Loader::kProgram).ok())
        return FlashWaitOf(CFlashWaitResult::Kind::NoHandshake);
    SendPage(loader.port, page);
    return AwaitFlash(loader.port);
}

CFlashReadResult ReadPages(const CLoaderLine& loader, uint16_t page, uint8_t* out)
{
    using Kind = CFlashReadResult::Kind;
    CFlashReadResult read;
    if (!FpgaCommand(loader, Loader::kRead).ok())
        return read;
    SendPage(loader.port, page);
    read.received = static_cast<int>(loader.port.WaitFor(Loader::kBlockSize, Monitor::kCardReplyMs, true));
    read.kind = read.received >= Loader::kBlockSize ? Kind::Ok : Kind::ShortReply;
    std::copy_n(loader.port.m_rxBuffer, std::min(read.received, Loader::kBlockSize), out);
    return read;
}
