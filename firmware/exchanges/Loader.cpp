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

FlashWait AwaitFlash(CSerialPort& port)
{
    return AwaitFinalReply(port, Monitor::kFlashReplyMs) == 1 ? FlashWait::Done : FlashWait::TimedOut;
}

}  // namespace

LoaderHandshake FpgaCommand(const CLoaderLine& loader, uint8_t letter)
{
    CSerialPort& port = loader.port;
    port.Drain();                            // anything pending is thrown away
    port.Send(&Loader::kHello, 1);
    // A late '*' is waited for and thrown away: the loader has given up
    // waiting for the introducer by then, and the next 'U' must not read it.
    if (AwaitStepReply(port, Monitor::kReplyMs) == 0)
        return LoaderHandshake::NoReply;
    if (port.m_rxBuffer[0] != Loader::kAck)
        return LoaderHandshake::WrongReply;
    // The introducer belongs to the loader's firmware: like the log-in
    // sequence it never shows in a trace.
    port.SendSecret(&loader.introducer, 1);
    port.Send(&letter, 1);
    return LoaderHandshake::Ready;
}

FpgaBlockResult SendLoaderBlock(const CLoaderLine& loader, const uint8_t* data, int n)
{
    const LoaderHandshake handshake = FpgaCommand(loader, Loader::kBlock);
    if (handshake == LoaderHandshake::NoReply)
        return FpgaBlockResult::NoReply;
    if (handshake != LoaderHandshake::Ready)
        return FpgaBlockResult::NoHandshake;
    CSerialPort& port = loader.port;
    const uint16_t sum = BlockSum(data, n);
    const uint8_t sumBytes[2] = {static_cast<uint8_t>(sum), static_cast<uint8_t>(sum >> 8)};
    // A line that stops taking bytes is a stall, not a loader that did not answer.
    if (port.Send(data, static_cast<uint32_t>(n)) != static_cast<uint32_t>(n) || port.Send(sumBytes, 2) != 2)
        return FpgaBlockResult::Stalled;
    if (AwaitFinalReply(port, Monitor::kReplyMs) == 0)
        return FpgaBlockResult::NoReply;
    return port.m_rxBuffer[0] == Loader::kAck ? FpgaBlockResult::Ok : FpgaBlockResult::BadAcknowledge;
}

FlashWait EraseSector(const CLoaderLine& loader, CClock& clock, uint8_t hardwareType, uint8_t sector)
{
    if (FpgaCommand(loader, Loader::kErase) != LoaderHandshake::Ready)
        return FlashWait::NoHandshake;
    loader.port.Send(&sector, 1);
    if (hardwareType == kMite)
        clock.SleepMs(kMiteErasePauseMs);
    return AwaitFlash(loader.port);
}

FlashWait ProgramPages(const CLoaderLine& loader, uint16_t page)
{
    if (FpgaCommand(loader, Loader::kProgram) != LoaderHandshake::Ready)
        return FlashWait::NoHandshake;
    SendPage(loader.port, page);
    return AwaitFlash(loader.port);
}

CFlashRead ReadPages(const CLoaderLine& loader, uint16_t page, uint8_t* out)
{
    CFlashRead read;
    if (FpgaCommand(loader, Loader::kRead) != LoaderHandshake::Ready)
        return read;
    read.handshake = true;
    SendPage(loader.port, page);
    read.received = static_cast<int>(loader.port.WaitFor(Loader::kBlockSize, Monitor::kCardReplyMs, true));
    std::copy_n(loader.port.m_rxBuffer, std::min(read.received, Loader::kBlockSize), out);
    return read;
}
