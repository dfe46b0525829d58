// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/exchanges/Loader.h"

#include "link/Session.h"
#include "link/MonitorProtocol.h"
#include "link/exchanges/Ack.h"
#include "link/commands/LinkCommands.h"

#include <algorithm>

namespace {

constexpr int kMiteErasePauseMs = 3000;      // type 3's flash answers late after an erase
constexpr uint8_t kMite = 3;

void SendPage(CSerialPort& port, uint16_t page)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(page >> 8), static_cast<uint8_t>(page)};
    port.Send(bytes, 2);
}

}  // namespace

bool LeaveMonitorForLoader(CSession& dlg)
{
    if (!dlg.m_link.loggedIn)
        return true;
    if (LogOut(dlg) == Outcome::Done)
        return true;
    // The log-out has said why it failed; a line that is gone needs no more words.
    if (!dlg.m_link.port.LineLost())
        dlg.Message("The monitor did not log out, and the FPGA loader answers only while it is logged out: "
                    "nothing was sent to the loader.");
    return false;
}

std::string LoaderProblem(const CSession& dlg, const std::string& text)
{
    return dlg.m_link.port.LineLost() ? LineHungUpText(dlg.m_comPort) : text;
}

bool FpgaCommand(CSession& dlg, uint8_t letter)
{
    CSerialPort& port = dlg.m_link.port;
    port.Drain();                            // anything pending is thrown away
    port.Send(&Loader::kHello, 1);
    if (port.WaitFor(1, Monitor::kReplyMs, true) == 0 || port.m_rxBuffer[0] != Loader::kAck)
        return false;
    // The introducer belongs to the loader's firmware: like the log-in
    // sequence it never shows in a trace.
    port.SendSecret(&dlg.m_settings.fpgaIntroducer, 1);
    port.Send(&letter, 1);
    return true;
}

FpgaBlockResult SendLoaderBlock(CSession& dlg, const uint8_t* data, int n)
{
    if (!FpgaCommand(dlg, Loader::kBlock))
        return FpgaBlockResult::NoHandshake;
    CSerialPort& port = dlg.m_link.port;
    const uint16_t sum = BlockSum(data, n);
    const uint8_t sumBytes[2] = {static_cast<uint8_t>(sum), static_cast<uint8_t>(sum >> 8)};
    port.Send(data, static_cast<uint32_t>(n));
    port.Send(sumBytes, 2);
    if (port.WaitFor(1, Monitor::kReplyMs, true) == 0)
        return FpgaBlockResult::NoReply;
    return port.m_rxBuffer[0] == Loader::kAck ? FpgaBlockResult::Ok : FpgaBlockResult::BadAcknowledge;
}

FlashWait EraseSector(CSession& dlg, uint8_t sector)
{
    if (!FpgaCommand(dlg, Loader::kErase))
        return FlashWait::NoHandshake;
    dlg.m_link.port.Send(&sector, 1);
    if (dlg.m_hardwareType == kMite)
        dlg.m_clock->SleepMs(kMiteErasePauseMs);
    return dlg.m_link.port.WaitFor(1, Monitor::kFlashReplyMs, true) == 1 ? FlashWait::Done : FlashWait::TimedOut;
}

FlashWait ProgramPages(CSession& dlg, uint16_t page)
{
    if (!FpgaCommand(dlg, Loader::kProgram))
        return FlashWait::NoHandshake;
    SendPage(dlg.m_link.port, page);
    return dlg.m_link.port.WaitFor(1, Monitor::kFlashReplyMs, true) == 1 ? FlashWait::Done : FlashWait::TimedOut;
}

CFlashRead ReadPages(CSession& dlg, uint16_t page, uint8_t* out)
{
    CFlashRead read;
    if (!FpgaCommand(dlg, Loader::kRead))
        return read;
    read.handshake = true;
    SendPage(dlg.m_link.port, page);
    read.received = static_cast<int>(dlg.m_link.port.WaitFor(Loader::kBlockSize, Monitor::kCardReplyMs, true));
    std::copy_n(dlg.m_link.port.m_rxBuffer, std::min(read.received, Loader::kBlockSize), out);
    return read;
}
