// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One try of a memory block on the wire: 'R' / 'E' / 'F' send a block to the
// board, 'T' receives one. The tries, the pause and the resynchronising
// between them, the status text and the message belong to the caller
// (CCompanionDlg::SendBlock / ReceiveBlock).

#include <cstdint>
#include <string>

class CSerialPort;

// Bank byte, address and length as the five-byte header carries them. The
// header holds only the low 16 bits of the length: a 65,536-byte block goes
// out with 0 there, and all 65,536 bytes follow.
struct CBlockHeader {
    uint8_t bank = 0;
    uint16_t address = 0;
    int32_t length = 0;
};

struct CBlockTry {
    // 0 done; 1 or 2 failed, as SendBlock and ReceiveBlock count their results.
    int result = 0;
    std::string failure;                     // the message box's text after the last try
    std::string statusLines;                 // what the status text gains ("\r\nSync Error.")
    bool commandUnknown = false;             // '?' to the letter: no try will do better
    bool noFlash = false;                    // '#' to an 'F' header: no flash ROM fitted

    bool Done() const { return result == 0; }
};

// Sends `letter`, the header after the 'p' prompt and, once the header is
// acknowledged, `header.length` bytes from `data` with their sum.
CBlockTry SendBlockTry(CSerialPort& port, uint8_t letter, const CBlockHeader& header, const uint8_t* data);

// Sends 'T' and the header, and checks the reply: lead byte, data, sum, trail
// byte. When done, the data stand in port.m_rxBuffer from offset 1.
CBlockTry ReceiveBlockTry(CSerialPort& port, const CBlockHeader& header);
