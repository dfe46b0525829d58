// SPDX-License-Identifier: GPL-3.0-or-later
// Commands of the serial link, the log-in, the register panel and the block
// transfer fields.

#include "app/CommandTable.h"
#include "app/CompanionDlg.h"
#include "link/ControlIds.h"
#include "base/HardwareType.h"
#include "base/TextUtil.h"
#include "cli/CliFrontEnd.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "link/Bytes.h"
#include "link/PortNames.h"
#include "link/commands/LinkHandlers.h"
#include "link/commands/RegisterPanel.h"

#include <cctype>

namespace {
// Turns the words of each link command into a CommandRun in two stages. A parser reads and checks
// the arguments first, and a usage error is thrown there; the closure it returns later does the
// work with the session and the front end. Closures that stand for a button or menu entry first
// put their values where the window would hold them (main controls, register state or a queued
// dialog answer) and then run the window's command id, so the filling must come before RunCommand.
// The port list, the log-out and the register print do their work without such an id. What the
// closures share is the session's link state and main controls, and AddLinkArgs ties the command
// names to the parsers.
constexpr int64_t kMaxZxAddress = 0xFFFF;
constexpr int64_t kMaxDdrMsb = 63;

std::string Hex02(uint8_t value)
{
    // Two digits with a leading zero, so 7 gives "$07" and 255 gives "$FF".
    return Format("$%02X", value);
}

// ---- ports, serial-port, hardware ----------------------------------------

// The serial devices found, each with what sysfs says of it and the COM
// numbers that reach it; then each COM number that leads somewhere. Runs
// without start-up when it is the only command (see Chain.cpp): nothing is
// created, no port opened, Tarvic.cfg neither read nor written.
CommandRun ParsePorts(CArgs& args)
{
    const bool verbose = args.Flag("--verbose");
    const bool json = args.JsonFlag();
    args.RunsWithoutStartUp(verbose);
    return [verbose, json](CCompanionDlg& session, CCliFrontEnd& ui) {
        const std::vector<CPortInfo> ports = ListSerialPorts(session.Config().startDirectory);
        if (json) {
            // With no devices this stays empty, so a script gets no lines rather than an empty
            // array. The return below also leaves out the COM list and the open line, even with
            // --verbose.
            std::string out;
            for (const CPortInfo& port : ports)
                out += CJsonObject()
                           .Text("device", port.device)
                           .Text("by_id", port.byId)
                           .Text("driver", port.driver)
                           .Text("usb_id", port.usbId)
                           .Text("product", port.product)
                           .Numbers("com", port.comNumbers)
                           .Line();
            ui.PrintJson(out);
            return Outcome::Done;
        }
        std::string out = "Serial devices:\n";
        if (ports.empty())
            out += "  (none found)\n";
        for (const CPortInfo& port : ports) {
            out += "  " + TerminalName(port.device);
            for (int n : port.comNumbers)
                out += Format("  COM%d", n);
            out += "\n";
            if (!port.byId.empty())
                out += "      by-id: " + TerminalName(port.byId) + "\n";
            // Either field is enough for this line: a device with a USB id but no driver shows "?"
            // in the driver's place. The product name is nested here, so it is printed only beside
            // a USB id or a driver.
            if (!port.driver.empty() || !port.usbId.empty()) {
                out += "      driver: " + (port.driver.empty() ? std::string("?") : TerminalName(port.driver));
                if (!port.usbId.empty())
                    out += "  USB " + TerminalName(port.usbId);
                if (!port.product.empty())
                    out += "  \"" + TerminalName(port.product) + "\"";
                out += "\n";
            }
        }
        out += "COM ports:\n";
        bool any = false;
        // Each number is resolved on its own instead of being collected from port.comNumbers, so
        // this list does not depend on what the enumeration above found.
        for (int n = 1; n <= kMaxComPort; ++n) {
            const std::string device = ResolveComPort(n, session.Config().startDirectory);
            if (device.empty())
                continue;                    // a number that leads nowhere
            // The number is padded to two places so that the arrows line up: "COM3  ->" above
            // "COM12 ->".
            out += Format("  COM%-2d -> %s\n", n, TerminalName(device).c_str());
            any = true;
        }
        if (!any)
            out += "  (no COM number leads to a device)\n";
        // Either the command's own flag or the front end's verbose setting adds this line. It
        // reports the session's port as it stands and opens nothing; the low-latency mode is
        // described only for an open port.
        if (verbose || ui.Verbose()) {
            const CSerialPort& port = session.Link().port;
            out += Format("Open line: COM%d -> %s, %s\n", session.Config().comPort,
                          port.DevicePath().empty() ? "(no device)" : TerminalName(port.DevicePath()).c_str(),
                          port.IsOpen() ? LowLatencyNote(port.LowLatencyMode(), port.DevicePath()).c_str() : "not open");
        }
        ui.Print(out);
        return Outcome::Done;
    };
}

CommandRun ParseSerialPort(CArgs& args, int command)
{
    const int port = static_cast<int>(args.Number("N", 1, kMaxComPort));
    return [port, command](CCompanionDlg& session, CCliFrontEnd& ui) {
        // The answer must be queued before RunCommand, which is what brings up the dialog. The
        // port is captured by value because the parser has returned by the time the answer is
        // used.
        ui.QueueDialog(AnswerDialog<CComPortDlg>([port](CComPortDlg& d) {
            d.m_comPort = port;
            d.Refresh();
            return true;
        }));
        return RunCommand(session, command);
    };
}

// The Options > Hardware entry of type T.
CommandRun ParseHardware(CArgs& args, int)
{
    // The range given to Number is what keeps this index inside kHardwareEntries. The id from the
    // command table is ignored, since it belongs to entry 0 whatever T is.
    const int entry = kHardwareEntries[args.Number("T", 0, kHardwareTypeCount - 1)].commandId;
    return [entry](CCompanionDlg& session, CCliFrontEnd&) { return RunCommand(session, entry); };
}

// ---- login, logout, registers ----------------------------------------------

CommandRun ParseLogin(CArgs&, int command)
{
    // The same button id serves log-in and log-out, so it is run only when logged out; otherwise
    // the command already has what it wants and reports Done.
    return [command](CCompanionDlg& session, CCliFrontEnd&) {
        return session.Link().loggedIn ? Outcome::Done : RunCommand(session, command);
    };
}

// A new run does not know whether an earlier one (that crashed) left the
// monitor logged in: the log-out byte goes out whatever this run believes.
// The button, logged in, logs in anew when it finds the monitor gone; this
// only logs out, so it calls the log-out itself.
CommandRun ParseLogout(CArgs&, int)
{
    return [](CCompanionDlg& session, CCliFrontEnd&) {
        if (session.Link().stateKnown && !session.Link().loggedIn)
            return Outcome::Done;            // this run logged out already
        // The second argument is true only while the state is unknown. A run that knows it is
        // logged in passes false; one that knows it is logged out has returned above.
        return LogOut(session, !session.Link().stateKnown);
    };
}

// The register panel as the window shows it.
std::string RegisterPanelText(const CCompanionDlg& session)
{
    // The "$" lines are formatted from the link's registers and the rest are copied from the
    // control texts. Nothing is requested or refreshed here, so the caller must have brought both
    // up to date.
    const RegisterState& r = session.Link().regs;
    const CMainControls& c = session.Controls();
    std::string out;
    out += "$7FFD = " + Hex02(r.reg7FFD) + "\n";
    out += "$1FFD = " + Hex02(r.reg1FFD) + "\n";
    out += "$24DF = " + Hex02(r.reg24DF) + "\n";
    out += "$34DF = " + Hex02(r.reg34DF) + "\n";
    out += "$54DF = " + Hex02(r.reg54DF) + "\n";
    out += "$64DF = " + Hex02(r.reg64DF) + "\n";
    out += "Ram_Bank " + c.ramBankText + "\n";
    out += "MSB Rom_Bank " + c.romBankText + "\n";
    out += "Z80 Clock " + c.clockText + "\n";
    out += "Bank " + c.fastPageBankText + "\n";
    out += "DDRmsb " + c.ddrMsbText + "\n";
    out += "0xC000 - 0xFFFF r/w  " + c.memoryMapBank + "\n";
    return out;
}

CommandRun ParseRegisters(CArgs&)
{
    return [](CCompanionDlg& session, CCliFrontEnd& ui) {
        // The log-in on demand leaves the request to the command, so that the
        // panel is printed only from registers that came.
        session.Link().skipRegisterRequest = true;
        if (!EnsureLoggedIn(session)) {
            // Cleared on failure so that the request is not also skipped at a later log-in in the
            // same run.
            session.Link().skipRegisterRequest = false;
            return Outcome::Failed;
        }
        // Anything but Done, a refusal included, ends as Failed before the print, so old register
        // values are never shown as fresh ones.
        if (RequestRegisters(session) != Outcome::Done)
            return Outcome::Failed;
        ui.Print(RegisterPanelText(session));
        return Outcome::Done;
    };
}

// ---- update -------------------------------------------------------------------

// A check box that the panel disables on some hardware types: a user cannot
// change it there, so neither can `update`.
struct CGuardedBox {
    // Register name without "$", compared as text with CRegisterGroup::name, so the spelling must
    // match that table.
    const char* reg;
    // A mask with exactly one bit set; its position is derived with a count of trailing zeros, so
    // 0x40 gives bit 6.
    uint8_t bit;
    // Members are named by pointer so that one constant table can be applied to whichever
    // session's controls the command runs on.
    bool CMainControls::*box;
    bool CMainControls::*enabled;
    const char* label;
};

const CGuardedBox kGuardedBoxes[] = {
    {"24DF", 0x40, &CMainControls::shadowWrite, &CMainControls::shadowEnabled, "Shdw WR"},
    {"24DF", 0x80, &CMainControls::shadowRead, &CMainControls::shadowEnabled, "Shdw RD"},
    {"34DF", 0x10, &CMainControls::flashWriteEnable, &CMainControls::flashWriteEnabled,
     "Flash WR Enable"},
    {"34DF", 0x80, &CMainControls::fastpageC000, &CMainControls::fastpageC000Enabled,
     "Fastpage on $C000"},
};

// The up-down values of a group, as its controls would step them; each up-down
// step refreshes the panel, which sets the boxes back from the registers.
void SetUpDowns(CCompanionDlg& session, PanelGroup group, uint8_t v, std::optional<uint8_t> ddrMsb)
{
    TakeGroupUpDowns(session.Link().regs, group, v);
    if (ddrMsb)
        session.Link().regs.ddrMsb = *ddrMsb;
    RefreshRegisterPanel(session);
}

struct CRegisterGroup {
    const char* name;
    PanelGroup group;
    // ParseUpdate rejects a VALUE with any bit outside this mask.
    uint8_t panelBits;                       // the bits the group's controls can set
    const char* notOnPanel;                  // what happens to the others
    // The button that is really run for the group; the id in the command table is that of 7FFD
    // alone.
    int updateButton;
};

// Names are upper case without a prefix, the form FindGroup reduces its input to. The reason text
// is empty where the mask is 0xFF, because no 8-bit value can fail that mask.
const CRegisterGroup kRegisterGroups[] = {
    {"7FFD", PanelGroup::Reg7FFD, 0x3F, "bits 6-7 are kept from the register", MainControlId::kUpdate7FFD},
    {"1FFD", PanelGroup::Reg1FFD, 0x07, "bits 3-7 are always written as 0", MainControlId::kUpdate1FFD},
    {"24DF", PanelGroup::Reg24DF, 0xFF, "", MainControlId::kUpdate24DF},
    {"34DF", PanelGroup::Reg34DF, 0xF3, "bits 2-3 are always written as 0", MainControlId::kUpdate34DF},
    {"54DF", PanelGroup::Reg54DF, 0xFF, "", MainControlId::kUpdate54DF},
};

// Takes a copy because it edits the name: "$7ffd", "0x7FFD" and "7ffd" all become "7FFD". The
// result refers to an entry of the static table, so callers may keep the reference.
const CRegisterGroup& FindGroup(std::string name)
{
    if (name.compare(0, 1, "$") == 0)
        name.erase(0, 1);
    else if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X'))
        name.erase(0, 2);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 0x7F can be.
    for (char& ch : name)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (const CRegisterGroup& group : kRegisterGroups)
        if (name == group.name)
            return group;
    throw CUsageError("REG must be 7FFD, 1FFD, 24DF, 34DF or 54DF");
}

// Every group's "Update" is named `update`; REG picks the group.
CommandRun ParseUpdate(CArgs& args, int)
{
    const CRegisterGroup& group = FindGroup(args.Word("REG"));
    const auto value = static_cast<uint8_t>(args.Number("VALUE", 0, 0xFF));
    // For 7FFD, 0x45 leaves 0x40 outside mask 0x3F and is refused; 0x05 leaves nothing and passes.
    // Checking here stops the command before any register state is touched.
    if (value & ~group.panelBits)
        throw CUsageError(Format("$%s: VALUE must lie within mask $%02X (%s)", group.name,
                                 group.panelBits, group.notOnPanel));
    std::optional<uint8_t> ddrMsb;
    if (args.More()) {
        if (std::string(group.name) != "54DF")
            throw CUsageError("DDRMSB belongs to 54DF only");
        ddrMsb = static_cast<uint8_t>(args.Number("DDRMSB", 0, kMaxDdrMsb));
    }

    // Capturing the group by reference holds after the parser returns only because it lives in
    // kRegisterGroups. Value and ddrMsb are locals and must be copied.
    return [&group, value, ddrMsb](CCompanionDlg& session, CCliFrontEnd& ui) {
        const std::string reg = group.name;
        SetUpDowns(session, group.group, value, ddrMsb);
        CMainControls& c = session.Controls();
        // A disabled box is no obstacle as long as VALUE agrees with it. With the shadow boxes
        // disabled and "Shdw WR" clear, 24DF with 0x40 is refused, while 0x00 goes on. The
        // comparison relies on the boxes showing the registers, which the refresh in SetUpDowns
        // has just seen to.
        for (const CGuardedBox& g : kGuardedBoxes)
            if (reg == g.reg && !(c.*g.enabled) && Bit(value, __builtin_ctz(g.bit)) != c.*g.box) {
                ui.Refuse(Format("\"%s\" is disabled for hardware type %d and cannot change",
                                 g.label, session.Config().hardwareType));
                return Outcome::Refused;
            }
        if (ddrMsb && !c.ddrMsbEnabled && *ddrMsb != session.Link().regs.ddrMsb) {
            ui.Refuse(Format("\"DDRmsb\" is disabled for hardware type %d", session.Config().hardwareType));
            return Outcome::Refused;
        }
        // Must follow SetUpDowns, whose refresh would put the boxes back to the old register bits,
        // and precede the button, which acts on the panel.
        SetGroupBoxes(c, group.group, value);
        return RunCommand(session, group.updateButton);
    };
}

// ---- rx, tx, jump ----------------------------------------------------------------

struct CTransferArgs {
    int64_t address;
    int64_t length;
    // Empty when not given, which leaves the buffer address field as it is.
    std::optional<int64_t> offset;
};

CTransferArgs ReadTransferArgs(CArgs& args)
{
    CTransferArgs t;
    t.address = args.Number("ADDRESS", 0, kMaxZxAddress);
    t.length = args.Number("LENGTH", 1, kMaxBlockLength);
    t.offset = args.OptionalNumber("OFFSET", 0, kTransferBufferSize - 1);
    // Each number can be in range while the block still runs past the end. At offset
    // kTransferBufferSize - 1 a length of 1 just fits and 2 is refused. Without OFFSET nothing is
    // checked here, as the start then comes from the field.
    if (t.offset && *t.offset + t.length > kTransferBufferSize)
        throw CUsageError(Format("OFFSET + LENGTH must not pass the end of the %d-byte buffer",
                                 kTransferBufferSize));
    return t;
}

void FillTransferFields(CMainControls& c, const CTransferArgs& t)
{
    c.zxAddress = DecimalText(t.address);
    c.length = DecimalText(t.length);
    if (t.offset)
        c.bufferAddress = DecimalText(*t.offset);
}

// Serves both directions: receive and send take the same fields, and only the command id passed in
// tells them apart.
CommandRun ParseTransfer(CArgs& args, int command)
{
    const CTransferArgs t = ReadTransferArgs(args);
    return [t, command](CCompanionDlg& session, CCliFrontEnd&) {
        FillTransferFields(session.Controls(), t);
        return RunCommand(session, command);
    };
}

CommandRun ParseJump(CArgs& args, int command)
{
    const int64_t address = args.Number("ADDRESS", 0, kMaxZxAddress);
    return [address, command](CCompanionDlg& session, CCliFrontEnd&) {
        session.Controls().jumpAddress = DecimalText(address);
        return RunCommand(session, command);
    };
}
} // namespace

