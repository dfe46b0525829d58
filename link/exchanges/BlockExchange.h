// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One try of a memory block on the wire: 'R' / 'E' / 'F' send a block to the
// board, 'T' receives one. The tries, the pause and the resynchronising
// between them, the status text and the message belong to the caller
// (SendBlock / ReceiveBlock and the words in link/commands).

#include <cstdint>
#include <vector>

class CSerialPort;

// Bank byte, address and length as the five-byte header carries them. The
// header holds only the low 16 bits of the length: a 65,536-byte block goes
// out with 0 there, and all 65,536 bytes follow.
struct CBlockHeader {
    uint8_t bank = 0;
    uint16_t address = 0;
    int32_t length = 0;
};

// How one try on the wire ended, and what it found on the way.
struct CBlockResult {
    enum class Kind {
        Ok,
        Failed,                              // no reply, out of step, refused, too short: it did not get across
        BadData,                             // it went across but arrived wrong: a bad sum, no '*' after the data
    };
    // What went wrong, in the order the try found it: a try may find two
    // (no prompt, then a short reply). The last one decides the message.
    enum class Problem {
        UnknownCommand,                      // '?' to the letter
        NoPrompt,                            // no 'p' prompt to the letter
        NoFlash,                             // '#' to an 'F' header
        LineStopped,                         // the line took `taken` of the block's bytes
        NoReply,                             // nothing after the data
        NotAcknowledged,                     // a byte other than '*' after the data
        SyncError,                           // no '*' to the header
        ShortReply,                          // `received` data bytes of the block came
        ChecksumError,
    };
    Kind kind = Kind::Ok;
    std::vector<Problem> problems;
    int length = 0;                          // the block's bytes
    uint32_t taken = 0;                      // LineStopped: bytes the line took
    int received = 0;                        // ShortReply: data bytes that came
    bool commandUnknown = false;             // '?' to the letter: no try will do better
    bool noFlash = false;                    // '#' to an 'F' header: no flash ROM fitted

    bool ok() const { return kind == Kind::Ok; }
};

// Sends `letter`, the header after the 'p' prompt and, once the header is
// acknowledged, `header.length` bytes from `data` with their sum.
CBlockResult SendBlockTry(CSerialPort& port, uint8_t letter, const CBlockHeader& header, const uint8_t* data);

// Sends 'T' and the header, and checks the reply: lead byte, data, sum, trail
// byte. When done, the `header.length` bytes of data are copied to `into`;
// otherwise `into` is left as it was.
CBlockResult ReceiveBlockTry(CSerialPort& port, const CBlockHeader& header, uint8_t* into);
