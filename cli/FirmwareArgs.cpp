// SPDX-License-Identifier: GPL-3.0-or-later
// Commands of the firmware subsystem: ROM uploads, flash banks, bank and chip
// dumps, the FPGA loader and its flash, the board's clock.

#include "app/CommandTable.h"
#include "app/CompanionDlg.h"
#include "base/TextUtil.h"
#include "cli/CliFrontEnd.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/Runs.h"
#include "firmware/exchanges/ClockExchange.h"
#include "firmware/FirmwareState.h"
#include "firmware/commands/FirmwareHandlers.h"

#include <ctime>
#include <vector>

namespace {

constexpr int64_t kLargestBank = 255;        // bank numbers are 8 bits on the line

// ---- upload-rom32 ------------------------------------------------------------------

CommandRun ParseUploadRom32(CArgs& args, int command)
{
    const std::string file = args.File("FILE");
    const std::optional<std::string> second =
        args.More() ? std::optional<std::string>(args.File("FILE2")) : std::nullopt;
    return [file, second, command](CCompanionDlg& session, CCliFrontEnd& ui) {
        ui.QueueFile(file);
        if (second)
            ui.QueueFile(*second);
        return RunCommand(session, command);
    };
}

// ---- flash-rom, get-rom-bank: the bank dialog -----------------------------------------

// Chooses BANK in the bank dialog as its spinner would reach it: within the
// type's banks and, for "Flash ROM", on a multiple of the dialog's step.
ModalAnswer AnswerBank(int64_t bank, bool onStep, CCliFrontEnd& ui)
{
    return AnswerDialog<CRomBankDlg>([bank, onStep, &ui](CRomBankDlg& d) {
        const int highest = onStep ? d.BankLimit() - d.m_step : d.BankLimit() - 1;
        if (bank > highest || (onStep && bank % d.m_step != 0)) {
            ui.Refuse(Format("the bank dialog offers banks 0..%d%s, not %lld", highest,
                           onStep && d.m_step > 1 ? Format(" in steps of %d", d.m_step).c_str() : "",
                           static_cast<long long>(bank)));
            return false;
        }
        d.m_bank = static_cast<int>(bank);
        d.UpdateBankTexts();
        return true;
    });
}

CommandRun ParseFlashRom(CArgs& args, int command)
{
    const std::string file = args.File("FILE");
    const int64_t bank = args.Number("BANK", 0, kLargestBank);
    return [file, bank, command](CCompanionDlg& session, CCliFrontEnd& ui) {
        ui.QueueFile(file);
        ui.QueueDialog(AnswerBank(bank, true, ui));
        return RunCommand(session, command);
    };
}

CommandRun ParseGetRomBank(CArgs& args, int command)
{
    const int64_t bank = args.Number("BANK", 0, kLargestBank);
    return [bank, command](CCompanionDlg& session, CCliFrontEnd& ui) {
        ui.QueueDialog(AnswerBank(bank, false, ui));
        return RunCommand(session, command);
    };
}

// ---- fpga-bootload, spi-bootrom: "Load Memory Block" first ---------------------------

CommandRun ParseFpgaBootload(CArgs& args, int command)
{
    const std::string file = args.File("FILE");
    CRange range;
    range.address = args.OptionalNumber("ADDRESS", 0, kTransferBufferSize);
    range.length = args.OptionalNumber("LENGTH", 0, kTransferBufferSize);
    return RangeThenFile(file, range, command);
}

// ---- bit-program, spi-bootrom: --verify ------------------------------------------------

// Runs a flash command with "--verify" set for it alone.
Outcome WithVerify(CCompanionDlg& session, bool verify, int command)
{
    FirmwareState(session).verifyFlash = verify;
    const Outcome outcome = RunCommand(session, command);
    FirmwareState(session).verifyFlash = false;
    return outcome;
}

CommandRun ParseBitProgram(CArgs& args, int command)
{
    const bool verify = args.Flag("--verify");
    const std::string file = args.File("FILE");
    return [file, verify, command](CCompanionDlg& session, CCliFrontEnd& ui) {
        ui.QueueFile(file);
        return WithVerify(session, verify, command);
    };
}

CommandRun ParseSpiBootrom(CArgs& args, int command)
{
    const bool verify = args.Flag("--verify");
    const std::string file = args.File("FILE");
    return [file, verify, command](CCompanionDlg& session, CCliFrontEnd& ui) {
        ui.QueueDialog(AnswerAddrLen({}, ui));
        ui.QueueFile(file);
        return WithVerify(session, verify, command);
    };
}

// "Get RTC Time/Date" as the window's command, or with --json a view for
// scripts: the board's clock read and printed with the PC's, as one JSON
// object; nothing is asked and the PC clock is left alone.
CommandRun ParseRtcGet(CArgs& args, int command)
{
    if (!args.JsonFlag())
        return ParseNoArguments(args, command);
    return [](CCompanionDlg& session, CCliFrontEnd& ui) {
        std::tm now{};
        CClockRecord record{};
        if (const Outcome read = ReadBoardClock(session, record, now); read != Outcome::Done)
            return read;
        std::tm board{};
        std::string why;
        std::vector<int> bytes(record.begin(), record.end());
        CJsonObject json;
        if (LocalTimeFrom(record.data(), now, board, why))
            json.Text("board", ClockText(board)).Bool("board_valid", true);
        else
            json.Null("board").Bool("board_valid", false).Text("why", why);
        ui.PrintJson(json.Numbers("record", bytes).Text("pc", ClockText(now)).Line());
        return Outcome::Done;
    };
}

}  // namespace

void AddFirmwareArgs(CCliTable& table)
{
    using namespace CommandId;
    table.Add({
        TableCommand(kUploadRom16K, "FILE", "{}", ParseFile),
        TableCommand(kUploadRom32K, "FILE [FILE2]", "{} (FILE2 answers the second file dialog)", ParseUploadRom32),
        TableCommand(kUploadRom64K, "FILE", "{}", ParseFile),
        TableCommand(kFlashRom, "FILE BANK", "{} with BANK chosen in the bank dialog", ParseFlashRom),
        TableCommand(kFlashBootrom, "FILE", "{}", ParseFile),
        TableCommand(kGetRomBank, "BANK", "{}", ParseGetRomBank),
        TableCommand(kDumpRamChip, "", "{}", ParseNoArguments),
        TableCommand(kDumpRomChip, "", "{}", ParseNoArguments),
        TableCommand(kSerialBootLoad, "FILE [ADDRESS [LENGTH]]", "{}", ParseFpgaBootload),
        TableCommand(kReloadAndBoot, "", "{}", ParseNoArguments),
        TableCommand(kBitFileProgram, "FILE [--verify]", "{}", ParseBitProgram),
        TableCommand(kBitFileCompare, "FILE", "{}", ParseFile),
        TableCommand(kSpiBootromProgram, "FILE [--verify]", "{}", ParseSpiBootrom),
        TableCommand(kSetRtc, "", "{}", ParseNoArguments),
        TableCommand(kGetRtc, "[--json]",
                     "{} (--json: only prints the board's and the PC's time, sets nothing)", ParseRtcGet),
    });
}
