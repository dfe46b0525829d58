// SPDX-License-Identifier: GPL-3.0-or-later
// Commands of the firmware subsystem: ROM uploads, flash banks, bank and chip
// dumps, the FPGA loader and its flash, the board's clock.

#include "app/CompanionDlg.h"
#include "app/TextUtil.h"
#include "cli/CliFrontEnd.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "firmware/exchanges/ClockExchange.h"
#include "firmware/FirmwareState.h"
#include "firmware/commands/FirmwareCommands.h"
#include "snapshot/dialogs/AddrLenDlg.h"

#include <ctime>
#include <vector>

namespace {

constexpr int64_t kLargestBank = 255;        // bank numbers are 8 bits on the line

using Handler = Outcome (*)(CSession&);

template <Handler Run>
CommandRun ParseNoArguments(CArgs&)
{
    return [](CCompanionDlg& dlg, CCliFrontEnd&) { return Run(dlg); };
}

template <Handler Run>
CommandRun ParseFile(CArgs& args)
{
    const std::string file = args.File("FILE");
    return [file](CCompanionDlg& dlg, CCliFrontEnd& ui) {
        ui.QueueFile(file);
        return Run(dlg);
    };
}

// ---- upload-rom32 ------------------------------------------------------------------

CommandRun ParseUploadRom32(CArgs& args)
{
    const std::string file = args.File("FILE");
    const std::optional<std::string> second =
        args.More() ? std::optional<std::string>(args.File("FILE2")) : std::nullopt;
    return [file, second](CCompanionDlg& dlg, CCliFrontEnd& ui) {
        ui.QueueFile(file);
        if (second)
            ui.QueueFile(*second);
        return UploadRom32K(dlg);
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

CommandRun ParseFlashRom(CArgs& args)
{
    const std::string file = args.File("FILE");
    const int64_t bank = args.Number("BANK", 0, kLargestBank);
    return [file, bank](CCompanionDlg& dlg, CCliFrontEnd& ui) {
        ui.QueueFile(file);
        ui.QueueDialog(AnswerBank(bank, true, ui));
        return FlashRom(dlg);
    };
}

CommandRun ParseGetRomBank(CArgs& args)
{
    const int64_t bank = args.Number("BANK", 0, kLargestBank);
    return [bank](CCompanionDlg& dlg, CCliFrontEnd& ui) {
        ui.QueueDialog(AnswerBank(bank, false, ui));
        return GetRomBank(dlg);
    };
}

// ---- fpga-bootload, spi-bootrom: "Load Memory Block" first ---------------------------

struct CRange {
    std::optional<int64_t> address, length;
};

// Fills "Address" and "Length" of the load dialog as a user types them: the
// address first, since typing it resets the length to the rest of the buffer.
ModalAnswer AnswerLoadRange(const CRange& r, CCliFrontEnd& ui)
{
    return AnswerDialog<CAddrLenDlg>([r, &ui](CAddrLenDlg& d) {
        d.OnInitDialog();
        if (r.address) {
            d.m_addressText = DecimalText(*r.address);
            d.OnChangeAddress();
        }
        if (r.length)
            d.m_lengthText = DecimalText(*r.length);
        if (d.OnOK(ui))
            return true;
        ui.Refuse("the dialog \"" + d.Caption() + "\" refused the range");
        return false;
    });
}

CommandRun ParseFpgaBootload(CArgs& args)
{
    const std::string file = args.File("FILE");
    CRange range;
    range.address = args.OptionalNumber("ADDRESS", 0, kTransferBufferSize);
    range.length = args.OptionalNumber("LENGTH", 0, kTransferBufferSize);
    return [file, range](CCompanionDlg& dlg, CCliFrontEnd& ui) {
        ui.QueueDialog(AnswerLoadRange(range, ui));
        ui.QueueFile(file);
        return SerialBootLoad(dlg);
    };
}

// ---- bit-program, spi-bootrom: --verify ------------------------------------------------

// Runs a flash command with "--verify" set for it alone.
Outcome WithVerify(CCompanionDlg& dlg, bool verify, Handler run)
{
    FirmwareState(dlg).verifyFlash = verify;
    const Outcome outcome = run(dlg);
    FirmwareState(dlg).verifyFlash = false;
    return outcome;
}

CommandRun ParseBitProgram(CArgs& args)
{
    const bool verify = args.Flag("--verify");
    const std::string file = args.File("FILE");
    return [file, verify](CCompanionDlg& dlg, CCliFrontEnd& ui) {
        ui.QueueFile(file);
        return WithVerify(dlg, verify, ProgramBitFile);
    };
}

CommandRun ParseSpiBootrom(CArgs& args)
{
    const bool verify = args.Flag("--verify");
    const std::string file = args.File("FILE");
    return [file, verify](CCompanionDlg& dlg, CCliFrontEnd& ui) {
        ui.QueueDialog(AnswerLoadRange({}, ui));
        ui.QueueFile(file);
        return WithVerify(dlg, verify, ProgramSpiBootrom);
    };
}

// "Get RTC Time/Date" as the window's command, or with --json a view for
// scripts: the board's clock read and printed with the PC's, as one JSON
// object; nothing is asked and the PC clock is left alone.
CommandRun ParseRtcGet(CArgs& args)
{
    if (!args.Flag("--json"))
        return [](CCompanionDlg& dlg, CCliFrontEnd&) { return GetRtc(dlg); };
    return [](CCompanionDlg& dlg, CCliFrontEnd& ui) {
        std::tm now{};
        CClockRecord record{};
        if (const Outcome read = ReadBoardClock(dlg, record, now); read != Outcome::Done)
            return read;
        std::tm board{};
        std::string why;
        std::vector<int> bytes(record.begin(), record.end());
        CJsonObject json;
        if (LocalTimeFrom(record.data(), now, board, why))
            json.Text("board", ClockText(board)).Bool("board_valid", true);
        else
            json.Null("board").Bool("board_valid", false).Text("why", why);
        ui.Print(json.Numbers("record", bytes).Text("pc", ClockText(now)).Line());
        return Outcome::Done;
    };
}

}  // namespace

void AddFirmwareCommands(CCommandTable& table)
{
    table.Add({
        {"upload-rom16", "FILE", "\"Upload 16K ROM\"", ParseFile<UploadRom16K>},
        {"upload-rom32", "FILE [FILE2]", "\"Upload 32K ROM\" (FILE2 answers the second file dialog)",
         ParseUploadRom32},
        {"upload-rom64", "FILE", "\"Upload 64K ROM\"", ParseFile<UploadRom64K>},
        {"flash-rom", "FILE BANK", "\"Flash ROM\" with BANK chosen in the bank dialog", ParseFlashRom},
        {"flash-bootrom", "FILE", "\"Flash Bootrom Firmware\"", ParseFile<FlashBootrom>},
        {"get-rom-bank", "BANK", "\"Get Rom Bank\"", ParseGetRomBank},
        {"dump-ram-chip", "", "\"Get FASTPAGE dump of entire RAM Chip\"", ParseNoArguments<DumpRamChip>},
        {"dump-rom-chip", "", "\"Get FASTPAGE dump of entire ROM chip\"", ParseNoArguments<DumpRomChip>},
        {"fpga-bootload", "FILE [ADDRESS [LENGTH]]", "\"Serial BootLoad\"", ParseFpgaBootload},
        {"fpga-reload", "", "\"Reload and Boot Same file\"", ParseNoArguments<ReloadAndBoot>},
        {"bit-program", "FILE [--verify]", "\"Xilinx .bit file SPI Flash Program\"", ParseBitProgram},
        {"bit-compare", "FILE", "\"Xilinx .bit file SPI Flash Compare\"", ParseFile<CompareBitFile>},
        {"spi-bootrom", "FILE [--verify]", "\"SPI Flash $F0000 Bootrom Programming\"", ParseSpiBootrom},
        {"rtc-set", "", "\"Set RTC Time/Date\"", ParseNoArguments<SetRtc>},
        {"rtc-get", "[--json]",
         "\"Get RTC Time/Date\" (--json: only prints the board's and the PC's time, sets nothing)",
         ParseRtcGet},
    });
}
