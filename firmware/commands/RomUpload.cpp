// SPDX-License-Identifier: GPL-3.0-or-later
// "Upload 16K/32K/64K ROM", "Flash ROM", "Flash Bootrom Firmware": an image
// from a file into the transfer buffer, then to the board with 'E' or 'F'.

#include "firmware/commands/FirmwareCommands.h"

#include "app/CommonTexts.h"
#include "app/Files.h"
#include "app/TextUtil.h"
#include "firmware/FirmwareState.h"
#include "firmware/commands/FirmwareSteps.h"
#include "firmware/formats/RomImages.h"
#include "link/LongCommand.h"
#include "link/MonitorProtocol.h"
#include "link/Session.h"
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

// A size message after a cancelled dialog (or an unreadable file) still
// shows, as it always has; the outcome says what happened.
Outcome SizeRefused(CSession& dlg, const char* message, const CRomFileRead& read)
{
    dlg.Message(message);
    return read.outcome != Outcome::Done ? read.outcome : Outcome::Refused;
}

// Reads an image of 1 to `largest` bytes to the start of the buffer. Any
// outcome but Done ends the command: a file too large with `tooLarge`, an
// empty one Refused without a word.
CRomFileRead ReadImageUpTo(CSession& dlg, int largest, const char* tooLarge)
{
    dlg.m_transfer.bufferOffset = 0;
    const CRomFileRead read = OpenRomFile(dlg);
    if (read.outcome != Outcome::Done)
        return read;
    if (read.length == 0)
        return {Outcome::Refused, 0};
    if (read.length > largest)
        return {SizeRefused(dlg, tooLarge, read), read.length};
    return read;
}

}  // namespace

CRomFileRead OpenRomFile(CSession& dlg)
{
    const std::optional<std::string> path = dlg.ChooseOpenFile(RomQuery());
    if (!path)
        return {Outcome::Cancelled, 0};
    // A file larger than the room reads as exactly the room; the size rules
    // of each command then refuse it. Only a regular file is read.
    const long room = std::max(0L, static_cast<long>(kTransferBufferSize) - dlg.m_transfer.bufferOffset);
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadFileStart(*path, static_cast<size_t>(room), bytes, why)) {
        dlg.Message(kUnableToOpen);
        return {Outcome::Failed, 0};
    }
    std::copy(bytes.begin(), bytes.end(), dlg.m_transfer.buffer.begin() + dlg.m_transfer.bufferOffset);
    return {Outcome::Done, static_cast<int>(bytes.size())};
}

Outcome UploadRom16K(CSession& dlg)
{
    dlg.m_transfer.bufferOffset = 0;
    const CRomFileRead read = OpenRomFile(dlg);
    if (read.outcome != Outcome::Done || read.length != kRomBankSize)
        return SizeRefused(dlg, kSize16K, read);
    SetImageFields(dlg, 0, kRomBankSize);
    return UploadRom(dlg);
}

Outcome UploadRom32K(CSession& dlg)
{
    dlg.m_transfer.bufferOffset = 0;
    const CRomFileRead first = OpenRomFile(dlg);
    const int n = first.outcome == Outcome::Done ? first.length : -1;
    if (n == kRomBankSize) {
        dlg.Message(kAskRom1, MsgIcon::Information);
        dlg.m_transfer.bufferOffset = kRomBankSize;
        const CRomFileRead second = OpenRomFile(dlg);
        if (second.outcome != Outcome::Done || second.length != kRomBankSize)
            return SizeRefused(dlg, kSize32K, second);
    } else if (n != kRom32KSize) {
        return SizeRefused(dlg, kSize16Or32K, first);
    }
    dlg.m_transfer.bufferOffset = 0;
    SetImageFields(dlg, 0, kRom32KSize);
    return UploadRom(dlg);
}

Outcome UploadRom64K(CSession& dlg)
{
    const CRomFileRead image = ReadImageUpTo(dlg, kRomLargestImage, kSize64K);
    if (image.outcome != Outcome::Done)
        return image.outcome;
    SetImageFields(dlg, 0, image.length);
    return UploadRom(dlg);
}

Outcome FlashBootrom(CSession& dlg)
{
    const CRomFileRead image = ReadImageUpTo(dlg, kRomBankSize, kSizeBootrom);
    if (image.outcome != Outcome::Done)
        return image.outcome;
    const uint8_t type = dlg.m_hardwareType;
    const int bank = BootromBank(type, FirmwareState(dlg).romBankDlg.m_reservedBank);
    // The signature positions may lie past a short file: the buffer's older bytes are tested there.
    if (!LooksLikeBootrom(type, dlg.m_transfer.buffer.data()) &&
        !dlg.m_ui->AskYesNo(kNotBootrom, kWarningCaption))
        return Outcome::Cancelled;
    SetImageFields(dlg, static_cast<uint8_t>(bank), image.length);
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
    const CRomFileRead image = ReadImageUpTo(dlg, kRomLargestImage, kTooBig);
    if (image.outcome != Outcome::Done)
        return image.outcome;
    const int n = image.length;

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
