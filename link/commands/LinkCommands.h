// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands of the line: log-in and log-out, the register panel and the
// block transfer area. Each handler ends with how it went; the helpers the
// other subsystems share say what happened in their own results.

#include "app/Outcome.h"
#include "link/exchanges/BlockExchange.h"

#include <cstdint>
#include <string>

class CSession;
struct CAckReply;

// How a resynchronisation ended: the monitor back at its command level, a
// board that answered but never settled, or one that answered nothing at all
// (its caller stops trying then: a silent board will not come back by itself).
enum class ResyncResult { InStep, Unsettled, Silent };

// ---- Log-in and handshake (link/commands/LogIn.cpp) ----
// The message box for an acknowledge that did not come: the byte that came
// instead, or "No reply" with what the user can check.
void ShowAckProblem(CSession& dlg, const CAckReply& reply);
// The program now knows the monitor to be logged in (or out): the button
// says so at once.
void MarkLoggedIn(CSession& dlg, bool in);
Outcome LogInOut(CSession& dlg);             // button 1004
// The log-out byte and its '*', whatever the log-in state says.
// `unknownState`: the program does not know that the monitor is logged in
// (a new run after a crash); a monitor that turns out not to be logged in
// ends it Done as well.
Outcome LogOut(CSession& dlg, bool unknownState = false);
ResyncResult Resync(CSession& dlg);
bool EnsureLoggedIn(CSession& dlg);

// ---- Registers (link/commands/Registers.cpp) ----
// Done when the six registers came and the panel shows them; Failed when
// they did not, and the user has been told.
Outcome RequestRegisters(CSession& dlg);
void RefreshRegisterPanel(CSession& dlg);
void UpdateMemoryMapText(CSession& dlg);
// Done when the monitor acknowledged the write.
Outcome WriteRegister(CSession& dlg, uint8_t letter, const uint8_t* values, int count);
Outcome OnUpdate7FFD(CSession& dlg);
Outcome OnUpdate1FFD(CSession& dlg);
Outcome OnUpdate24DF(CSession& dlg);
Outcome OnUpdate34DF(CSession& dlg);
Outcome OnUpdate54DF(CSession& dlg);
// Up-down controls: the control's proposed change of position (negative for
// the upper arrow). These and the field notifications below only change
// what the panel shows; they are not commands and end with no outcome.
void OnRamBankSpin(CSession& dlg, int proposedDelta);        // 1021
void OnRomBankSpin(CSession& dlg, int proposedDelta);        // 1026
void OnClockSpin(CSession& dlg, int proposedDelta);          // 1028
void OnFastPageBankSpin(CSession& dlg, int proposedDelta);   // 1114
void OnDdrMsbSpin(CSession& dlg, int proposedDelta);         // 1118

// ---- Block transfer (link/commands/BlockTransfer.cpp) ----
// One block between the transfer buffer and the board, with a log-in first
// if needed and up to three tries. `status` is the status text the tries
// add to (`replace`: a send starts it afresh); the user has been told of
// any result but Done, once.
BlockResult SendBlock(CSession& dlg, std::string& status, bool replace, uint8_t letter);
BlockResult ReceiveBlock(CSession& dlg, std::string& status);
void ReadTransferFields(CSession& dlg);
void ShowTransferFields(CSession& dlg);
Outcome OnTxBlock(CSession& dlg);
Outcome OnRxBlock(CSession& dlg);
Outcome OnJump(CSession& dlg);
enum class Preset { RomSpace, First16K, Area0x8000, Area48K, Screen, Upper16K, Addr30000, Addr40000 };
Outcome OnPreset(CSession& dlg, Preset preset);
Outcome OnKeepAddress(CSession& dlg);        // check box 1034 clicked
void OnChangeZxAddress(CSession& dlg);       // edit 1019 text changed
void OnChangeBufferAddress(CSession& dlg);   // edit 1033 text changed
void OnChangeLengthOrJump(CSession& dlg);    // edits 1020 and 1037
// Refuses, with its message, a length or range that the TX and RX buttons
// must not send; Done when the transfer may go ahead.
Outcome CheckBlockRange(CSession& dlg);
