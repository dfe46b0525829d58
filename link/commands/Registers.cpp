// SPDX-License-Identifier: GPL-3.0-or-later
// The six machine registers: the request, the panel, the five writes and the
// up-down controls.

#include "link/Session.h"
#include "base/TextUtil.h"
#include "link/Bytes.h"
#include "link/MonitorProtocol.h"
#include "link/exchanges/RegisterExchange.h"
#include "link/commands/LinkHandlers.h"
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

void TakeGroupUpDowns(RegisterState& r, PanelGroup group, uint8_t value)
{
    switch (group) {
    case PanelGroup::Reg7FFD: r.ramBank = value & 7; break;
    case PanelGroup::Reg24DF:
        r.clockIndex = value & 7;
        r.romBank = static_cast<uint8_t>((r.romBank & 3) | ((value >> 3) & 7) << 2);
        break;
    case PanelGroup::Reg54DF: r.fastPageBank = value & 0x1F; break;
    case PanelGroup::Reg1FFD:
    case PanelGroup::Reg34DF: break;
    }
}

Outcome RequestRegisters(CSession& session)
{
    const CRegisterReadResult read =
        ReadRegisters(session.Link().port, RegisterReplyLength(session.Config().hardwareType));
    if (!read.ok()) {
        session.Message(RegisterReadProblemText(read) + kCheckHardwareHint);
        return Outcome::Failed;
    }
    RegisterState& r = session.Link().regs;
    r.reg7FFD = read.values[0];
    r.reg24DF = read.values[1];
    r.reg34DF = read.values[2];
    r.reg1FFD = read.values[3];
    r.reg54DF = read.values[4];
    if (RegisterReplyLength(session.Config().hardwareType) == 7)
        r.reg64DF = read.values[5];
    TakeGroupUpDowns(r, PanelGroup::Reg7FFD, r.reg7FFD);
    TakeGroupUpDowns(r, PanelGroup::Reg24DF, r.reg24DF);
    TakeGroupUpDowns(r, PanelGroup::Reg54DF, r.reg54DF);
    // The ROM bank's two low bits come from $1FFD and $7FFD.
    r.romBank = static_cast<uint8_t>((r.romBank & ~3) | Bit(r.reg1FFD, 2) << 1 | Bit(r.reg7FFD, 4));
    RefreshRegisterPanel(session);
    return Outcome::Done;
}

void RefreshRegisterPanel(CSession& session)
{
    const RegisterState& r = session.Link().regs;
    CMainControls& c = session.Controls();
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

    session.Transfer().bank = r.reg7FFD & 7;
    UpdateMemoryMapText(session);

    if (IsKnownHardware(session.Config().hardwareType)) {
        const CPanelEnabling& e = kEnablingByType[session.Config().hardwareType];
        c.ddrMsbEnabled = e.ddrMsb;
        c.flashWriteEnabled = e.flashWrite;
        c.fastpageC000Enabled = e.fastpageC000;
        c.shadowEnabled = e.shadow;
    } else {
        c.shadowEnabled = false;             // the others stay as they were
    }
    session.UpdateData(false);
}

void UpdateMemoryMapText(CSession& session)
{
    const RegisterState& r = session.Link().regs;
    if (Bit(r.reg34DF, 7) && Bit(r.reg54DF, 6))
        session.Controls().memoryMapBank = Format("FastPage $%d", (r.reg54DF & 0x3F) + 32 * r.reg64DF);
    else
        session.Controls().memoryMapBank = Format("Ram_Bank %d", session.Transfer().bank);
    session.UpdateData(false);
}

// The write is done once the monitor acknowledged it; the panel then shows
// the registers as read back (a read-back that goes unanswered says so itself).
Outcome WriteRegister(CSession& session, uint8_t letter, const uint8_t* values, int count)
{
    const CRegisterWriteResult result = WriteRegisterBytes(session.Link().port, letter, values, count);
    const bool writeProtected = result.kind == CRegisterWriteResult::Kind::WriteProtected;
    if (!result.ok())
        session.Message(RegisterWriteProblemText(result) + (writeProtected ? kLockHint : ""));
    // After a refused write the panel goes back to what the board holds.
    if (result.ok() || writeProtected)
        RequestRegisters(session);
    return result.ok() ? Outcome::Done : Outcome::Failed;
}

