// SPDX-License-Identifier: GPL-3.0-or-later
// "Upload 16K/32K/64K ROM", "Flash ROM", "Flash Bootrom Firmware": an image
// from a file into the transfer buffer, then to the board with 'E' or 'F'.

#include "firmware/commands/FirmwareHandlers.h"

#include "base/CommonTexts.h"
#include "base/Files.h"
#include "base/TextUtil.h"
#include "firmware/FirmwareState.h"
#include "firmware/commands/FirmwareSteps.h"
#include "firmware/formats/RomImages.h"
#include "link/LongCommand.h"
#include "link/MonitorProtocol.h"
#include "link/Session.h"
#include "link/commands/LinkHandlers.h"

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
bool SendImage(CSession& session, uint8_t letter)
{
    std::string status;
    if (SendBlock(session, status, true, letter) != BlockRun::Done)
        return false;
    status += "[OK]";
    session.ShowStatusText(status);
    return true;
}

void SetImageFields(CTransferState& transfer, uint8_t bank, int32_t length)
{
    transfer.bank = bank;
    transfer.address = 0;
    transfer.length = length;
}

// After 'E' the board runs the new ROM: the next command logs in afresh.
Outcome UploadRom(CSession& session)
{
    if (!SendImage(session, Monitor::kSendRom))
        return Outcome::Failed;
    session.Link().loggedIn = false;
    session.Link().stateKnown = true;
    session.Controls().logInButton = "Log IN";
    session.UpdateData(false);
    return Outcome::Done;
}

// A size message after a cancelled dialog (or an unreadable file) still
// shows, as it always has; the outcome says what happened.
Outcome SizeRefused(CSession& session, const char* message, const CRomFileRead& read)
{
    session.Message(message);
    return read.outcome != Outcome::Done ? read.outcome : Outcome::Refused;
}

// Reads an image of 1 to `largest` bytes to the start of the buffer. Any
// outcome but Done ends the command: a file too large with `tooLarge`, an
// empty one Refused without a word.
CRomFileRead ReadImageUpTo(CSession& session, int largest, const char* tooLarge)
{
    session.Transfer().bufferOffset = 0;
    const CRomFileRead read = OpenRomFile(session);
    if (read.outcome != Outcome::Done)
        return read;
    if (read.length == 0)
        return {Outcome::Refused, 0};
    if (read.length > largest)
        return {SizeRefused(session, tooLarge, read), read.length};
    return read;
}

}  // namespace

CRomFileRead OpenRomFile(CSession& session)
{
    const std::optional<std::string> path = session.ChooseOpenFile(RomQuery());
    if (!path)
        return {Outcome::Cancelled, 0};
    // A file larger than the room reads as exactly the room; the size rules
    // of each command then refuse it. Only a regular file is read.
    const long room = std::max(0L, static_cast<long>(kTransferBufferSize) - session.Transfer().bufferOffset);
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadFileStart(*path, static_cast<size_t>(room), bytes, why)) {
        session.Message(kUnableToOpen);
        return {Outcome::Failed, 0};
    }
    std::copy(bytes.begin(), bytes.end(), session.Transfer().buffer.begin() + session.Transfer().bufferOffset);
    return {Outcome::Done, static_cast<int>(bytes.size())};
}

Outcome UploadRom16K(CSession& session)
{
    session.Transfer().bufferOffset = 0;
    const CRomFileRead read = OpenRomFile(session);
    if (read.outcome != Outcome::Done || read.length != kRomBankSize)
        return SizeRefused(session, kSize16K, read);
    SetImageFields(session.Transfer(), 0, kRomBankSize);
    return UploadRom(session);
}

Outcome UploadRom32K(CSession& session)
{
    session.Transfer().bufferOffset = 0;
    const CRomFileRead first = OpenRomFile(session);
    const int n = first.outcome == Outcome::Done ? first.length : -1;
    if (n == kRomBankSize) {
        session.Message(kAskRom1, MsgIcon::Information);
        session.Transfer().bufferOffset = kRomBankSize;
        const CRomFileRead second = OpenRomFile(session);
        if (second.outcome != Outcome::Done || second.length != kRomBankSize)
            return SizeRefused(session, kSize32K, second);
    } else if (n != kRom32KSize) {
        return SizeRefused(session, kSize16Or32K, first);
    }
    session.Transfer().bufferOffset = 0;
    SetImageFields(session.Transfer(), 0, kRom32KSize);
    return UploadRom(session);
}

