// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands of the line: log-in and log-out, the register panel and the
// block transfer area. Each handler ends with how it went; the helpers the
// other subsystems share say what happened in their own results.

#include "base/Outcome.h"
#include "link/commands/LinkTexts.h"

#include <cstdint>
#include <string>

class CLine;
class CSession;
struct CAckResult;

// How a resynchronisation ended: the monitor back at its command level, a
// board that answered but never settled, or one that answered nothing at all
// (its caller stops trying then: a silent board will not come back by itself).
enum class ResyncResult { InStep, Unsettled, Silent };

// ---- Log-in and handshake (link/commands/LogIn.cpp) ----
// The message box for an acknowledge that did not come: the byte that came
// instead, or "No reply" with what the user can check.
void ShowAckProblem(CSession& session, const CAckResult& reply);
// The program now knows the monitor to be logged in (or out): the button
// says so at once.
void MarkLoggedIn(CSession& session, bool in);
Outcome LogInOut(CSession& session);             // button 1004
// The log-out byte and its '*', whatever the log-in state says.
// `unknownState`: the program does not know that the monitor is logged in
// (a new run after a crash); a monitor that turns out not to be logged in
// ends it Done as well.
Outcome LogOut(CSession& session, bool unknownState = false);
ResyncResult Resync(CSession& session);
bool EnsureLoggedIn(CSession& session);
// The session's line for a command's attempts: its port and clock, with
// Resync() as the way back into step.
CLine BoardLine(CSession& session);
// `message`, and on a line of its own why the board went out of reach
// during the attempts on `line` ("The line on COM1 hung up: ..."), if it did:
// a board that went away mid-command is not told as a garbled reply.
std::string WithGoneCause(const CSession& session, const std::string& message, const CLine& line);

// ---- Registers (link/commands/Registers.cpp) ----
// Done when the six registers came and the panel shows them; Failed when
// they did not, and the user has been told.
Outcome RequestRegisters(CSession& session);
void RefreshRegisterPanel(CSession& session);
void UpdateMemoryMapText(CSession& session);
// Done when the monitor acknowledged the write.
Outcome WriteRegister(CSession& session, uint8_t letter, const uint8_t* values, int count);
Outcome OnUpdate7FFD(CSession& session);
Outcome OnUpdate1FFD(CSession& session);
Outcome OnUpdate24DF(CSession& session);
Outcome OnUpdate34DF(CSession& session);
Outcome OnUpdate54DF(CSession& session);
// Up-down controls: the control's proposed change of position (negative for
// the upper arrow). These and the field notifications below only change
// what the panel shows; they are not commands and end with no outcome.
void OnRamBankSpin(CSession& session, int proposedDelta);        // 1021
void OnRomBankSpin(CSession& session, int proposedDelta);        // 1026
void OnClockSpin(CSession& session, int proposedDelta);          // 1028
void OnFastPageBankSpin(CSession& session, int proposedDelta);   // 1114
void OnDdrMsbSpin(CSession& session, int proposedDelta);         // 1118

// ---- Block transfer (link/commands/BlockTransfer.cpp) ----
// How a block command ended: as its last try on the wire ended (Done,
// Failed, BadData: link/exchanges/BlockExchange.h), or before the first
// byte, with DoesNotFit or NotLoggedIn.
enum class BlockRun {
    Done,
    Failed,                                  // no reply, out of step, refused, too short: it did not get across
    BadData,                                 // it went across but arrived wrong: a bad sum, no '*' after the data
    DoesNotFit,                              // outside the transfer buffer, or longer than one reply holds
    NotLoggedIn,                             // no log-in to run it in
};
// One block between the transfer buffer and the board, with a log-in first
// if needed and up to three tries. `status` is the status text the tries
// add to (`replace`: a send starts it afresh); the user has been told of
// any result but Done, once.
BlockRun SendBlock(CSession& session, std::string& status, bool replace, uint8_t letter);
BlockRun ReceiveBlock(CSession& session, std::string& status);
void ReadTransferFields(CSession& session);
void ShowTransferFields(CSession& session);
Outcome OnTxBlock(CSession& session);
Outcome OnRxBlock(CSession& session);
Outcome OnJump(CSession& session);
enum class Preset { RomSpace, First16K, Area0x8000, Area48K, Screen, Upper16K, Addr30000, Addr40000 };
Outcome OnPreset(CSession& session, Preset preset);
Outcome OnKeepAddress(CSession& session);        // check box 1034 clicked
void OnChangeZxAddress(CSession& session);       // edit 1019 text changed
void OnChangeBufferAddress(CSession& session);   // edit 1033 text changed
void OnChangeLengthOrJump(CSession& session);    // edits 1020 and 1037
// Refuses, with its message, a length or range that the TX and RX buttons
// must not send; Done when the transfer may go ahead.
Outcome CheckBlockRange(CSession& session);
