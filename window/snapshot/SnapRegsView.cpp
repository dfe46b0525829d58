// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/snapshot/SnapshotViews.h"

#include "snapshot/dialogs/SnapRegsDlg.h"
#include "window/Widgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QValidator>
#include <QVBoxLayout>

using D = CSnapRegsDlg;

namespace {

// The fast-page fields hold hexadecimal digits, so what is typed is taken in
// upper case; anything else is left for the dialog object to judge.
class CUpperCase : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // QLineEdit takes over the changed input, so a typed "1f" becomes "1F"; as the answer is
        // Acceptable for any input, no keystroke is refused.
        input = input.toUpper();
        return Acceptable;
    }
};

// A field as wide as the digits it holds.
QLineEdit* DigitsField(int id, int digits)
{
    QLineEdit* edit = Edit(id);
    // Measured on a run of zeros, "000" for 3 digits, plus 14 pixels. This sets the width only and
    // is no limit on the length of the text.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0'))) + 14);
    return edit;
}

// A bit field in a column of its own: which bits above it, what they mean
// under it, all three centred on one line, so that each word stands by its
// field.
void AddBitsColumn(QGridLayout* grid, int row, int column, const char* bits, QWidget* field, const char* meaning)
{
    // Takes three grid rows starting at `row`; whatever should stand level with the field belongs
    // in row + 1.
    grid->addWidget(Label(bits, field), row, column, Qt::AlignHCenter);
    grid->addWidget(field, row + 1, column, Qt::AlignHCenter);
    grid->addWidget(Label(meaning), row + 2, column, Qt::AlignHCenter);
}

}  // namespace

CSnapRegsView::CSnapRegsView(CSnapRegsDlg& dlg, QWidget* parent)
    : QDialog(parent)
    , m_dlg(dlg)
{
    setWindowTitle(QString::fromStdString(dlg.Caption()));
    setObjectName("132");

    auto* layout = new QGridLayout;
    layout->addWidget(Build7FFD(), 0, 0);
    layout->addWidget(Build24DF(), 0, 1);
    layout->addWidget(BuildFlags(), 1, 0);
    layout->addWidget(Build1FFD(), 1, 1);
    layout->addWidget(BuildPaging(), 2, 0, 1, 2);
    layout->addLayout(BuildBottomLine(), 3, 0, 1, 2);
    // The group boxes are created without a parent; installing the layout makes them children of
    // the dialog, which then owns them.
    setLayout(layout);

    // By now the builders have registered the controls with m_bind and BuildFlags has created
    // m_interruptMode, which WriteControls dereferences. The handlers are connected too, but they
    // must not fire before BuildFlags has run, since ReadControls uses the same pointer.
    m_dlg.OnInitDialog();
    WriteControls();
}

QLineEdit* CSnapRegsView::BitsField(int id, int digits, std::string CSnapRegsDlg::*bits, void (CSnapRegsDlg::*event)())
{
    QLineEdit* edit = m_bind.Typed(DigitsField(id, digits), bits);
    // textChanged is emitted for changes made in code as well as for typing, so the writing back
    // at the end of React must not raise it again.
    connect(edit, &QLineEdit::textChanged, this, [this, event] { React(event); });
    return edit;
}

QCheckBox* CSnapRegsView::Flag(const char* text, int id, bool CSnapRegsDlg::*flag)
{
    QCheckBox* box = m_bind.Ticked(Check(text, id), flag);
    // clicked comes from the user's click and not from setChecked, so a tick set by WriteControls
    // does not come back as an event. The flags share OnClick, which is not told which box was
    // clicked and has only the members to go by.
    connect(box, &QCheckBox::clicked, this, [this] { React(&CSnapRegsDlg::OnClick); });
    return box;
}

QLineEdit* CSnapRegsView::Taken(QLineEdit* edit, std::string CSnapRegsDlg::*text)
{
    // Only reads: no event is sent and nothing is written back, so the text is not replaced under
    // the user's cursor while it is being typed.
    connect(edit, &QLineEdit::textChanged, this, [this] { ReadControls(); });
    return m_bind.Typed(edit, text);
}

