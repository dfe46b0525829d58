// SPDX-License-Identifier: GPL-3.0-or-later
// The six machine registers: the request, the panel, the five writes and the
// up-down controls.

#include "link/Session.h"
#include "app/TextUtil.h"
#include "link/Bytes.h"
#include "link/MonitorProtocol.h"
#include "link/exchanges/RegisterExchange.h"
#include "link/commands/LinkCommands.h"
#include "link/commands/RegisterPanel.h"

#include <algorithm>
#include <functional>

namespace {

constexpr const char* kClockTexts[8] = {"3.5MHz",   "7MHz",      "14MHz",     "21Mhz",
                                        "7MHz/100", "14MHz/100", "28MHz/100", "42MHz/100"};

// Which controls each hardware type can use: DDRmsb, "Flash WR Enable",
// "Fastpage on $C000", and the two shadow check boxes.
struct CPanelEnabling { bool ddrMsb, flashWrite, fastpageC000, shadow; };
constexpr CPanelEnabling kEnablingByType[kHardwareTypeCount] = {
    {false, true, false, false},
    {false, true, false, true},
    {true, false, true, false},
    {false, false, true, false},
};

}  // namespace

const char* ClockText(int index)
{
    return kClockTexts[index & 7];
}

namespace {

// Each check box or radio button of a group with the bit of the group's
// register it stands for. `visit(box, bit)` is called for each of them.
template <class Controls, class Visit>
void ForEachGroupBox(Controls& c, PanelGroup group, Visit visit)
{
    switch (group) {
    case PanelGroup::Reg7FFD: visit(c.screen, 3); visit(c.romA14, 4); visit(c.lock, 5); break;
    case PanelGroup::Reg1FFD: visit(c.d0SpecialMode, 0); visit(c.d1, 1); visit(c.d2RomA15, 2); break;
    case PanelGroup::Reg24DF: visit(c.shadowWrite, 6); visit(c.shadowRead, 7); break;
    case PanelGroup::Reg34DF:
        visit(c.mode128K, 0); visit(c.int2, 1); visit(c.flashWriteEnable, 4);
        visit(c.contextDisable, 5); visit(c.regsLock, 6); visit(c.fastpageC000, 7);
        break;
    case PanelGroup::Reg54DF: visit(c.ramRom, 5); visit(c.fastPage, 6); visit(c.fastPageWrite, 7); break;
    }
}

// The bits of the group's register that its boxes set, the others 0.
int GroupBoxesValue(const CMainControls& c, PanelGroup group)
{
    int value = 0;
    ForEachGroupBox(c, group, [&value](const auto& box, int bit) { value += static_cast<int>(box) << bit; });
    return value;
}

}  // namespace

void SetGroupBoxes(CMainControls& c, PanelGroup group, uint8_t v)
{
    ForEachGroupBox(c, group, [v](auto& box, int bit) { box = Bit(v, bit); });
}

namespace {
// A register reply of the wrong length is most often the wrong board type:
// types 0 and 1 answer with 6 bytes, 2 and 3 with 7, at different speeds.
constexpr const char* kCheckHardwareHint =
    "\nCheck Options > Hardware: the type chosen there must be this board's, as it sets "
    "the line speed and the length of the register reply.";
constexpr const char* kLockHint =
    "\n\"Non-standard regs LOCK\" is set on the board: clear it in \"$34DF Settings\" and "
    "press that group's Update, then try again.";
}  // namespace

Outcome RequestRegisters(CSession& dlg)
{
    const CRegisterRead read = ReadRegisters(dlg.m_link.port, RegisterReplyLength(dlg.m_hardwareType));
    if (read.result != RegisterRead::Read) {
        dlg.Message(std::string(RegisterReadMessage(read.result)) + kCheckHardwareHint);
        return Outcome::Failed;
    }
    dlg.m_link.regs.reg7FFD = read.values[0];
    dlg.m_link.regs.reg24DF = read.values[1];
    dlg.m_link.regs.reg34DF = read.values[2];
    dlg.m_link.regs.reg1FFD = read.values[3];
    dlg.m_link.regs.reg54DF = read.values[4];
    if (RegisterReplyLength(dlg.m_hardwareType) == 7)
        dlg.m_link.regs.reg64DF = read.values[5];
    dlg.m_link.regs.ramBank = dlg.m_link.regs.reg7FFD & 7;
    dlg.m_link.regs.romBank = ((dlg.m_link.regs.reg24DF >> 3) & 7) << 2 | Bit(dlg.m_link.regs.reg1FFD, 2) << 1 | Bit(dlg.m_link.regs.reg7FFD, 4);
    dlg.m_link.regs.clockIndex = dlg.m_link.regs.reg24DF & 7;
    dlg.m_link.regs.fastPageBank = dlg.m_link.regs.reg54DF & 0x1F;
    RefreshRegisterPanel(dlg);
    return Outcome::Done;
}

