// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/DialogViews.h"
#include "window/Widgets.h"
#include "snapshot/dialogs/SnapRegsDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QValidator>
#include <QVBoxLayout>

namespace {

// The fast-page fields hold hexadecimal digits, so what is typed is taken in
// upper case; anything else is left for the dialog object to judge.
class CUpperCase : public QValidator {
public:
    using QValidator::QValidator;
    // Returning Acceptable for whatever was typed means no keystroke is refused; the validator
    // serves only to rewrite the text in place through the reference, so "1f" becomes "1F".
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// The object name is the control's id as a decimal string. Only the width is fixed: no maximum
// length is set, so more characters than widthChars can still be typed, and the dialog object has
// to cope with them.
QLineEdit* Edit(int id, int widthChars)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::number(id));
    // Measured on a run of zeros in the field's own font: a widthChars of 3 measures "000". The 14
    // pixels added below leave room for the frame and margins.
    const int chars = edit->fontMetrics().horizontalAdvance(QString(widthChars, QLatin1Char('0')));
    edit->setFixedWidth(chars + 14);
    return edit;
}

// A label that starts empty and gets its words from the dialog object in WriteControls. Plain text
// keeps Qt from reading those words as markup.
QLabel* Text(int id)
{
    auto* label = new QLabel;
    label->setObjectName(QString::number(id));
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* Label(const char* text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);  // keeps the runs of blanks under the fields
    return label;
}

QCheckBox* Check(const char* text, int id)
{
    auto* box = new QCheckBox(text);
    box->setObjectName(QString::number(id));
    return box;
}

}  // namespace

