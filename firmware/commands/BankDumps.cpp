// SPDX-License-Identifier: GPL-3.0-or-later
// "Get Rom Bank" and the FASTPAGE dumps of the RAM and ROM chips: banks of
// 16,384 bytes into the transfer buffer, each shown in the view as it arrives.

#include "firmware/commands/FirmwareHandlers.h"

#include "base/TextUtil.h"
#include "firmware/FirmwareState.h"
#include "firmware/commands/FirmwareSteps.h"
#include "link/Line.h"
#include "link/LongCommand.h"
#include "link/MonitorProtocol.h"
#include "link/Session.h"
#include "link/commands/LinkHandlers.h"

#include <vector>

namespace {

// Asks the board for banks one at a time and puts them in the session's transfer buffer. Both ways
// in log in first and then go through FetchBank, which repeats RequestShown while the failure is
// one that another try may mend. GetRomBank puts the bank chosen in the dialog at the start of the
// buffer; DumpFastpage walks the 32 banks of a chip, each to its own place, and goes on past a
// bank whose tries ran out.
constexpr int kChipBanks = 32;
constexpr CRetryPolicy kBankRetries{3, 500};
constexpr uint8_t kVesper = 2;               // reads one ROM bank with 'M' and the plain bank number

void ShowFields(CSession& session, int offset, const char* length)
{
    // The window's fields are read in first, so that writing them back does not undo what the user
    // typed in the others.
    session.UpdateData(true);
    session.Controls().bufferAddress = std::to_string(offset);
    // Null leaves the length field alone: during a dump only the address follows the banks.
    if (length)
        session.Controls().length = length;
    session.UpdateData(false);
}

// One request, its course in the status text.
CBankResult RequestShown(CSession& session, uint8_t letter, uint8_t request, int shownBank, uint8_t* out)
{
    const std::string line = Format("Receiving Bank %x... ", shownBank);
    const CBankResult result = RequestBank(session.Link().port, session.Config().hardwareType, letter, request, out,
                                           [&session, &line] { session.ShowStatusText(line); });
    // A refusal or a missing acknowledge adds nothing to the status text here; the caller's
    // BankProblem message tells of it.
    if (result.kind == CBankResult::Kind::ShortReply)
        session.ShowStatusText(line + Format("\r\nReceived just %d bytes.", result.received));
    else if (result.kind == CBankResult::Kind::ChecksumError)
        session.ShowStatusText(line + "\r\nCheckSum Error.");
    else if (result.ok())
        session.ShowStatusText(line + " --> OK");
    return result;
}

}  // namespace

const char* BankProblem(const CBankResult& result)
{
    using Kind = CBankResult::Kind;
    switch (result.kind) {
    case Kind::Ok: return "";
    case Kind::NotRecognized: return "Command was Not Recognized.";
    case Kind::NoAcknowledge: return "Communication error";
    case Kind::ShortReply: return "Communication Error.";
    case Kind::ChecksumError: return "CheckSum Error.";
    }
    return "";
}

CBankResult FetchBank(CSession& session, uint8_t letter, uint8_t request, int shownBank, uint8_t* out)
{
    // A short or garbled bank is asked for again; every one is followed by a
    // recovery, the last one's too, so that the next bank (or command) meets
    // the monitor in step.
    CLine line = BoardLine(session);
    return line.Retry<CBankResult>(
        kBankRetries, [&] { return RequestShown(session, letter, request, shownBank, out); },
        [](const CBankResult& r) { return BankRetriable(r) ? Next::RecoverThenRetry : Next::Finish; }).result;
}