void RefreshRegisterPanel(CSession& dlg)
{
    const RegisterState& r = dlg.m_link.regs;
    CMainControls& c = dlg.m_controls;
    c.current7FFD = Format("$%02X", r.reg7FFD);
    c.ramBankText = Format("%d", r.ramBank);
    c.romBankText = Format("$ %X", r.romBank);
    c.clockText = ClockText(r.clockIndex);

    c.current1FFD = Format("$%02X", r.reg1FFD);
    c.current24DF = Format("$%02X", r.reg24DF);
    c.current34DF = Format("$%02X", r.reg34DF);
    c.value54DF = Format("$%02X", r.reg54DF);
    SetGroupBoxes(c, PanelGroup::Reg7FFD, r.reg7FFD);
    SetGroupBoxes(c, PanelGroup::Reg1FFD, r.reg1FFD);
    SetGroupBoxes(c, PanelGroup::Reg24DF, r.reg24DF);
    SetGroupBoxes(c, PanelGroup::Reg34DF, r.reg34DF);
    SetGroupBoxes(c, PanelGroup::Reg54DF, r.reg54DF);

    c.fastPageBankText = Format("%d", r.fastPageBank);
    c.value64DF = Format("$%02X", r.reg64DF);
    c.ddrMsbText = Format("%d", r.ddrMsb);

    dlg.m_transfer.bank = r.reg7FFD & 7;
    UpdateMemoryMapText(dlg);

    if (IsKnownHardware(dlg.m_hardwareType)) {
        const CPanelEnabling& e = kEnablingByType[dlg.m_hardwareType];
        c.ddrMsbEnabled = e.ddrMsb;
        c.flashWriteEnabled = e.flashWrite;
        c.fastpageC000Enabled = e.fastpageC000;
        c.shadowEnabled = e.shadow;
    } else {
        c.shadowEnabled = false;             // the others stay as they were
    }
    dlg.UpdateData(false);
}

void UpdateMemoryMapText(CSession& dlg)
{
    if (Bit(dlg.m_link.regs.reg34DF, 7) && Bit(dlg.m_link.regs.reg54DF, 6))
        dlg.m_controls.memoryMapBank = Format("FastPage $%d", (dlg.m_link.regs.reg54DF & 0x3F) + 32 * dlg.m_link.regs.reg64DF);
    else
        dlg.m_controls.memoryMapBank = Format("Ram_Bank %d", dlg.m_transfer.bank);
    dlg.UpdateData(false);
}

// The write is done once the monitor acknowledged it; the panel then shows
// the registers as read back (a read-back that goes unanswered says so itself).
Outcome WriteRegister(CSession& dlg, uint8_t letter, const uint8_t* values, int count)
{
    const RegisterWrite result = WriteRegisterBytes(dlg.m_link.port, letter, values, count);
    if (result != RegisterWrite::Written)
        dlg.Message(std::string(RegisterWriteMessage(result)) + (result == RegisterWrite::WriteProtected ? kLockHint : ""));
    // After a refused write the panel goes back to what the board holds.
    if (result == RegisterWrite::Written || result == RegisterWrite::WriteProtected)
        RequestRegisters(dlg);
    return result == RegisterWrite::Written ? Outcome::Done : Outcome::Failed;
}

namespace {

// The common start of the five "Update" buttons: the panel as the user left
// it, and a log-in that does not read the registers over it.
bool PrepareUpdate(CSession& dlg)
{
    dlg.m_link.skipRegisterRequest = true;
    if (EnsureLoggedIn(dlg))
        return true;
    dlg.m_link.skipRegisterRequest = false;       // the next log-in must read the registers again
    return false;
}

// One group's "Update" once the panel is read: the log-in, then the group's
// register made of its boxes and of `kept()` (the bits the boxes do not
// stand for, taken after the log-in), written with `letter`.
Outcome UpdateGroup(CSession& dlg, PanelGroup group, uint8_t letter, uint8_t& reg, const std::function<int()>& kept)
{
    if (!PrepareUpdate(dlg))
        return Outcome::Failed;
    reg = static_cast<uint8_t>(kept() + GroupBoxesValue(dlg.m_controls, group));
    return WriteRegister(dlg, letter, &reg, 1);
}

int NothingKept() { return 0; }

}  // namespace