namespace {

// The common start of the five "Update" buttons: the panel as the user left
// it, and a log-in that does not read the registers over it.
bool PrepareUpdate(CSession& session)
{
    session.Link().skipRegisterRequest = true;
    if (EnsureLoggedIn(session))
        return true;
    session.Link().skipRegisterRequest = false;       // the next log-in must read the registers again
    return false;
}

// One group's "Update" once the panel is read: the log-in, then the group's
// register made of its boxes and of `kept()` (the bits the boxes do not
// stand for, taken after the log-in), written with `letter`.
Outcome UpdateGroup(CSession& session, PanelGroup group, uint8_t letter, uint8_t& reg, const std::function<int()>& kept)
{
    if (!PrepareUpdate(session))
        return Outcome::Failed;
    reg = static_cast<uint8_t>(kept() + GroupBoxesValue(session.Controls(), group));
    return WriteRegister(session, letter, &reg, 1);
}

int NothingKept() { return 0; }

}  // namespace

Outcome OnUpdate7FFD(CSession& session)
{
    session.UpdateData(true);
    const RegisterState& r = session.Link().regs;
    return UpdateGroup(session, PanelGroup::Reg7FFD, Monitor::kWrite7FFD, session.Link().regs.reg7FFD,
                       [&r] { return r.ramBank + (r.reg7FFD & 0xC0); });
}

Outcome OnUpdate1FFD(CSession& session)
{
    session.UpdateData(true);
    if ((session.Link().regs.reg1FFD & 7) == 0 && GroupBoxesValue(session.Controls(), PanelGroup::Reg1FFD) == 0) {
        session.Message("Nothing to Update");
        return Outcome::Refused;
    }
    return UpdateGroup(session, PanelGroup::Reg1FFD, Monitor::kWrite1FFD, session.Link().regs.reg1FFD, NothingKept);
}

Outcome OnUpdate24DF(CSession& session)
{
    session.UpdateData(true);
    const RegisterState& r = session.Link().regs;
    return UpdateGroup(session, PanelGroup::Reg24DF, Monitor::kWrite24DF, session.Link().regs.reg24DF,
                       [&r] { return r.clockIndex + 8 * ((r.romBank >> 2) & 7); });
}

Outcome OnUpdate34DF(CSession& session)
{
    session.UpdateData(true);
    return UpdateGroup(session, PanelGroup::Reg34DF, Monitor::kWrite34DF, session.Link().regs.reg34DF, NothingKept);
}

// $54DF goes with $64DF (the DDR bits above the fast page), in one write of two bytes.
Outcome OnUpdate54DF(CSession& session)
{
    session.UpdateData(true);
    if (!PrepareUpdate(session))
        return Outcome::Failed;
    RegisterState& r = session.Link().regs;
    r.reg54DF = static_cast<uint8_t>(r.fastPageBank + GroupBoxesValue(session.Controls(), PanelGroup::Reg54DF));
    r.reg64DF = r.ddrMsb;
    const uint8_t values[2] = {r.reg54DF, r.ddrMsb};
    const Outcome written = WriteRegister(session, Monitor::kWrite54DF64DF, values, 2);
    RequestRegisters(session);
    return written;
}

// Up-down controls: the upper arrow proposes a negative change.
void OnRamBankSpin(CSession& session, int proposedDelta)
{
    session.Link().regs.ramBank = static_cast<uint8_t>(std::clamp(session.Link().regs.ramBank - proposedDelta, 0, 7));
    RefreshRegisterPanel(session);
}

void OnRomBankSpin(CSession& session, int proposedDelta)
{
    if (proposedDelta < 0 && session.Link().regs.romBank < 28)
        session.Link().regs.romBank += 4;
    else if (proposedDelta > 0 && session.Link().regs.romBank > 3)
        session.Link().regs.romBank -= 4;
    RefreshRegisterPanel(session);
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

void OnClockSpin(CSession& session, int proposedDelta)
{
    session.Link().regs.clockIndex = StepWithin(session.Link().regs.clockIndex, proposedDelta, 7);
    RefreshRegisterPanel(session);
}

void OnFastPageBankSpin(CSession& session, int proposedDelta)
{
    session.Link().regs.fastPageBank = StepWithin(session.Link().regs.fastPageBank, proposedDelta, 31);
    RefreshRegisterPanel(session);
}

void OnDdrMsbSpin(CSession& session, int proposedDelta)
{
    session.Link().regs.ddrMsb = StepWithin(session.Link().regs.ddrMsb, proposedDelta, 63);
    RefreshRegisterPanel(session);
}