Outcome UploadRom64K(CSession& session)
{
    const CRomFileRead image = ReadImageUpTo(session, kRomLargestImage, kSize64K);
    if (image.outcome != Outcome::Done)
        return image.outcome;
    SetImageFields(session.Transfer(), 0, image.length);
    return UploadRom(session);
}

Outcome FlashBootrom(CSession& session)
{
    const CRomFileRead image = ReadImageUpTo(session, kRomBankSize, kSizeBootrom);
    if (image.outcome != Outcome::Done)
        return image.outcome;
    const uint8_t type = session.Config().hardwareType;
    const int bank = BootromBank(type, FirmwareState(session).romBankDlg.m_reservedBank);
    // The signature positions may lie past a short file: the buffer's older bytes are tested there.
    if (!LooksLikeBootrom(type, session.Transfer().buffer.data()) &&
        !session.Ui().AskYesNo(kNotBootrom, kWarningCaption))
        return Outcome::Cancelled;
    SetImageFields(session.Transfer(), static_cast<uint8_t>(bank), image.length);
    if (!SendImage(session, Monitor::kSendFlash))
        return Outcome::Failed;
    if (type == 0)
        session.Message(kDataSent, MsgIcon::Information);
    else if (type == 1)
        session.Message(kScreenCopyNote, MsgIcon::Information);
    return Outcome::Done;
}

Outcome FlashRom(CSession& session)
{
    const CRomFileRead image = ReadImageUpTo(session, kRomLargestImage, kTooBig);
    if (image.outcome != Outcome::Done)
        return image.outcome;
    const int n = image.length;

    CRomBankDlg& banks = FirmwareState(session).romBankDlg;
    const uint8_t type = session.Config().hardwareType;
    banks.m_step = RomBankStep(n);
    banks.m_hardwareType = type;
    banks.m_bank -= banks.m_bank % banks.m_step;
    if (type >= 2 && banks.m_bank < banks.m_firstBank)
        banks.m_bank = banks.m_firstBank;
    banks.OnInitDialog();
    if (!session.Ui().RunModal(banks))
        return Outcome::Cancelled;
    if (BankHoldsBootrom(type, banks.m_bank) && !session.Ui().AskYesNo(kBootromBank, kWarningCaption))
        return Outcome::Cancelled;

    const std::vector<CFlashPiece> pieces = FlashPieces(type, banks.m_bank & 0xFF, n);
    if (pieces.size() == 1) {
        SetImageFields(session.Transfer(), pieces[0].bank, pieces[0].length);
        if (!SendImage(session, Monitor::kSendFlash))
            return Outcome::Failed;
        if (type == 1)
            session.Message(kScreenCopyNote, MsgIcon::Information);
        return Outcome::Done;
    }

    // Type 0, bank by bank: a piece that failed does not stop the ones after
    // it; the user learns at the end which banks were not written.
    CLongCommand run(session, "Flash ROM", n);
    std::vector<int> failed;
    for (size_t k = 0; k < pieces.size(); ++k) {
        if (run.Cancelled()) {
            session.Message(Format("Flash ROM stopped before piece %zu of %zu (bank %d).", k + 1,
                               pieces.size(), pieces[k].bank));
            return Outcome::Cancelled;
        }
        const CFlashPiece& piece = pieces[k];
        run.Part(Format("piece %zu of %zu", k + 1, pieces.size()));
        session.Transfer().bank = piece.bank;
        session.Transfer().address = piece.address;
        session.Transfer().length = piece.length;
        session.Transfer().bufferOffset = piece.offset;
        if (!SendImage(session, Monitor::kSendFlash))
            failed.push_back(piece.bank);
        run.Advance(piece.length);
    }
    session.Transfer().bufferOffset = static_cast<int32_t>(pieces.size()) * kRomBankSize;
    if (failed.empty())
        return Outcome::Done;
    std::string list;
    for (int bank : failed)
        list += (list.empty() ? "" : ", ") + std::to_string(bank);
    session.Message(Format("%zu of %zu pieces were not written: flash bank%s %s.", failed.size(),
                       pieces.size(), failed.size() > 1 ? "s" : "", list.c_str()));
    return Outcome::Failed;
}
