// SPDX-License-Identifier: GPL-3.0-or-later
// "Get Rom Bank" and the FASTPAGE dumps of the RAM and ROM chips: banks of
// 16,384 bytes into the transfer buffer, each shown in the view as it arrives.

#include "firmware/commands/FirmwareCommands.h"

#include "app/TextUtil.h"
#include "firmware/FirmwareState.h"
#include "firmware/commands/FirmwareSteps.h"
#include "link/Line.h"
#include "link/LongCommand.h"
#include "link/MonitorProtocol.h"
#include "link/Session.h"
#include "link/commands/LinkCommands.h"

#include <vector>

namespace {

constexpr int kChipBanks = 32;
constexpr int kBankTries = 3;
constexpr int kBankRetryPauseMs = 500;
constexpr uint8_t kVesper = 2;               // reads one ROM bank with 'M' and the plain bank number

void ShowFields(CSession& dlg, int offset, const char* length)
{
    dlg.UpdateData(true);
    dlg.m_controls.bufferAddress = std::to_string(offset);
    if (length)
        dlg.m_controls.length = length;
    dlg.UpdateData(false);
}

// One request, its course in the status text.
CBankResult RequestShown(CSession& dlg, uint8_t letter, uint8_t request, int shownBank, uint8_t* out)
{
    const std::string line = Format("Receiving Bank %x... ", shownBank);
    const CBankResult result = RequestBank(dlg.m_link.port, dlg.m_hardwareType, letter, request, out,
                                           [&dlg, &line] { dlg.ShowStatusText(line); });
    if (result.kind == CBankResult::Kind::ShortReply)
        dlg.ShowStatusText(line + Format("\r\nReceived just %d bytes.", result.received));
    else if (result.kind == CBankResult::Kind::ChecksumError)
        dlg.ShowStatusText(line + "\r\nCheckSum Error.");
    else if (result.ok())
        dlg.ShowStatusText(line + " --> OK");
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

CBankResult FetchBank(CSession& dlg, uint8_t letter, uint8_t request, int shownBank, uint8_t* out)
{
    CLine line(dlg);
    int made = 0;
    const CBankResult result = line.Attempts<CBankResult>(
        kBankTries, kBankRetryPauseMs,
        [&] {
            ++made;
            return RequestShown(dlg, letter, request, shownBank, out);
        },
        [](const CBankResult& r) { return !r.retriable(); });
    // The last attempt is followed by the same recovery, so that the next
    // bank (or command) meets the monitor in step; a line given up on already is left alone.
    if (result.retriable() && made == kBankTries)
        line.Recover(kBankRetryPauseMs);
    return result;
}

Outcome GetRomBank(CSession& dlg)
{
    if (!EnsureLoggedIn(dlg))
        return Outcome::Failed;
    CRomBankDlg& banks = FirmwareState(dlg).romBankDlg;
    banks.m_hardwareType = dlg.m_hardwareType;
    banks.OnInitDialog();
    if (!dlg.m_ui->RunModal(banks))
        return Outcome::Cancelled;

    const bool vesper = dlg.m_hardwareType == kVesper;
    const uint8_t letter = vesper ? Monitor::kRamChipDump : Monitor::kRomBankDump;
    const uint8_t request = vesper ? static_cast<uint8_t>(banks.m_bank) : static_cast<uint8_t>(banks.m_bank | kRomChipFirst);
    const CBankResult result = FetchBank(dlg, letter, request, banks.m_bank, dlg.m_transfer.buffer.data());
    if (!result.ok()) {
        dlg.Message(BankProblem(result));
        return Outcome::Failed;
    }
    ShowFields(dlg, 0, "16384");
    ReadTransferFields(dlg);
    dlg.BufferChanged();
    return Outcome::Done;
}

Outcome DumpFastpage(CSession& dlg, uint8_t firstRequest)
{
    if (!EnsureLoggedIn(dlg))
        return Outcome::Failed;
    const bool rom = firstRequest & kRomChip;
    CLongCommand run(dlg, rom ? "ROM chip dump" : "RAM chip dump", long(kChipBanks) * kBankReplyBytes);
    std::vector<int> failed;
    CBankResult last;
    for (int i = 0; i < kChipBanks; ++i) {
        if (run.Cancelled()) {
            dlg.Message(Format("The dump stopped before bank %d of %d: the banks from there on "
                               "hold the buffer's old bytes.", i + 1, kChipBanks));
            return Outcome::Cancelled;
        }
        run.Part(Format("bank %d of %d", i + 1, kChipBanks));
        const uint8_t code = static_cast<uint8_t>(firstRequest + i);
        const int offset = (code & kChipBankMask) * kBankBytes;
        last = FetchBank(dlg, Monitor::kRomBankDump, code, code, dlg.m_transfer.buffer.data() + offset);
        run.Advance(kBankReplyBytes);
        if (last.ok()) {
            ShowFields(dlg, offset, nullptr);
            dlg.BufferChanged();              // the view shows the bank just received
            continue;
        }
        if (!last.retriable()) {
            dlg.Message(BankProblem(last));
            return Outcome::Failed;
        }
        failed.push_back(code & kChipBankMask);
    }

    if (!failed.empty() && failed.back() == kChipBanks - 1)
        dlg.Message(BankProblem(last));
    else {
        ShowFields(dlg, 0, "524288");
        ReadTransferFields(dlg);
    }
    if (failed.empty())
        return Outcome::Done;
    std::string list;
    for (int bank : failed)
        list += (list.empty() ? "" : ", ") + std::to_string(bank);
    dlg.Message(Format("%zu of %d banks still failed after three attempts: bank%s %s.\r\n"
                       "The buffer holds its old bytes there.",
                       failed.size(), kChipBanks, failed.size() > 1 ? "s" : "", list.c_str()));
    return Outcome::Failed;
}

Outcome DumpRamChip(CSession& dlg)
{
    return DumpFastpage(dlg, kRamChipFirst);
}

Outcome DumpRomChip(CSession& dlg)
{
    return DumpFastpage(dlg, kRomChipFirst);
}