Outcome OnUpdate7FFD(CSession& dlg)
{
    dlg.UpdateData(true);
    const RegisterState& r = dlg.m_link.regs;
    return UpdateGroup(dlg, PanelGroup::Reg7FFD, Monitor::kWrite7FFD, dlg.m_link.regs.reg7FFD,
                       [&r] { return r.ramBank + (r.reg7FFD & 0xC0); });
}

Outcome OnUpdate1FFD(CSession& dlg)
{
    dlg.UpdateData(true);
    if ((dlg.m_link.regs.reg1FFD & 7) == 0 && GroupBoxesValue(dlg.m_controls, PanelGroup::Reg1FFD) == 0) {
        dlg.Message("Nothing to Update");
        return Outcome::Refused;
    }
    return UpdateGroup(dlg, PanelGroup::Reg1FFD, Monitor::kWrite1FFD, dlg.m_link.regs.reg1FFD, NothingKept);
}

Outcome OnUpdate24DF(CSession& dlg)
{
    dlg.UpdateData(true);
    const RegisterState& r = dlg.m_link.regs;
    return UpdateGroup(dlg, PanelGroup::Reg24DF, Monitor::kWrite24DF, dlg.m_link.regs.reg24DF,
                       [&r] { return r.clockIndex + 8 * ((r.romBank >> 2) & 7); });
}

Outcome OnUpdate34DF(CSession& dlg)
{
    dlg.UpdateData(true);
    return UpdateGroup(dlg, PanelGroup::Reg34DF, Monitor::kWrite34DF, dlg.m_link.regs.reg34DF, NothingKept);
}

// $54DF goes with $64DF (the DDR bits above the fast page), in one write of two bytes.
Outcome OnUpdate54DF(CSession& dlg)
{
    dlg.UpdateData(true);
    if (!PrepareUpdate(dlg))
        return Outcome::Failed;
    RegisterState& r = dlg.m_link.regs;
    r.reg54DF = static_cast<uint8_t>(r.fastPageBank + GroupBoxesValue(dlg.m_controls, PanelGroup::Reg54DF));
    r.reg64DF = r.ddrMsb;
    const uint8_t values[2] = {r.reg54DF, r.ddrMsb};
    const Outcome written = WriteRegister(dlg, Monitor::kWrite54DF64DF, values, 2);
    RequestRegisters(dlg);
    return written;
}

// Up-down controls: the upper arrow proposes a negative change.
void OnRamBankSpin(CSession& dlg, int proposedDelta)
{
    dlg.m_link.regs.ramBank = static_cast<uint8_t>(std::clamp(dlg.m_link.regs.ramBank - proposedDelta, 0, 7));
    RefreshRegisterPanel(dlg);
}

void OnRomBankSpin(CSession& dlg, int proposedDelta)
{
    if (proposedDelta < 0 && dlg.m_link.regs.romBank < 28)
        dlg.m_link.regs.romBank += 4;
    else if (proposedDelta > 0 && dlg.m_link.regs.romBank > 3)
        dlg.m_link.regs.romBank -= 4;
    RefreshRegisterPanel(dlg);
}

namespace {
uint8_t StepWithin(uint8_t value, int proposedDelta, uint8_t top)
{
    if (proposedDelta < 0 && value < top)
        return value + 1;
    if (proposedDelta > 0 && value > 0)
        return value - 1;
    return value;
}
}  // namespace

void OnClockSpin(CSession& dlg, int proposedDelta)
{
    dlg.m_link.regs.clockIndex = StepWithin(dlg.m_link.regs.clockIndex, proposedDelta, 7);
    RefreshRegisterPanel(dlg);
}

void OnFastPageBankSpin(CSession& dlg, int proposedDelta)
{
    dlg.m_link.regs.fastPageBank = StepWithin(dlg.m_link.regs.fastPageBank, proposedDelta, 31);
    RefreshRegisterPanel(dlg);
}

void OnDdrMsbSpin(CSession& dlg, int proposedDelta)
{
    dlg.m_link.regs.ddrMsb = StepWithin(dlg.m_link.regs.ddrMsb, proposedDelta, 63);
    RefreshRegisterPanel(dlg);
}
