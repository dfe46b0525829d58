// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One try of a memory block on the wire: 'R' / 'E' / 'F' send a block to the
// board, 'T' receives one. The tries, the pause and the resynchronising
// between them, the status text and the message belong to the caller
// (SendBlock / ReceiveBlock in link/commands).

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

// How a block transfer ended. A try on the wire ends Done, Failed or BadData;
// the command that runs the tries may end before the first byte with
// DoesNotFit or NotLoggedIn.
enum class BlockResult {
    Done,
    Failed,                                  // no reply, out of step, refused, too short: it did not get across
    BadData,                                 // it went across but arrived wrong: a checksum error, no '*' after the data
    DoesNotFit,                              // outside the transfer buffer, or longer than one reply holds
    NotLoggedIn,                             // no log-in to run it in
};

struct CBlockTry {
    BlockResult result = BlockResult::Done;
    std::string failure;                     // the message box's text after the last try
    std::string statusLines;                 // what the status text gains ("\r\nSync Error.")
    bool commandUnknown = false;             // '?' to the letter: no try will do better
    bool noFlash = false;                    // '#' to an 'F' header: no flash ROM fitted

    bool Done() const { return result == BlockResult::Done; }
};

// Sends `letter`, the header after the 'p' prompt and, once the header is
// acknowledged, `header.length` bytes from `data` with their sum.
CBlockTry SendBlockTry(CSerialPort& port, uint8_t letter, const CBlockHeader& header, const uint8_t* data);

// Sends 'T' and the header, and checks the reply: lead byte, data, sum, trail
// byte. When done, the `header.length` bytes of data are copied to `into`;
// otherwise `into` is left as it was.
CBlockTry ReceiveBlockTry(CSerialPort& port, const CBlockHeader& header, uint8_t* into);