Outcome GetRomBank(CSession& session)
{
    if (!EnsureLoggedIn(session))
        return Outcome::Failed;
    CRomBankDlg& banks = FirmwareState(session).romBankDlg;
    banks.m_hardwareType = session.Config().hardwareType;
    banks.OnInitDialog();
    if (!session.Ui().RunModal(banks))
        return Outcome::Cancelled;

    const bool vesper = session.Config().hardwareType == kVesper;
    // Type 2 takes the plain bank number under its own letter; the other types want the ROM chip's
    // bits set in the request.
    const uint8_t letter = vesper ? Monitor::kRamChipDump : Monitor::kRomBankDump;
    const uint8_t request = vesper ? static_cast<uint8_t>(banks.m_bank) : static_cast<uint8_t>(banks.m_bank | kRomChipFirst);
    const CBankResult result = FetchBank(session, letter, request, banks.m_bank, session.Transfer().buffer.data());
    if (!result.ok()) {
        session.Message(BankProblem(result));
        return Outcome::Failed;
    }
    ShowFields(session, 0, "16384");
    ReadTransferFields(session);
    session.BufferChanged();
    return Outcome::Done;
}

Outcome DumpFastpage(CSession& session, uint8_t firstRequest)
{
    if (!EnsureLoggedIn(session))
        return Outcome::Failed;
    // This bit picks only the title: both chips are read with the same letter, and the request
    // code tells them apart.
    const bool rom = firstRequest & kRomChip;
    CLongCommand run(session, rom ? "ROM chip dump" : "RAM chip dump", long(kChipBanks) * kBankReplyBytes);
    std::vector<int> failed;
    CBankResult last;
    for (int i = 0; i < kChipBanks; ++i) {
        // Looked at between banks only, so a bank under way finishes its retries first.
        if (run.Cancelled()) {
            session.Message(Format("The dump stopped before bank %d of %d: the banks from there on "
                               "hold the buffer's old bytes.", i + 1, kChipBanks));
            return Outcome::Cancelled;
        }
        run.Part(Format("bank %d of %d", i + 1, kChipBanks));
        const uint8_t code = static_cast<uint8_t>(firstRequest + i);
        // The mask takes the chip bits off, so bank 5 of either chip lands at 5 * 16384 = 81920.
        const int offset = (code & kChipBankMask) * kBankBytes;
        last = FetchBank(session, Monitor::kRomBankDump, code, code, session.Transfer().buffer.data() + offset);
        // A failed bank counts as well, so that the progress still reaches the total given to
        // CLongCommand.
        run.Advance(kBankReplyBytes);
        if (last.ok()) {
            ShowFields(session, offset, nullptr);
            session.BufferChanged();              // the view shows the bank just received
            continue;
        }
        // A failure not worth a retry ends the whole dump; a bank that used up its tries is only
        // noted.
        if (!BankRetriable(last)) {
            session.Message(BankProblem(last));
            return Outcome::Failed;
        }
        failed.push_back(code & kChipBankMask);
    }

    // All 32 banks have been tried by now, so `last` is the result of bank 31. If that one failed,
    // its own message comes first and the fields stay as they were; otherwise they are set to the
    // whole chip, 32 * 16384 = 524288 bytes.
    if (!failed.empty() && failed.back() == kChipBanks - 1)
        session.Message(BankProblem(last));
    else {
        ShowFields(session, 0, "524288");
        ReadTransferFields(session);
    }
    if (failed.empty())
        return Outcome::Done;
    std::string list;
    // Banks count from 0 here but from 1 in the progress text: failures listed as "3, 31" were
    // shown there as banks 4 and 32.
    for (int bank : failed)
        list += (list.empty() ? "" : ", ") + std::to_string(bank);
    session.Message(Format("%zu of %d banks still failed after three attempts: bank%s %s.\r\n"
                       "The buffer holds its old bytes there.",
                       failed.size(), kChipBanks, failed.size() > 1 ? "s" : "", list.c_str()));
    return Outcome::Failed;
}

Outcome DumpRamChip(CSession& session)
{
    return DumpFastpage(session, kRamChipFirst);
}

Outcome DumpRomChip(CSession& session)
{
    return DumpFastpage(session, kRomChipFirst);
}