// The bits as typed, the register's value beside them, and what each bit means under them.
QGroupBox* CSnapRegsView::Build7FFD()
{
    auto* group = new QGroupBox("$7FFD Register");
    auto* grid = new QGridLayout(group);
    AddBitsColumn(grid, 0, 0, "D5", BitsField(1043, 1, &D::m_d5, &D::OnChangeBit), "Lock");
    AddBitsColumn(grid, 0, 1, "D4", BitsField(1044, 1, &D::m_d4, &D::OnChangeBit), "Rom A14");
    AddBitsColumn(grid, 0, 2, "D3", BitsField(1045, 1, &D::m_d3, &D::OnChangeBit), "Screen#");
    AddBitsColumn(grid, 0, 3, "D2 - D0", BitsField(1046, 3, &D::m_d2d0, &D::OnChangeBits), "Ram_Bank");
    // Row 1 is the field row of the columns that start at row 0, so the value stands level with
    // the typed bits.
    grid->addWidget(m_bind.Shown(Text(1047), &D::m_text7FFD), 1, 4);
    grid->setColumnStretch(5, 1);            // the room to spare goes right of the fields
    return group;
}

QGroupBox* CSnapRegsView::Build24DF()
{
    QCheckBox* shadowRead = Flag("Shdw &RD", 1031, &D::m_shadowRead);
    QCheckBox* shadowWrite = Flag("Shdw &WR", 1030, &D::m_shadowWrite);
    CUpDown* clockSpin = UpDown(1049);
    // The same read, react, write sequence as React, spelled out because OnClockSpin needs the
    // step as an argument and React takes only events without one. Reading first keeps bits typed
    // so far from being overwritten by the writing back.
    connect(clockSpin, &CUpDown::stepped, this, [this](int proposedDelta) {
        ReadControls();
        m_dlg.OnClockSpin(proposedDelta);
        WriteControls();
    });
    QLabel* clockText = m_bind.Shown(Text(1050), &D::m_clockText);
    clockText->setAlignment(Qt::AlignCenter);
    KeepWidthFor(clockText, "28MHz/100", 8);

    auto* group = new QGroupBox("$24DF Register");
    auto* grid = new QGridLayout(group);
    grid->addWidget(shadowRead, 0, 0, 1, 2);
    grid->addWidget(shadowWrite, 0, 2, 1, 2);
    // Starting at row 1 below the two flags, this column puts its field in row 2 and its meaning
    // in row 3; the clock controls and their label use the same two rows to line up with it.
    AddBitsColumn(grid, 1, 0, "D5 - D3", BitsField(1048, 3, &D::m_d5d3, &D::OnChangeBits), "MSB Rom");
    auto* clock = new QHBoxLayout;
    clock->addWidget(clockSpin);
    clock->addWidget(clockText);
    grid->addLayout(clock, 2, 1, 1, 2);
    grid->addWidget(Label("Clock", clockSpin), 3, 1, 1, 2, Qt::AlignHCenter);
    grid->addWidget(m_bind.Shown(Text(1051), &D::m_text24DF), 2, 3);
    grid->setColumnStretch(4, 1);
    return group;
}

QGroupBox* CSnapRegsView::BuildFlags()
{
    QCheckBox* intEnable = Flag("&INT enable", 1052, &D::m_intEnable);
    m_interruptMode = new QButtonGroup(this);
    auto* modes = new QHBoxLayout;
    const char* modeTexts[] = {"IM 0", "IM 1", "IM 2"};
    for (int i = 0; i < 3; ++i) {
        QRadioButton* radio = Radio(modeTexts[i], 1053 + i);
        // The group id is the mode number itself, apart from the control id: "IM 1" has control id
        // 1054 but group id 1, so checkedId() can be stored in the dialog object's m_interruptMode
        // without conversion.
        m_interruptMode->addButton(radio, i);
        modes->addWidget(radio);
    }
    // One connection on the group serves all three buttons. Like clicked, buttonClicked is not
    // emitted when code checks a button, so WriteControls does not trigger it.
    connect(m_interruptMode, &QButtonGroup::buttonClicked, this, [this] { React(&CSnapRegsDlg::OnClick); });

    auto* group = new QGroupBox("Flags");
    auto* grid = new QGridLayout(group);
    grid->addWidget(intEnable, 0, 0);
    grid->addLayout(modes, 0, 1, 1, 2);
    AddGridRow(grid, 1,
               {Flag("128K &mode", 1058, &D::m_mode128K), Flag("Dou&ble INT", 1071, &D::m_doubleInt),
                Flag("Conte&xt OFF", 1072, &D::m_contextOff)});
    AddGridRow(grid, 2,
               {Flag("nonst. &Lock", 1073, &D::m_nonstLock), Flag("&ULA +", 1125, &D::m_ulaPlus),
                m_bind.Shown(Text(1056), &D::m_textFlags)});
    return group;
}

