// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/link/RegisterPanel.h"

#include "link/ControlIds.h"
#include "link/commands/LinkHandlers.h"
#include "window/ControlWiring.h"
#include "window/Widgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <initializer_list>

using namespace MainControlId;
using C = CMainControls;

namespace {

// A value text beside an up-down control, in a sunken box so that it reads
// as the value the arrows step, not as a label.
QLabel* ValueBox(QLabel* label, const char* widest)
{
    // The label is changed in place and handed back, so the call can wrap Shown inside the braced
    // list of a Row.
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    KeepWidthFor(label, widest, 10);
    return label;
}

// "Current =" and the value text of a register group.
QHBoxLayout* CurrentRow(const char* caption, QLabel* value)
{
    return Row({Label(caption), value});
}

// A line of a register group: one control, or a row of them.
struct CLine {
    // Both constructors convert implicitly, which lets a braced list mix controls and rows without
    // naming CLine. Each sets one pointer and leaves the other at its null default; Group tells
    // the two kinds apart by that.
    CLine(QWidget* control) : widget(control) {}
    CLine(QLayout* row) : layout(row) {}
    QWidget* widget = nullptr;
    QLayout* layout = nullptr;
};

// The group's lines top to bottom, and its "Update" button at the foot.
QGroupBox* Group(CControlWiring& wiring, const char* title, int updateId, std::initializer_list<CLine> lines)
{
    // The group is created without a parent and belongs to the caller until a layout takes it in.
    // The column is installed on it at once, so the controls added below become its children.
    auto* group = new QGroupBox(title);
    auto* column = new QVBoxLayout(group);
    for (const CLine& line : lines) {
        if (line.layout)
            column->addLayout(line.layout);
        else
            column->addWidget(line.widget);
    }
    // The stretch takes up the spare height between the last line and the button. Groups with
    // fewer lines, such as $1FFD, therefore still have "Update" at the foot when they stand beside
    // taller ones.
    column->addStretch();
    column->addWidget(wiring.CommandButton(updateId));
    return group;
}

}  // namespace

QHBoxLayout* CRegisterPanel::Build(CControlWiring& wiring)
{
    // The order of these calls is the order on screen. The returned layout has no parent yet, and
    // the caller has to install it for the groups to get one.
    auto* groups = new QHBoxLayout;
    groups->addWidget(Build7FFD(wiring));
    groups->addWidget(Build1FFD(wiring));
    groups->addWidget(Build24DF(wiring));
    groups->addWidget(Build34DF(wiring));
    groups->addWidget(Build54DF(wiring));
    return groups;
}

QGroupBox* CRegisterPanel::Build7FFD(CControlWiring& wiring)
{
    // The choice is made ahead of the list because its two buttons go in as separate lines. A
    // QButtonGroup is no widget: it only keeps the buttons exclusive and takes no place in the
    // column, so it needs the owner passed here.
    QButtonGroup* screen = Choice(wiring.Owner(), "Screen 0", kScreen0, "Screen 1", kScreen1, &C::screen);
    return Group(wiring, "$7FFD Settings", kUpdate7FFD,
                 {CurrentRow("Current =", Shown(kCurrent7FFD, &C::current7FFD)),
                  Row({ValueBox(Shown(kRamBankText, &C::ramBankText), "0"), wiring.Stepper(kRamBankSpin, &OnRamBankSpin),
                       Label("Ram_Bank")}),
                  screen->button(0), screen->button(1),
                  Bit("ROM A14", kRomA14, &C::romA14),
                  Bit("Lock", kLock, &C::lock)});
}

QGroupBox* CRegisterPanel::Build1FFD(CControlWiring& wiring)
{
    return Group(wiring, "$1FFD Settings", kUpdate1FFD,
                 {CurrentRow("Current =", Shown(kCurrent1FFD, &C::current1FFD)),
                  Bit("D0 (Special Mode)", kD0SpecialMode, &C::d0SpecialMode),
                  Bit("D1", kD1, &C::d1),
                  Bit("D2 (ROM A15)", kD2RomA15, &C::d2RomA15)});
}

