// SPDX-License-Identifier: GPL-3.0-or-later
// "Upload 16K/32K/64K ROM", "Flash ROM", "Flash Bootrom Firmware": an image
// from a file into the transfer buffer, then to the board with 'E' or 'F'.

#include "firmware/commands/FirmwareCommands.h"

#include "link/Session.h"
#include "app/Files.h"
#include "link/LongCommand.h"
#include "app/TextUtil.h"
#include "firmware/FirmwareState.h"
#include "firmware/formats/RomImages.h"
#include "link/MonitorProtocol.h"
#include "snapshot/commands/SnapFileChoice.h"
#include "link/commands/LinkCommands.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

constexpr const char* kSize16K = "File size should be 16.384 Bytes";
constexpr const char* kSize32K = "Total File size should be 32.768 Bytes";
constexpr const char* kSize16Or32K = "File size should be 16.384 or 32.768 Bytes";
constexpr const char* kSize64K = "File size should not exceed 65536 Bytes";
constexpr const char* kSizeBootrom = "File size should not exceed 16.384 Bytes";
constexpr const char* kTooBig = "File too Big.";
constexpr const char* kAskRom1 = "Please Select the 16K File to be Appended (ROM1)";
constexpr const char* kWarningCaption = "ROM Content Warning";
constexpr const char* kNotBootrom = "This File does not look like a Bootrom Firmware.\r\n\r\nProceed anyway?";
constexpr const char* kBootromBank = "WARNING: This Bank holds the Bootrom Firmware.\r\n\r\nProceed anyway?";
constexpr const char* kScreenCopyNote =
    "A copy of the result screen may be downloaded\r\nfrom ZX-Quendor's Ram Bank 7 (screen2)\r\nafter Reset.";
constexpr const char* kDataSent = "Data sent Correctly.";

CFileQuery RomQuery()
{
    CFileQuery query{"Open Binary ROM file", {{"ROM *.rom; BIN *.bin", "*.rom;*.bin"}}, "ROMS", "rom"};
    query.mustExist = true;
    return query;
}

// One SendBlock of the image fields as set; the status line ends in "[OK]" on success.
bool SendImage(CSession& dlg, uint8_t letter)
{
    std::string status;
    if (SendBlock(dlg, status, true, letter) != BlockResult::Done)
        return false;
    status += "[OK]";
    dlg.ShowStatusText(status);
    return true;
}

void SetImageFields(CSession& dlg, uint8_t bank, int32_t length)
{
    dlg.m_transfer.bank = bank;
    dlg.m_transfer.address = 0;
    dlg.m_transfer.length = length;
}

// After 'E' the board runs the new ROM: the next command logs in afresh.
Outcome UploadRom(CSession& dlg)
{
    if (!SendImage(dlg, Monitor::kSendRom))
        return Outcome::Failed;
    dlg.m_link.loggedIn = false;
    dlg.m_link.stateKnown = true;
    dlg.m_controls.logInButton = "Log IN";
    dlg.UpdateData(false);
    return Outcome::Done;
}

// A size message after a cancelled dialog still shows, as it always has; the
// outcome says what happened.
Outcome SizeRefused(CSession& dlg, const char* message, bool cancelled, int n)
{
    dlg.Message(message);
    if (cancelled)
        return Outcome::Cancelled;
    return n < 0 ? Outcome::Failed : Outcome::Refused;
}

}  // namespace

int OpenRomFile(CSession& dlg, bool& cancelled)
{
    cancelled = false;
    const std::optional<std::string> path = dlg.ChooseOpenFile(RomQuery());
    if (!path) {
        cancelled = true;
        return -1;
    }
    // A file larger than the room reads as exactly the room; the size rules
    // of each command then refuse it. Only a regular file is read.
    const long room = std::max(0L, static_cast<long>(kTransferBufferSize) - dlg.m_transfer.bufferOffset);
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadFileStart(*path, static_cast<size_t>(room), bytes, why)) {
        dlg.Message(kUnableToOpen);
        return -1;
    }
    std::copy(bytes.begin(), bytes.end(), dlg.m_transfer.buffer.begin() + dlg.m_transfer.bufferOffset);
    return static_cast<int>(bytes.size());
}

Outcome UploadRom16K(CSession& dlg)
{
    dlg.m_transfer.bufferOffset = 0;
    bool cancelled = false;
    const int n = OpenRomFile(dlg, cancelled);
    if (n != kRomBankSize)
        return SizeRefused(dlg, kSize16K, cancelled, n);
    SetImageFields(dlg, 0, kRomBankSize);
    return UploadRom(dlg);
}

Outcome UploadRom32K(CSession& dlg)
{
    dlg.m_transfer.bufferOffset = 0;
    bool cancelled = false;
    const int n = OpenRomFile(dlg, cancelled);
    if (n == kRomBankSize) {
        dlg.Message(kAskRom1, MsgIcon::Information);
        dlg.m_transfer.bufferOffset = kRomBankSize;
        const int m = OpenRomFile(dlg, cancelled);
        if (m != kRomBankSize)
            return SizeRefused(dlg, kSize32K, cancelled, m);
    } else if (n != kRom32KSize) {
        return SizeRefused(dlg, kSize16Or32K, cancelled, n);
    }
    dlg.m_transfer.bufferOffset = 0;
    SetImageFields(dlg, 0, kRom32KSize);
    return UploadRom(dlg);
}