// Builds the widgets, lets the dialog object set its starting values, shows them, and connects the
// signals last. From then on the values live twice, in the widgets and in m_dlg, and ReadControls
// and WriteControls carry them across. The layouts hand the widgets to their group boxes and to
// this dialog, which delete them.
CSnapRegsView::CSnapRegsView(CSnapRegsDlg& dlg, QWidget* parent)
    : QDialog(parent)
    , m_dlg(dlg)
{
    setWindowTitle(QString::fromStdString(dlg.Caption()));
    setObjectName("132");

    // $7FFD Register
    m_d5 = Edit(1043, 1);
    m_d4 = Edit(1044, 1);
    m_d3 = Edit(1045, 1);
    m_d2d0 = Edit(1046, 3);
    m_text7FFD = Text(1047);
    auto* group7FFD = new QGroupBox("$7FFD Register");
    auto* grid7FFD = new QGridLayout(group7FFD);
    grid7FFD->addWidget(Label("D5"), 0, 0);
    grid7FFD->addWidget(Label("D4"), 0, 1);
    grid7FFD->addWidget(Label("D3"), 0, 2);
    grid7FFD->addWidget(Label("D2 - D0"), 0, 3);
    grid7FFD->addWidget(m_d5, 1, 0);
    grid7FFD->addWidget(m_d4, 1, 1);
    grid7FFD->addWidget(m_d3, 1, 2);
    grid7FFD->addWidget(m_d2d0, 1, 3);
    grid7FFD->addWidget(m_text7FFD, 1, 4);
    // One string spans all five columns, and its runs of blanks place each word under its field. A
    // change to the fields' widths or order needs the blanks adjusted as well.
    grid7FFD->addWidget(Label("Lock  Rom A14   Screen#     Ram_Bank"), 2, 0, 1, 5);
    // Column 5 holds nothing and takes the spare width, which keeps the fields together at the
    // left. The other groups with a stretched last column do the same.
    grid7FFD->setColumnStretch(5, 1);

    // $24DF Register
    m_shadowRead = Check("Shdw RD", 1031);
    m_shadowWrite = Check("Shdw WR", 1030);
    m_d5d3 = Edit(1048, 3);
    // Kept only as a local because it has no value to read back: it reports steps, and the dialog
    // object turns them into the text of m_clockText.
    auto* clockSpin = new CUpDown;
    clockSpin->setObjectName("1049");
    m_clockText = Text(1050);
    m_clockText->setAlignment(Qt::AlignCenter);
    // Room for a text as long as "28MHz/100" from the start, so that stepping through the clock
    // texts does not shift the fields beside it.
    m_clockText->setMinimumWidth(m_clockText->fontMetrics().horizontalAdvance("28MHz/100") + 8);
    m_text24DF = Text(1051);
    auto* group24DF = new QGroupBox("$24DF Register");
    auto* grid24DF = new QGridLayout(group24DF);
    grid24DF->addWidget(m_shadowRead, 0, 0, 1, 2);
    grid24DF->addWidget(m_shadowWrite, 0, 2, 1, 2);
    grid24DF->addWidget(Label("D5 - D3"), 1, 0);
    grid24DF->addWidget(m_d5d3, 2, 0);
    grid24DF->addWidget(clockSpin, 2, 1);
    grid24DF->addWidget(m_clockText, 2, 2);
    grid24DF->addWidget(m_text24DF, 2, 3);
    grid24DF->addWidget(Label("MSB Rom     Clock"), 3, 0, 1, 4);
    grid24DF->setColumnStretch(4, 1);

    // Flags
    m_intEnable = Check("INT enable", 1052);
    // The group only ties the three buttons together and gives them ids; it is no widget, so the
    // layout below places them and the dialog is its parent.
    m_interruptMode = new QButtonGroup(this);
    auto* modes = new QHBoxLayout;
    const char* modeTexts[] = {"IM 0", "IM 1", "IM 2"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(modeTexts[i]);
        radio->setObjectName(QString::number(1053 + i));
        // The id i is the mode's number, so checkedId() gives 0, 1 or 2 for IM 0, IM 1 or IM 2.
        // ReadControls and WriteControls both rely on this.
        m_interruptMode->addButton(radio, i);
        modes->addWidget(radio);
    }
    m_mode128K = Check("128K mode", 1058);
    m_doubleInt = Check("Double INT", 1071);
    m_contextOff = Check("Context OFF", 1072);
    m_nonstLock = Check("nonst. Lock", 1073);
    m_ulaPlus = Check("ULA +", 1125);
    m_textFlags = Text(1056);
    auto* groupFlags = new QGroupBox("Flags");
    auto* gridFlags = new QGridLayout(groupFlags);
    gridFlags->addWidget(m_intEnable, 0, 0);
    gridFlags->addLayout(modes, 0, 1, 1, 2);
    gridFlags->addWidget(m_mode128K, 1, 0);
    gridFlags->addWidget(m_doubleInt, 1, 1);
    gridFlags->addWidget(m_contextOff, 1, 2);
    gridFlags->addWidget(m_nonstLock, 2, 0);
    gridFlags->addWidget(m_ulaPlus, 2, 1);
    gridFlags->addWidget(m_textFlags, 2, 2);

    // $1FFD Register
    m_1ffdD2 = Check("D2", 1087);
    m_1ffdD1 = Check("D1", 1086);
    m_1ffdD0 = Check("D0 (Special Mode)", 1085);
    auto* group1FFD = new QGroupBox("$1FFD Register");
    auto* column1FFD = new QVBoxLayout(group1FFD);
    column1FFD->addWidget(m_1ffdD2);
    column1FFD->addWidget(m_1ffdD1);
    column1FFD->addWidget(m_1ffdD0);

    // 0 - $3FFF Paging Registers
    m_fastPage54DF = Edit(1122, 3);
    m_ddrMsb64DF = Edit(1123, 3);
    m_fastPage7F = Edit(1124, 3);
    // Each field gets a validator of its own, as its child, so the two are deleted together.
    // m_slotText is left out and keeps the case it is typed in.
    for (QLineEdit* edit : {m_fastPage54DF, m_ddrMsb64DF, m_fastPage7F})
        edit->setValidator(new CUpperCase(edit));
    auto* groupPaging = new QGroupBox("0 - $3FFF Paging Registers");
    auto* gridPaging = new QGridLayout(groupPaging);
    gridPaging->addWidget(Label("Quendor Fastpage ($54DF)"), 0, 0);
    gridPaging->addWidget(m_fastPage54DF, 0, 1);
    gridPaging->addWidget(Label("FPGA Quendor DDR_MSB ($64DF)"), 1, 0);
    gridPaging->addWidget(m_ddrMsb64DF, 1, 1);
    gridPaging->addWidget(Label("Plexo+ Fastpage ($7F)"), 2, 0);
    gridPaging->addWidget(m_fastPage7F, 2, 1);
    gridPaging->addWidget(Label("00 = Automatic"), 2, 2);
    gridPaging->addWidget(Label("1F = No FastPaging"), 3, 2);
    gridPaging->setColumnStretch(3, 1);

    // Bottom line
    m_slotText = new QLineEdit;
    m_slotText->setObjectName("1077");
    m_spText = Text(1057);
    auto* buttons = new QDialogButtonBox(Qt::Horizontal);
    buttons->addButton(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName("2");
    // OK goes through this class's accept(), which can refuse to close. Cancel goes straight to
    // QDialog::reject and tells m_dlg nothing; what earlier changes have already copied into m_dlg
    // stays there.
    connect(buttons, &QDialogButtonBox::accepted, this, &CSnapRegsView::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QGridLayout(this);
    layout->addWidget(group7FFD, 0, 0);
    layout->addWidget(group24DF, 0, 1);
    layout->addWidget(groupFlags, 1, 0);
    layout->addWidget(group1FFD, 1, 1);
    layout->addWidget(groupPaging, 2, 0, 1, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_slotText, 1);
    bottom->addSpacing(12);
    bottom->addWidget(m_spText);
    bottom->addSpacing(12);
    bottom->addWidget(buttons);
    layout->addLayout(bottom, 3, 0, 1, 2);

    // The dialog object sets its values first, since WriteControls only copies what it holds. Both
    // run before the connections below, so that filling the fields cannot set off a handler.
    m_dlg.OnInitDialog();
    WriteControls();

    // textChanged also fires when a program sets the text, not only on typing. WriteControls must
    // therefore write without signals, or React would start again from inside itself.
    for (QLineEdit* bit : {m_d5, m_d4, m_d3})
        connect(bit, &QLineEdit::textChanged, this, [this] { React(&CSnapRegsDlg::OnChangeBit); });
    for (QLineEdit* bits : {m_d2d0, m_d5d3})
        connect(bits, &QLineEdit::textChanged, this, [this] { React(&CSnapRegsDlg::OnChangeBits); });
    // The same read, event, write sequence as React, spelled out because this handler takes the
    // step as an argument and React accepts only handlers without one.
    connect(clockSpin, &CUpDown::stepped, this, [this](int proposedDelta) {
        ReadControls();
        m_dlg.OnClockSpin(proposedDelta);
        WriteControls();
    });
    // clicked, unlike toggled, comes from the user's action and not from setChecked, so writing
    // the boxes back does not count as a click.
    for (QCheckBox* box : {m_shadowRead, m_shadowWrite, m_intEnable, m_mode128K, m_doubleInt,
                           m_contextOff, m_nonstLock, m_ulaPlus, m_1ffdD2, m_1ffdD1, m_1ffdD0})
        connect(box, &QCheckBox::clicked, this, [this] { React(&CSnapRegsDlg::OnClick); });
    connect(m_interruptMode, &QButtonGroup::buttonClicked, this, [this] { React(&CSnapRegsDlg::OnClick); });
    // These texts are only copied into m_dlg: no handler runs and nothing is written back while
    // the user is typing.
    for (QLineEdit* text : {m_fastPage54DF, m_ddrMsb64DF, m_fastPage7F, m_slotText})
        connect(text, &QLineEdit::textChanged, this, [this] { ReadControls(); });
}

// Reads the controls once more so that OnOK judges exactly what is on screen. The window closes
// only when OnOK returns true; the base class is named in that call because a plain accept() would
// call this method again.
void CSnapRegsView::accept()
{
    ReadControls();
    if (m_dlg.OnOK())
        QDialog::accept();
    else
        WriteControls();                     // a refused OK shows the fields as the dialog left them
}

// One round for a user's change: all inputs into m_dlg, the handler, then all fields back. A digit
// typed in m_d5 thus reaches OnChangeBit together with every other input, and the handler may
// change any of them. Without the read first, the write would put the old value over what was just
// typed.
void CSnapRegsView::React(void (CSnapRegsDlg::*event)())
{
    ReadControls();
    (m_dlg.*event)();
    WriteControls();
}

// Copies the inputs only. The labels filled by the dialog object are not read, nor is the clock,
// whose state stays in m_dlg. A new input needs a line here and one in WriteControls, or the next
// React loses its value.
void CSnapRegsView::ReadControls()
{
    m_dlg.m_d5 = FromQt(m_d5->text());
    m_dlg.m_d4 = FromQt(m_d4->text());
    m_dlg.m_d3 = FromQt(m_d3->text());
    m_dlg.m_d2d0 = FromQt(m_d2d0->text());
    m_dlg.m_shadowRead = m_shadowRead->isChecked();
    m_dlg.m_shadowWrite = m_shadowWrite->isChecked();
    m_dlg.m_d5d3 = FromQt(m_d5d3->text());
    m_dlg.m_intEnable = m_intEnable->isChecked();
    m_dlg.m_interruptMode = m_interruptMode->checkedId();   // -1 when none is checked
    m_dlg.m_mode128K = m_mode128K->isChecked();
    m_dlg.m_doubleInt = m_doubleInt->isChecked();
    m_dlg.m_contextOff = m_contextOff->isChecked();
    m_dlg.m_nonstLock = m_nonstLock->isChecked();
    m_dlg.m_ulaPlus = m_ulaPlus->isChecked();
    m_dlg.m_1ffdD2 = m_1ffdD2->isChecked();
    m_dlg.m_1ffdD1 = m_1ffdD1->isChecked();
    m_dlg.m_1ffdD0 = m_1ffdD0->isChecked();
    m_dlg.m_fastPage54DFText = FromQt(m_fastPage54DF->text());
    m_dlg.m_ddrMsb64DFText = FromQt(m_ddrMsb64DF->text());
    m_dlg.m_fastPage7FText = FromQt(m_fastPage7F->text());
    m_dlg.m_slotText = FromQt(m_slotText->text());
}

// The counterpart of ReadControls, which also fills the labels that are output only.
void CSnapRegsView::WriteControls()
{
    SetTextQuietly(m_d5, m_dlg.m_d5);
    SetTextQuietly(m_d4, m_dlg.m_d4);
    SetTextQuietly(m_d3, m_dlg.m_d3);
    SetTextQuietly(m_d2d0, m_dlg.m_d2d0);
    SetTextQuietly(m_text7FFD, m_dlg.m_text7FFD);
    SetCheckedQuietly(m_shadowRead, m_dlg.m_shadowRead);
    SetCheckedQuietly(m_shadowWrite, m_dlg.m_shadowWrite);
    SetTextQuietly(m_d5d3, m_dlg.m_d5d3);
    SetTextQuietly(m_clockText, m_dlg.m_clockText);
    SetTextQuietly(m_text24DF, m_dlg.m_text24DF);
    SetCheckedQuietly(m_intEnable, m_dlg.m_intEnable);
    // An exclusive group cannot show "none checked"; lift that for the moment of writing.
    m_interruptMode->setExclusive(false);
    // A mode of 1 checks IM 1 and clears the other two; a mode of -1 matches no button and leaves
    // all three clear.
    for (int i = 0; i < 3; ++i)
        SetCheckedQuietly(m_interruptMode->button(i), m_dlg.m_interruptMode == i);
    // Without this, the user's next click would add a second checked button instead of moving the
    // mark.
    m_interruptMode->setExclusive(true);
    SetCheckedQuietly(m_mode128K, m_dlg.m_mode128K);
    SetCheckedQuietly(m_doubleInt, m_dlg.m_doubleInt);
    SetCheckedQuietly(m_contextOff, m_dlg.m_contextOff);
    SetCheckedQuietly(m_nonstLock, m_dlg.m_nonstLock);
    SetCheckedQuietly(m_ulaPlus, m_dlg.m_ulaPlus);
    SetTextQuietly(m_textFlags, m_dlg.m_textFlags);
    SetCheckedQuietly(m_1ffdD2, m_dlg.m_1ffdD2);
    SetCheckedQuietly(m_1ffdD1, m_dlg.m_1ffdD1);
    SetCheckedQuietly(m_1ffdD0, m_dlg.m_1ffdD0);
    SetTextQuietly(m_fastPage54DF, m_dlg.m_fastPage54DFText);
    SetTextQuietly(m_ddrMsb64DF, m_dlg.m_ddrMsb64DFText);
    SetTextQuietly(m_fastPage7F, m_dlg.m_fastPage7FText);
    SetTextQuietly(m_slotText, m_dlg.m_slotText);
    SetTextQuietly(m_spText, m_dlg.m_spText);
}