QGroupBox* CRegisterPanel::Build24DF(CControlWiring& wiring)
{
    // The group is kept in a variable so that it can be named before it is returned. Both shadow
    // boxes are bound to the same shadowEnabled member, so they are enabled and disabled together,
    // while each keeps its own tick.
    QGroupBox* group = Group(
        wiring, "$24DF Settings", kUpdate24DF,
        {CurrentRow("Current =", Shown(kCurrent24DF, &C::current24DF)),
         Row({ValueBox(Shown(kClockText, &C::clockText), "28MHz/100"), wiring.Stepper(kClockSpin, &OnClockSpin),
              Label("Z80 Clock")}),
         Row({ValueBox(Shown(kRomBankText, &C::romBankText), "$ 1F"), wiring.Stepper(kRomBankSpin, &OnRomBankSpin),
              Label("MSB Rom_Bank")}),
         Bit("Shdw WR", kShadowWrite, &C::shadowWrite, &C::shadowEnabled),
         Bit("Shdw RD", kShadowRead, &C::shadowRead, &C::shadowEnabled)});
    group->setObjectName(IdName(kGroup24DF));
    return group;
}

QGroupBox* CRegisterPanel::Build34DF(CControlWiring& wiring)
{
    // "Flash WR Enable" and "Fastpage on $C000" each depend on an enabling member of their own, so
    // one can be available while the other is not. The other four boxes pass none and get no such
    // binding.
    QGroupBox* group = Group(wiring, "$34DF Settings", kUpdate34DF,
                             {CurrentRow("Current =", Shown(kCurrent34DF, &C::current34DF)),
                              Bit("128K Mode", kMode128K, &C::mode128K),
                              Bit("INT *2", kInt2, &C::int2),
                              Bit("Flash WR Enable", kFlashWriteEnable, &C::flashWriteEnable, &C::flashWriteEnabled),
                              Bit("Context Disable", kContextDisable, &C::contextDisable),
                              Bit("Non-standard regs LOCK", kRegsLock, &C::regsLock),
                              Bit("Fastpage on $C000", kFastpageC000, &C::fastpageC000, &C::fastpageC000Enabled)});
    group->setObjectName(IdName(kGroup34DF));
    return group;
}

QGroupBox* CRegisterPanel::Build54DF(CControlWiring& wiring)
{
    QButtonGroup* ramRom = Choice(wiring.Owner(), "Ram", kRam, "Rom", kRom, &C::ramRom);
    // Only the arrows follow ddrMsbEnabled. The value box beside them in the last row is not bound
    // to it, so the number is still written while the arrows are disabled.
    CUpDown* ddrMsb = m_bind.EnabledBy(wiring.Stepper(kDdrMsbSpin, &OnDdrMsbSpin), &C::ddrMsbEnabled);
    // Two registers share this group and its single "Update" button, whose command is kUpdate54DF;
    // each has a value text of its own.
    return Group(wiring, "$54DF / $64DF Settings", kUpdate54DF,
                 {CurrentRow("$54DF =", Shown(kValue54DF, &C::value54DF)),
                  Row({Bit("FastPage", kFastPage, &C::fastPage), Bit("WR", kFastPageWrite, &C::fastPageWrite)}),
                  Row({ramRom->button(0), ramRom->button(1)}),
                  Row({ValueBox(Shown(kFastPageBankText, &C::fastPageBankText), "31"),
                       wiring.Stepper(kFastPageBankSpin, &OnFastPageBankSpin), Label("Bank")}),
                  CurrentRow("$64DF =", Shown(kValue64DF, &C::value64DF)),
                  Row({ValueBox(Shown(kDdrMsbText, &C::ddrMsbText), "63"), ddrMsb, Label("DDRmsb")})});
}

QLabel* CRegisterPanel::Shown(int id, std::string CMainControls::*text)
{
    // The binding returns the label it was given, so callers can go on to frame it or put it
    // straight into a row.
    return m_bind.Shown(Text(id), text);
}

QCheckBox* CRegisterPanel::Bit(const char* text, int id, bool CMainControls::*value, bool CMainControls::*enabled)
{
    QCheckBox* box = m_bind.Ticked(Check(text, id), value);
    // A null pointer to member means that no enabling member was given. "Lock" stops at the tick
    // binding, for example, while "Shdw WR" is bound to shadowEnabled as well.
    return enabled ? m_bind.EnabledBy(box, enabled) : box;
}

QButtonGroup* CRegisterPanel::Choice(QObject* owner, const char* first, int firstId, const char* second, int secondId,
                                     int CMainControls::*value)
{
    auto* group = new QButtonGroup(owner);
    // The button ids 0 and 1 are the values the bound int member takes, and callers also fetch the
    // buttons by them with button(0) and button(1). Changing an id therefore changes both the
    // stored value and the lookups. The radio buttons have no parent until a layout takes them in.
    group->addButton(Radio(first, firstId), 0);
    group->addButton(Radio(second, secondId), 1);
    return m_bind.EitherOr(group, value);
}