void AddLinkArgs(CCliTable& table)
{
    using namespace MainControlId;
    // OwnCommand rows have no window command, so their parsers take no id. Both log-in rows share
    // kLogIn and therefore need explicit names. The hardware and update rows are listed under the
    // first id of their family, and their parsers pick the real one from the arguments.
    table.Add({
        OwnCommand("ports", "[--json] [--verbose]",
                   "lists the serial devices found (by-id name, driver, USB id, the COM numbers that reach each) "
                   "and the COM numbers that lead to a device; --json: one object per device; --verbose: also "
                   "the open line and its low-latency mode",
                   ParsePorts),
        TableCommand(CommandId::kSerialPort, "N", "{} dialog ended with OK at N (1..32)", ParseSerialPort),
        TableCommand(kHardwareEntries[0].commandId, "T", "Options > Hardware entry T (0..3)", ParseHardware),
        TableCommand(kLogIn, "login", "", "{} when logged out", ParseLogin),
        TableCommand(kLogIn, "logout", "", "\"Log OUT\", sent even when this run has not logged in",
                     ParseLogout),
        OwnCommand("registers", "", "log-in if needed, register request, prints the panel", ParseRegisters),
        TableCommand(kUpdate7FFD, "REG VALUE [DDRMSB]", "the group's controls from VALUE, then its {}",
                     ParseUpdate),
        TableCommand(kRxBlock, "ADDRESS LENGTH [OFFSET]", "transfer fields, then {}", ParseTransfer),
        TableCommand(kTxBlock, "ADDRESS LENGTH [OFFSET]", "transfer fields, then {}", ParseTransfer),
        TableCommand(kJump, "ADDRESS", "jump field, then {}", ParseJump),
    });
}
