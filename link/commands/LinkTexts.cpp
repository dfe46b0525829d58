// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/commands/LinkTexts.h"

#include "base/TextUtil.h"
#include "link/MonitorProtocol.h"
#include "link/exchanges/Ack.h"
#include "link/exchanges/BlockExchange.h"
#include "link/exchanges/RegisterExchange.h"

// Turns the results of the line's exchanges into the words a user reads, without showing anything
// or touching the session. The acknowledge, register and line texts stand alone. For a block try,
// WordsOf pairs a box text with a status text for one problem; BlockProblemText and
// BlockStatusText each pick their half.
std::string AckProblemText(const CAckResult& result)
{
    if (!result.replied())
        return "No reply from  ZX-Quendoro.";
    // The byte is shown as a character only when it is a printable one: no
    // reply byte reaches a terminal raw.
    std::string text = Format("Out of Sync: $%x  [%c]  was received.", result.byte, ShownChar(result.byte));
    if (result.byte == Monitor::kUnknown)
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

// Ok gives an empty text; a kind that no case names falls through to the unexpected-reply text.
std::string RegisterReadProblemText(const CRegisterReadResult& result)
{
    using Kind = CRegisterReadResult::Kind;
    switch (result.kind) {
    case Kind::Ok: return "";
    case Kind::NoReply: return "Richiesta registri: Nessuna risposta.";
    case Kind::UnexpectedReply: return "Richiesta registri: Risposta inattesa";
    }
    return "Richiesta registri: Risposta inattesa";
}

std::string RegisterWriteProblemText(const CRegisterWriteResult& result)
{
    using Kind = CRegisterWriteResult::Kind;
    switch (result.kind) {
    case Kind::Ok: return "";
    case Kind::WriteProtected: return "Register is Write Protected.";
    case Kind::NotRecognized: return "The command was Not Recognized.";
    case Kind::NoReply: return "Nessuna risposta.";
    case Kind::UnknownResponse: return "Unknown Response.";
    }
    return "Unknown Response.";
}

namespace {

// Both texts of a problem sit side by side, so the box and the status line cannot drift apart.
struct CBlockProblemWords {
    std::string box;                         // the message box after the last try
    std::string status;                      // the line the status text gains
};

// The problem is passed apart from the result because one result can hold several; the result
// itself only supplies the byte counts.
CBlockProblemWords WordsOf(const CBlockResult& result, CBlockResult::Problem problem)
{
    using Problem = CBlockResult::Problem;
    switch (problem) {
    case Problem::UnknownCommand: return {"Command Not Recognized.", "\r\nUnknown Command."};
    case Problem::NoPrompt: return {"No Reply or Sync Error.", "\r\nNo Reply or Sync Error."};
    case Problem::NoFlash: return {"No Flashrom Installed.", "\r\nNo Flashrom Installed."};
    case Problem::LineStopped:
        return {"The block was not sent: the line stopped taking bytes.",
                Format("\r\nThe line took %u of %d bytes.", result.taken, result.length)};
    case Problem::NoReply: return {"No Reply.", "\r\nNo Reply."};
    case Problem::NotAcknowledged: return {"Communication Error", "\r\nCommunication Error."};
    case Problem::SyncError: return {"Sync Error.", "\r\nSync Error."};
    // The box stays general and the status gives the count: with received at 100 it reads
    // "Received just 100 bytes."
    case Problem::ShortReply:
        return {"Communication Error.", Format("\r\nReceived just %d bytes.", result.received)};
    case Problem::ChecksumError: return {"CheckSum Error.", "\r\nCheckSum Error."};
    }
    return {};
}

}  // namespace

std::string BlockProblemText(const CBlockResult& result)
{
    // The emptiness test must come first, since back() on an empty vector is undefined.
    return result.problems.empty() ? std::string() : WordsOf(result, result.problems.back()).box;
}

// Joins the status texts in the order found. Problems ShortReply then ChecksumError, with 100
// bytes received, give "\r\nReceived just 100 bytes.\r\nCheckSum Error.", while the box says only
// "CheckSum Error."
std::string BlockStatusText(const CBlockResult& result)
{
    std::string lines;
    for (const CBlockResult::Problem problem : result.problems)
        lines += WordsOf(result, problem).status;
    return lines;
}
