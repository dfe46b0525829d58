// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The line to the board and what the program knows of the monitor on it.

#include "link/SerialPort.h"
#include "link/dialogs/ComPortDlg.h"

#include <cstdint>

// The six registers as last read or written, and the panel values derived from them.
struct RegisterState {
    uint8_t reg24DF = 0;
    uint8_t reg7FFD = 0;
    uint8_t reg34DF = 0;
    uint8_t reg1FFD = 0;
    uint8_t reg54DF = 0;
    uint8_t reg64DF = 0;
    uint8_t ramBank = 0;                     // 0..7
    uint8_t romBank = 0;                     // 0..31
    uint8_t clockIndex = 0;                  // 0..7
    uint8_t fastPageBank = 0;                // 0..31
    uint8_t ddrMsb = 0;                      // 0..63
};

struct CLinkState {
    CSerialPort port;
    bool loggedIn = false;
    // `loggedIn` comes from an exchange of this run (a log-in, a log-out, a
    // command that makes the monitor leave); false at start and after a lost
    // line, when an earlier run or a restarted board may have left either state.
    bool stateKnown = false;
    bool skipRegisterRequest = false;        // the next log-in leaves the registers as they are
    uint8_t logoutMode = 0;                  // sent with the next log-out, then cleared
    int resyncDepth = 0;                     // Resync and LogInOut may call each other
    // A failed exchange was not followed by a resynchronisation that found the
    // monitor at its command level: it may still be inside a command, and a
    // log-out byte would be taken as part of it.
    bool mayBeMidCommand = false;
    RegisterState regs;
    CComPortDlg comPortDlg;
};
