// SPDX-License-Identifier: GPL-3.0-or-later
// Commands of the snapshots and the memory files.

#include "app/CommandTable.h"
#include "app/CompanionDlg.h"
#include "base/TextUtil.h"
#include "cli/CliFrontEnd.h"
#include "cli/Commands.h"
#include "cli/Runs.h"
#include "snapshot/dialogs/SnapRegsDlg.h"

namespace {
constexpr int64_t kMaxByte = 0xFF;

// ---- edit-snap -------------------------------------------------------------------

// The options of edit-snap, each the value of one register as the dialog edits it.
struct CSnapRegsEdit {
    std::optional<int64_t> reg7FFD, flags, reg24DF, reg1FFD, fastPage54DF, fastPage7F, ddrMsb64DF;

    bool Any() const
    {
        return reg7FFD || flags || reg24DF || reg1FFD || fastPage54DF || fastPage7F || ddrMsb64DF;
    }
};

const char* Box(bool ticked)
{
    return ticked ? "[x]" : "[ ]";
}

// The dialog's controls, group by group, as the window shows them.
std::string SnapRegsText(const CSnapRegsDlg& d)
{
    std::string out;
    out += Format("$7FFD Register:  D5 \"%s\"  D4 \"%s\"  D3 \"%s\"  D2 - D0 \"%s\"  %s\n",
                  d.m_d5.c_str(), d.m_d4.c_str(), d.m_d3.c_str(), d.m_d2d0.c_str(),
                  d.m_text7FFD.c_str());
    out += Format("$24DF Register:  %s Shdw RD  %s Shdw WR  D5 - D3 \"%s\"  Clock %s  %s\n",
                  Box(d.m_shadowRead), Box(d.m_shadowWrite), d.m_d5d3.c_str(),
                  d.m_clockText.c_str(), d.m_text24DF.c_str());
    const std::string mode = d.m_interruptMode >= 0 && d.m_interruptMode <= 2
                                 ? Format("IM %d", d.m_interruptMode)
                                 : std::string("IM none");
    out += Format("Flags:  %s INT enable  %s  %s 128K mode  %s Double INT  %s Context OFF  "
                  "%s nonst. Lock  %s ULA +  %s\n",
                  Box(d.m_intEnable), mode.c_str(), Box(d.m_mode128K), Box(d.m_doubleInt),
                  Box(d.m_contextOff), Box(d.m_nonstLock), Box(d.m_ulaPlus),
                  d.m_textFlags.c_str());
    out += Format("$1FFD Register:  %s D2  %s D1  %s D0 (Special Mode)\n", Box(d.m_1ffdD2),
                  Box(d.m_1ffdD1), Box(d.m_1ffdD0));
    out += "Quendor Fastpage ($54DF): " + d.m_fastPage54DFText + "\n";
    out += "FPGA Quendor DDR_MSB ($64DF): " + d.m_ddrMsb64DFText + "\n";
    out += "Plexo+ Fastpage ($7F): " + d.m_fastPage7FText + "\n";
    out += d.m_spText + "\n";
    return out;
}

// Types the edits into the dialog: the register bytes through their controls,
// the fast-page values as the hexadecimal texts of their fields.
void TypeSnapRegs(CSnapRegsDlg& d, const CSnapRegsEdit& e)
{
    if (e.reg7FFD)
        d.m_reg7FFD = static_cast<uint8_t>(*e.reg7FFD);
    if (e.flags)
        d.m_flags = static_cast<uint8_t>(*e.flags);
    if (e.reg24DF)
        d.m_reg24DF = static_cast<uint8_t>(*e.reg24DF);
    if (e.reg1FFD)
        d.m_reg1FFD = static_cast<uint8_t>(*e.reg1FFD);
    d.ShowRegisters();
    d.CollectRegisters();
    if (e.fastPage54DF)
        d.m_fastPage54DFText = Format("%02X", static_cast<unsigned>(*e.fastPage54DF));
    if (e.ddrMsb64DF)
        d.m_ddrMsb64DFText = Format("%02X", static_cast<unsigned>(*e.ddrMsb64DF));
    if (e.fastPage7F)
        d.m_fastPage7FText = Format("%02X", static_cast<unsigned>(*e.fastPage7F));
}

CommandRun ParseEditSnap(CArgs& args, int command)
{
    CSnapRegsEdit e;
    // The dialog has no control for bits 6-7 of $7FFD nor 3-7 of $1FFD: they
    // always come out 0, so a value that sets them cannot be entered.
    e.reg7FFD = args.Option("--7ffd", 0, 0x3F);
    e.flags = args.Option("--flags", 0, kMaxByte);
    e.reg24DF = args.Option("--24df", 0, kMaxByte);
    e.reg1FFD = args.Option("--1ffd", 0, 0x07);
    e.fastPage54DF = args.Option("--54df", 0, kMaxByte);
    e.fastPage7F = args.Option("--7f", 0, kMaxByte);
    e.ddrMsb64DF = args.Option("--64df", 0, kMaxByte);
    // Interrupt mode 3 checks no radio button; the dialog cannot produce it.
    if (e.flags && (*e.flags & 0x03) == 0x03)
        throw CUsageError("--flags: bits 1-0 (the interrupt mode) must be 0, 1 or 2");
    const std::string file = args.File("FILE");

    return [file, e, command](CCompanionDlg& session, CCliFrontEnd& ui) {
        bool shown = false;
        ui.QueueFile(file);
        ui.QueueDialog(AnswerDialog<CSnapRegsDlg>([e, &ui, &shown](CSnapRegsDlg& d) {
            d.OnInitDialog();
            ui.Print(SnapRegsText(d));
            shown = true;
            if (!e.Any())
                return false;                // Cancel: the file is left as it is
            TypeSnapRegs(d, e);
            ui.Print("\nwritten:\n" + SnapRegsText(d));
            if (!d.OnOK()) {
                ui.Refuse("the dialog \"Edit SnapShot Registers\" refused OK");
                return false;
            }
            return true;
        }));
        const Outcome outcome = RunCommand(session, command);
        // Without options the command is a view: showing the registers and
        // leaving with Cancel is all it was asked to do.
        if (!e.Any() && shown && outcome == Outcome::Cancelled)
            return Outcome::Done;
        return outcome;
    };
}

// ---- load-block, save-block -----------------------------------------------------

CRange ReadRange(CArgs& args, bool bothOrNone)
{
    CRange r;
    r.address = args.OptionalNumber("ADDRESS", 0, kTransferBufferSize);
    r.length = args.OptionalNumber("LENGTH", 0, kTransferBufferSize);
    if (bothOrNone && r.address && !r.length)
        throw CUsageError("LENGTH is missing: ADDRESS and LENGTH go together");
    if (r.address && r.length && *r.address + *r.length > kTransferBufferSize)
        throw CUsageError(Format("ADDRESS + LENGTH must not pass the end of the %d-byte buffer",
                                 kTransferBufferSize));
    return r;
}

CommandRun ParseLoadBlock(CArgs& args, int command)
{
    const std::string file = args.File("FILE");
    return RangeThenFile(file, ReadRange(args, false), command);
}

CommandRun ParseSaveBlock(CArgs& args, int command)
{
    const std::string file = args.File("FILE");
    return RangeThenFile(file, ReadRange(args, true), command);
}
} // namespace

void AddSnapshotArgs(CCliTable& table)
{
    using namespace CommandId;
    table.Add({
        TableCommand(kSnapshot16K, "FILE", "{}", ParseFile),
        TableCommand(kSnapshot48K, "FILE", "{}", ParseFile),
        TableCommand(kSnapshot128K, "FILE", "{}", ParseFile),
        TableCommand(kUploadSnapshot, "FILE", "{}", ParseFile),
        TableCommand(kEditSnapshot,
                     "FILE [--7ffd V] [--flags V] [--24df V] [--1ffd V] [--54df V] [--7f V] [--64df V]",
                     "{}: prints the registers; with options sets them, OK", ParseEditSnap),
        TableCommand(kLoadMemoryBlock, "FILE [ADDRESS [LENGTH]]", "{}", ParseLoadBlock),
        TableCommand(kSaveMemoryBlock, "FILE [ADDRESS LENGTH]", "{}", ParseSaveBlock),
        TableCommand(kDummyReceive, "", "{}", ParseNoArguments),
        // The help line shows the entry's "&&" as its menu text writes it.
        TableCommand(kReloadAndJump, "", "\"Reload && JP (firmware debug)\"", ParseNoArguments),
    });
}