namespace {

// Reads an image of up to `largest` bytes to the start of the buffer: its
// length, or nothing with `ended` saying how the command ends.
std::optional<int> ReadImageUpTo(CSession& dlg, int largest, const char* tooLarge, Outcome& ended)
{
    dlg.m_transfer.bufferOffset = 0;
    bool cancelled = false;
    const int n = OpenRomFile(dlg, cancelled);
    if (n < 1) {
        ended = cancelled ? Outcome::Cancelled : n < 0 ? Outcome::Failed : Outcome::Refused;
        return std::nullopt;
    }
    if (n > largest) {
        ended = SizeRefused(dlg, tooLarge, false, n);
        return std::nullopt;
    }
    return n;
}

}  // namespace

Outcome UploadRom64K(CSession& dlg)
{
    Outcome ended = Outcome::Done;
    const std::optional<int> n = ReadImageUpTo(dlg, kRomLargestImage, kSize64K, ended);
    if (!n)
        return ended;
    SetImageFields(dlg, 0, *n);
    return UploadRom(dlg);
}

Outcome FlashBootrom(CSession& dlg)
{
    Outcome ended = Outcome::Done;
    const std::optional<int> n = ReadImageUpTo(dlg, kRomBankSize, kSizeBootrom, ended);
    if (!n)
        return ended;
    const uint8_t type = dlg.m_hardwareType;
    const int bank = BootromBank(type, FirmwareState(dlg).romBankDlg.m_reservedBank);
    // The signature positions may lie past a short file: the buffer's older bytes are tested there.
    if (!LooksLikeBootrom(type, dlg.m_transfer.buffer.data()) &&
        !dlg.m_ui->AskYesNo(kNotBootrom, kWarningCaption))
        return Outcome::Cancelled;
    SetImageFields(dlg, static_cast<uint8_t>(bank), *n);
    if (!SendImage(dlg, Monitor::kSendFlash))
        return Outcome::Failed;
    if (type == 0)
        dlg.Message(kDataSent, MsgIcon::Information);
    else if (type == 1)
        dlg.Message(kScreenCopyNote, MsgIcon::Information);
    return Outcome::Done;
}

Outcome FlashRom(CSession& dlg)
{
    dlg.m_transfer.bufferOffset = 0;
    bool cancelled = false;
    const int n = OpenRomFile(dlg, cancelled);
    if (n < 1)
        return cancelled ? Outcome::Cancelled : n < 0 ? Outcome::Failed : Outcome::Refused;
    if (n > kRomLargestImage)
        return SizeRefused(dlg, kTooBig, false, n);

    CRomBankDlg& banks = FirmwareState(dlg).romBankDlg;
    const uint8_t type = dlg.m_hardwareType;
    banks.m_step = RomBankStep(n);
    banks.m_hardwareType = type;
    banks.m_bank -= banks.m_bank % banks.m_step;
    if (type >= 2 && banks.m_bank < banks.m_firstBank)
        banks.m_bank = banks.m_firstBank;
    banks.OnInitDialog();
    if (!dlg.m_ui->RunModal(banks))
        return Outcome::Cancelled;
    if (BankHoldsBootrom(type, banks.m_bank) && !dlg.m_ui->AskYesNo(kBootromBank, kWarningCaption))
        return Outcome::Cancelled;

    const std::vector<CFlashPiece> pieces = FlashPieces(type, banks.m_bank & 0xFF, n);
    if (pieces.size() == 1) {
        SetImageFields(dlg, pieces[0].bank, pieces[0].length);
        if (!SendImage(dlg, Monitor::kSendFlash))
            return Outcome::Failed;
        if (type == 1)
            dlg.Message(kScreenCopyNote, MsgIcon::Information);
        return Outcome::Done;
    }

    // Type 0, bank by bank: a piece that failed does not stop the ones after
    // it; the user learns at the end which banks were not written.
    CLongCommand run(dlg, "Flash ROM", n);
    std::vector<int> failed;
    for (size_t k = 0; k < pieces.size(); ++k) {
        if (run.Cancelled()) {
            dlg.Message(Format("Flash ROM stopped before piece %zu of %zu (bank %d).", k + 1,
                               pieces.size(), pieces[k].bank));
            return Outcome::Cancelled;
        }
        const CFlashPiece& piece = pieces[k];
        run.Part(Format("piece %zu of %zu", k + 1, pieces.size()));
        dlg.m_transfer.bank = piece.bank;
        dlg.m_transfer.address = piece.address;
        dlg.m_transfer.length = piece.length;
        dlg.m_transfer.bufferOffset = piece.offset;
        if (!SendImage(dlg, Monitor::kSendFlash))
            failed.push_back(piece.bank);
        run.Advance(piece.length);
    }
    dlg.m_transfer.bufferOffset = static_cast<int32_t>(pieces.size()) * kRomBankSize;
    if (failed.empty())
        return Outcome::Done;
    std::string list;
    for (int bank : failed)
        list += (list.empty() ? "" : ", ") + std::to_string(bank);
    dlg.Message(Format("%zu of %zu pieces were not written: flash bank%s %s.", failed.size(),
                       pieces.size(), failed.size() > 1 ? "s" : "", list.c_str()));
    return Outcome::Failed;
}
