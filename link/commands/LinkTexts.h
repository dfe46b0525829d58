// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the user reads of the line's exchanges: one function per result, so
// that the exchanges hold no words and every command tells a result alike.

#include <string>

struct CAckResult;
struct CBlockResult;
struct CRegisterReadResult;
struct CRegisterWriteResult;

// Why it is no acknowledge, as the message box says it: "No reply from
// ZX-Quendoro." or "Out of Sync: ..." with the byte received.
std::string AckProblemText(const CAckResult& result);

// What a user reads when the line on COM `comPort` hung up: nothing will come
// over it until the board is connected and the port reopened.
std::string LineHungUpText(int comPort);
// What a user reads when the board on COM `comPort` answered not even the
// fillers of a resynchronisation: it went away with the line still open (a
// board switched off behind its adapter).
std::string BoardSilentText(int comPort);

// The message box's text for a read that did not bring the registers.
std::string RegisterReadProblemText(const CRegisterReadResult& result);
// The message box's text for a write that was not done.
std::string RegisterWriteProblemText(const CRegisterWriteResult& result);

// A block try's message box text (its last problem), empty when it found none.
std::string BlockProblemText(const CBlockResult& result);
// What a block try adds to the status text: a line for each problem it found
// ("\r\nSync Error."), empty when it found none.
std::string BlockStatusText(const CBlockResult& result);