QGroupBox* CSnapRegsView::Build1FFD()
{
    auto* group = new QGroupBox("$1FFD Register");
    auto* column = new QVBoxLayout(group);
    column->addWidget(Flag("D&2", 1087, &D::m_1ffdD2));
    column->addWidget(Flag("D&1", 1086, &D::m_1ffdD1));
    column->addWidget(Flag("D0 (&Special Mode)", 1085, &D::m_1ffdD0));
    return group;
}

// "0 - $3FFF Paging Registers": the three fast-page values in hexadecimal.
QGroupBox* CSnapRegsView::BuildPaging()
{
    QLineEdit* fastPage54DF = Taken(DigitsField(1122, 3), &D::m_fastPage54DFText);
    QLineEdit* ddrMsb64DF = Taken(DigitsField(1123, 3), &D::m_ddrMsb64DFText);
    QLineEdit* fastPage7F = Taken(DigitsField(1124, 3), &D::m_fastPage7FText);
    for (QLineEdit* edit : {fastPage54DF, ddrMsb64DF, fastPage7F})
        edit->setValidator(new CUpperCase(edit));
    auto* group = new QGroupBox("0 - $3FFF Paging Registers");
    auto* grid = new QGridLayout(group);
    AddGridRow(grid, 0, {Label("&Quendor Fastpage ($54DF)", fastPage54DF), fastPage54DF});
    AddGridRow(grid, 1, {Label("&FPGA Quendor DDR_MSB ($64DF)", ddrMsb64DF), ddrMsb64DF});
    AddGridRow(grid, 2, {Label("&Plexo+ Fastpage ($7F)", fastPage7F), fastPage7F, Label("00 = Automatic")});
    // Placed in column 2 under "00 = Automatic", so that the two hints read as one legend.
    grid->addWidget(Label("1F = No FastPaging"), 3, 2);
    grid->setColumnStretch(3, 1);
    return group;
}

// The slot's time, the stack pointer, OK and Cancel.
QHBoxLayout* CSnapRegsView::BuildBottomLine()
{
    auto* bottom = new QHBoxLayout;
    QLineEdit* slotTime = Taken(Edit(1077), &D::m_slotText);
    bottom->addWidget(Label("Slot &date/time", slotTime));
    // The stretch of 1 gives this field the width to spare in the line.
    bottom->addWidget(slotTime, 1);
    bottom->addSpacing(12);
    bottom->addWidget(m_bind.Shown(Text(1057), &D::m_spText));
    bottom->addSpacing(12);
    bottom->addWidget(OkCancel(this));
    return bottom;
}

void CSnapRegsView::accept()
{
    // OnOK judges the members, not the controls, so they are brought up to date first. The dialog
    // closes only when OnOK returns true.
    ReadControls();
    if (m_dlg.OnOK())
        QDialog::accept();
    else
        WriteControls();                     // a refused OK shows the fields as the dialog left them
}

void CSnapRegsView::React(void (CSnapRegsDlg::*event)())
{
    // Without this read the event would work on old members, and WriteControls would then undo
    // what the user just did. Clicking "IM 2" while IM 1 is set, for example, stores 2 in
    // m_interruptMode, runs OnClick, and then checks whichever button the member names, so the
    // dialog object has the last word.
    ReadControls();
    (m_dlg.*event)();
    WriteControls();
}

void CSnapRegsView::ReadControls()
{
    m_bind.Read(m_dlg);
    m_dlg.m_interruptMode = m_interruptMode->checkedId();   // -1 when none is checked
}

void CSnapRegsView::WriteControls()
{
    m_bind.Write(m_dlg);
    // An exclusive group cannot show "none checked"; lift that for the moment of writing.
    m_interruptMode->setExclusive(false);
    // A mode of 1 unchecks button 0, checks button 1 and unchecks button 2; -1 matches no index
    // and leaves all three unchecked. In an exclusive group Qt would refuse to uncheck the checked
    // button.
    for (int i = 0; i < 3; ++i)
        SetCheckedQuietly(m_interruptMode->button(i), m_dlg.m_interruptMode == i);
    // Must be restored, or later clicks could leave several modes checked at once.
    m_interruptMode->setExclusive(true);
}
