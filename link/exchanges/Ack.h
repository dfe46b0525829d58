// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The monitor's one-byte acknowledge after a command or a step.

#include <cstdint>
#include <string>

class CSerialPort;

struct CAckReply {
    bool replied = false;                    // a byte came in this exchange
    uint8_t byte = 0;                        // that byte

    bool Acknowledged() const;
    // Why it is no acknowledge, as the message box says it: "No reply from
    // ZX-Quendoro." or "Out of Sync: ..." with the byte received.
    std::string Reason() const;
};

// What a user reads when the line on COM `comPort` hung up: nothing will come
// over it until the board is connected and the port reopened.
std::string LineHungUpText(int comPort);
// What a user reads when the board on COM `comPort` answered not even the
// fillers of a resynchronisation: it went away with the line still open (a
// board switched off behind its adapter).
std::string BoardSilentText(int comPort);

// Waits for one reply byte (kReplyMs of silence ends the wait).
CAckReply WaitAck(CSerialPort& port);
