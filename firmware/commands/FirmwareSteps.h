// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Steps that more than one firmware command takes: the loader reached from a
// session, the block it is sent, the bank request with its retries, the ROM
// file dialog. Each says how it ended; what it tells the user, it tells once.

#include "base/Outcome.h"
#include "firmware/exchanges/BankExchange.h"
#include "firmware/exchanges/Loader.h"

#include <cstdint>
#include <string>

class CSession;

// ---- The FPGA loader (firmware/commands/LoaderSteps.cpp) ----

// The loader on the session's line, with the introducer of Tarvic.ini.
CLoaderLine LoaderOf(CSession& session);

// The loader answers only while the monitor is logged out: a monitor this run
// holds logged in is logged out first. Done when the loader may be reached;
// Failed when the monitor would not go (the user has been told).
Outcome LeaveMonitorForLoader(CSession& session);

// `text`, or the hung-up line's own text when the line is gone: a command
// that failed because the board vanished says so.
std::string LoaderProblem(const CSession& session, const std::string& text);

// What a failed 'g' is called in its message ("No Reply from Fpga", ...).
const char* LoaderBlockProblem(const CFpgaBlockResult& result);

// Done when Transfer().length bytes from Transfer().bufferOffset lie inside
// the transfer buffer; else Refused, with its message.
Outcome TransferBlockInBuffer(CSession& session);

// 'g' of that block. Done when the loader took it; Refused when it lies
// outside the buffer, Failed when the loader did not take it, each with its
// message.
Outcome FpgaSendBlock(CSession& session);

// "Load Memory Block" for a loader command, the block then padded to 16,384
// bytes with its message; Done only when a file was read.
Outcome LoadForLoader(CSession& session);

// ---- Banks (firmware/commands/BankDumps.cpp) ----

// Up to three requests of one bank, showing in the status text how each went
// ("Receiving Bank 5...  --> OK", `shownBank` in hexadecimal); after each that
// failed in a way another may mend (the third included) a 500 ms pause and
// the monitor brought back to its command level. Shows no message.
CBankResult FetchBank(CSession& session, uint8_t letter, uint8_t request, int shownBank, uint8_t* out);
// A short reply or a bad sum is worth another request; a refusal is not.
inline bool BankRetriable(const CBankResult& result)
{
    return result.kind == CBankResult::Kind::ShortReply || result.kind == CBankResult::Kind::ChecksumError;
}
// The message of a failed bank request.
const char* BankProblem(const CBankResult& result);

// ---- ROM files (firmware/commands/RomUpload.cpp) ----

struct CRomFileRead {
    // Done: `length` bytes were read; Cancelled: no file was chosen; Failed:
    // the file could not be read ("Unable to open file." shown).
    Outcome outcome = Outcome::Done;
    int length = 0;
};
// The shared open dialog of the ROM commands: reads the chosen file into the
// transfer buffer at Transfer().bufferOffset, at most the room left there.
CRomFileRead OpenRomFile(CSession& session);
