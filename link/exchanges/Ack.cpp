// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/exchanges/Ack.h"

#include "base/TextUtil.h"
#include "link/MonitorProtocol.h"
#include "link/SerialPort.h"

bool CAckReply::Acknowledged() const
{
    return replied && byte == Monitor::kAck;
}

std::string CAckReply::Reason() const
{
    if (!replied)
        return "No reply from  ZX-Quendoro.";
    // The byte is shown as a character only when it is a printable one: no
    // reply byte reaches a terminal raw.
    std::string text = Format("Out of Sync: $%x  [%c]  was received.", byte, ShownChar(byte));
    if (byte == Monitor::kUnknown)
        text += "\r\n(Unrecognized Command)";
    return text;
}

std::string LineHungUpText(int comPort)
{
    return Format("The line on COM%d hung up: connect the board, then choose Options > \"Reconnect\".", comPort);
}

std::string BoardSilentText(int comPort)
{
    return Format("The board on COM%d stopped answering: check that it is on and connected, then try again.",
                  comPort);
}

CAckReply WaitAck(CSerialPort& port)
{
    CAckReply reply;
    reply.replied = port.WaitFor(1, Monitor::kReplyMs, true) > 0;
    if (reply.replied)
        reply.byte = port.m_rxBuffer[0];
    return reply;
}
