// SPDX-License-Identifier: GPL-3.0-or-later
// The SD/MMC menu's dialogs on screen.

#include "window/card/CardViews.h"

#include "window/Widgets.h"

#include "base/FrontEnd.h"
#include "card/dialogs/BackupDlg.h"
#include "card/dialogs/FatEditDlg.h"
#include "card/dialogs/ImageSeqDlg.h"
#include "card/dialogs/RawCardDlg.h"
#include "card/formats/CardLayout.h"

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
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Two radio buttons "KB" and "MB" with the given ids, in a group whose ids
// are the units 0 and 1.
QButtonGroup* Units(QObject* owner, QHBoxLayout* row, int kbId, int mbId)
{
    // Each pair needs a group of its own: radio buttons under one parent exclude each other by
    // default, so choosing the length's unit would clear the position's. The ids 0 and 1 belong to
    // the group and have nothing to do with the control ids passed in.
    auto* group = new QButtonGroup(owner);
    const std::pair<const char*, int> buttons[] = {{"KB", kbId}, {"MB", mbId}};
    for (int unit = 0; unit < 2; ++unit) {
        QRadioButton* radio = Radio(buttons[unit].first, buttons[unit].second);
        group->addButton(radio, unit);
        row->addWidget(radio);
    }
    return group;
}

}  // namespace

// ---- Edit SD/MMC Fat ---------------------------------------------------------------

using D = CFatEditDlg;

CFatEditView::CFatEditView(CFatEditDlg& dlg, CFrontEnd& ui, QWidget* parent)
    : QDialog(parent), m_dlg(dlg), m_ui(ui)
{
    setWindowTitle(QString::fromStdString(dlg.Caption()));
    setObjectName("133");

    auto* layout = new QVBoxLayout(this);
    // Each call of Shown ties a widget to a text of the dialog object and hands the widget back
    // for the layout. Nothing is filled in yet; WriteControls at the end does that for all of
    // them, so it has to come after the last one is bound.
    layout->addWidget(m_bind.Shown(Text(1105), &D::m_offsetText));
    layout->addWidget(m_bind.Shown(Text(1129), &D::m_fatSizeText));
    layout->addLayout(BuildHeaderRow());
    layout->addWidget(BuildSectorGroup());
    layout->addLayout(BuildEntryGrid());
    layout->addWidget(m_bind.Shown(Text(1127), &D::m_firstDataText));
    layout->addWidget(m_bind.Shown(Text(1128), &D::m_absoluteDataText));
    layout->addWidget(OkCancel(this));
    WriteControls();
}

// A button that ends the dialog with its own action. Enter on it, focused,
// presses it; elsewhere Enter is OK.
QPushButton* CFatEditView::ActionButton(const char* text, int id, int action)
{
    QPushButton* button = Button(text, id);
    button->setAutoDefault(true);
    // Captured by value, since the click comes long after this method has returned.
    connect(button, &QPushButton::clicked, this, [this, action] { EndWith(action); });
    return button;
}

// The first two bytes of the sector loaded, as typed and as they read.
QHBoxLayout* CFatEditView::BuildHeaderRow()
{
    QLineEdit* header = m_bind.Shown(Edit(1060), &D::m_headerText);
    header->setAlignment(Qt::AlignCenter);
    // Each edit goes straight to the dialog object, which is why accept has no field to read.
    connect(header, &QLineEdit::textEdited, this, [this](const QString& text) { m_dlg.OnHeaderChanged(FromQt(text)); });

    auto* row = new QHBoxLayout;
    row->addWidget(Label("&First two bytes of current Fat sector:", header));
    row->addWidget(header);
    row->addWidget(m_bind.Shown(Text(1126), &D::m_headerLabel), 1);
    return row;
}

QGroupBox* CFatEditView::BuildSectorGroup()
{
    CUpDown* sectorSpin = UpDown(1065);
    // The spin box reports only a step; the dialog object keeps the sector number and settles what
    // the step makes of it. Stepping does not load a sector: that takes the Load Sector button,
    // which ends the dialog with kLoadSector.
    connect(sectorSpin, &CUpDown::stepped, this, [this](int delta) {
        m_dlg.OnSectorSpin(delta);
        WriteControls();
    });
    QPushButton* special = ActionButton("Special Task", 1076, CFatEditDlg::kSpecialTask);
    special->hide();

    auto* group = new QGroupBox("Select Fat Sector");
    auto* row = new QHBoxLayout(group);
    row->addWidget(Label("F&at Sector #", sectorSpin));
    row->addWidget(m_bind.Shown(Text(1066), &D::m_fatSectorText));
    row->addWidget(sectorSpin);
    row->addWidget(ActionButton("&Load Sector", 1067, CFatEditDlg::kLoadSector));
    row->addWidget(special);
    row->addStretch(1);
    return group;
}

// The slot: its number, its name and its type, each with what changes it.
QGridLayout* CFatEditView::BuildEntryGrid()
{
    QLabel* globalSlot = m_bind.Shown(Text(1062), &D::m_globalSlotText);
    QLineEdit* name = m_bind.Shown(Edit(1063), &D::m_nameText);
    name->setMaxLength(64);                  // the dialog object cuts to 32 and shows it
    QLabel* type = m_bind.Shown(Text(1131), &D::m_typeText);
    // The width has to be fixed for both labels, as the same column holds the slot number above
    // and the type below.
    KeepTypeWidth(type, globalSlot);
    CUpDown* slotSpin = UpDown(1061);
    CUpDown* typeSpin = UpDown(1132);
    ConnectEntry(slotSpin, name, typeSpin);

    auto* entry = new QGridLayout;
    AddGridRow(entry, 0, {Label("&Slot #", slotSpin), globalSlot, slotSpin, name,
                          ActionButton("&Edit This Entry", 1064, CFatEditDlg::kEditEntry)});
    AddGridRow(entry, 1, {Label("&Type:", typeSpin), type, typeSpin});
    entry->addWidget(ActionButton("Raw&RD", 1133, CFatEditDlg::kRawRead), 1, 3, Qt::AlignRight);
    entry->addWidget(ActionButton("Raw&WR", 1134, CFatEditDlg::kRawWrite), 1, 4);
    // The name's column takes the spare width, so the labels and arrows to its left keep their
    // places when the dialog is widened.
    entry->setColumnStretch(3, 1);
    return entry;
}

// The type's text takes the room of the widest one, so that its arrows stay
// where they are whatever type they step to.
void CFatEditView::KeepTypeWidth(QLabel* type, QLabel* globalSlot)
{
    // Four digits are the starting width, so the slot number has room even if every type text is
    // narrower.
    int widest = globalSlot->fontMetrics().horizontalAdvance("8191");
    // All 256 values of the type byte are measured. The counter is an int because a uint8_t would
    // wrap from 255 to 0 and the loop would never end.
    for (int code = 0; code < 256; ++code)
        widest = std::max(widest, type->fontMetrics().horizontalAdvance(
                                      QString::fromStdString(SlotType{uint8_t(code)}.Label())));
    for (QLabel* text : {type, globalSlot})
        text->setFixedWidth(widest + 2 * text->frameWidth() + 4);
}

void CFatEditView::ConnectEntry(CUpDown* slotSpin, QLineEdit* name, CUpDown* typeSpin)
{
    connect(slotSpin, &CUpDown::stepped, this, [this](int delta) {
        // The return value says whether the user must be reminded to load a sector. The controls
        // are written before the message is shown, so the new slot already stands in the dialog
        // while the message is up.
        const bool remind = m_dlg.OnSlotSpin(delta);
        WriteControls();
        if (remind)
            m_ui.ShowMessage(CFatEditDlg::kLoadSectorReminder);
    });
    connect(typeSpin, &CUpDown::stepped, this, [this](int delta) {
        m_dlg.OnTypeSpin(delta);
        WriteControls();
    });
    // The dialog object may store something other than what was typed. The field is rewritten only
    // when the two differ, because setting a line edit's text moves the cursor to its end, which
    // would disturb typing in the middle of a name.
    connect(name, &QLineEdit::textEdited, this, [this, name](const QString& text) {
        m_dlg.OnNameChanged(FromQt(text));
        if (FromQt(name->text()) != m_dlg.m_nameText)
            SetTextQuietly(name, m_dlg.m_nameText);
    });
}

void CFatEditView::EndWith(int action)
{
    // The action is recorded first, then accept runs this class's override, so a dialog ended by
    // an action button passes through OnOK just as one ended by OK does.
    m_dlg.OnActionButton(static_cast<CFatEditDlg::Action>(action));
    accept();
}

void CFatEditView::accept()
{
    // Called before the base class closes the dialog: QDialog::accept makes exec return Accepted,
    // and the command then goes on with what the dialog object holds.
    m_dlg.OnOK();
    QDialog::accept();
}

void CFatEditView::WriteControls()
{
    // Every bound control is written, not just the one that was stepped, so a handler need not
    // know which texts the dialog object changed along with it.
    m_bind.Write(m_dlg);
}

// ---- SD/MMC Backup and Restore ---------------------------------------------------------

CBackupView::CBackupView(CBackupDlg& dlg, QWidget* parent) : QDialog(parent), m_dlg(dlg)
{
    setWindowTitle(QString::fromStdString(dlg.Caption()));
    setObjectName("134");
    // The three edits and the two check boxes are members because ReadEdits needs them later; the
    // offset's label is one for its spin handler. The other buttons are used only while the dialog
    // is built.
    m_first = Edit(1070);
    m_last = Edit(1071);
    m_next = Edit(1072);
    m_offset = Text(1105);
    CUpDown* offsetSpin = UpDown(1106);
    auto* backup = Button("&Backup", 1068);
    auto* restore = Button("&Restore", 1069);
    auto* verify = Button("&Verify", 1073);
    auto* cancel = Button("&Cancel", 2);
    m_verifyWrites = Check("Verify &each written sector (Restore)", 1074);
    m_changedOnly = Check("&Only slots that changed (Backup)", 1075);
    // The hidden default button: Enter closes the dialog without a run.
    auto* ok = Button("OK", 1);
    ok->setDefault(true);
    ok->hide();

    auto* grid = new QGridLayout(this);
    AddGridRow(grid, 0, {Label("&First SnapShot", m_first), m_first});
    AddGridRow(grid, 1, {Label("&Last SnapShot", m_last), m_last});
    AddGridRow(grid, 2, {Label("&Next SnapShot -->", m_next), m_next});
    grid->addWidget(Label("Car&d Offset (MB)", offsetSpin), 3, 0);
    auto* offsetRow = new QHBoxLayout;
    offsetRow->addWidget(m_offset);
    offsetRow->addWidget(offsetSpin);
    offsetRow->addStretch(1);
    grid->addLayout(offsetRow, 3, 1);
    // The check boxes and the row of buttons span both columns, so their width does not push the
    // edits away from their labels.
    grid->addWidget(m_verifyWrites, 4, 0, 1, 2);
    grid->addWidget(m_changedOnly, 5, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {backup, restore, verify, cancel, ok})
        buttons->addWidget(b);
    grid->addLayout(buttons, 6, 0, 1, 2);

    SetTextQuietly(m_first, m_dlg.m_firstText);
    SetTextQuietly(m_last, m_dlg.m_lastText);
    SetTextQuietly(m_next, m_dlg.m_nextText);
    SetTextQuietly(m_offset, m_dlg.m_offsetText);
    // The dialog object keeps its options as integers: any value but 0 shows as checked, and
    // ReadEdits writes back 1 or 0.
    SetCheckedQuietly(m_verifyWrites, m_dlg.m_verifyWrites != 0);
    SetCheckedQuietly(m_changedOnly, m_dlg.m_changedOnly != 0);

    // The dialog object holds the offset and changes it at each step, so it has no part in
    // ReadEdits and a step remains in the object even after Cancel.
    connect(offsetSpin, &CUpDown::stepped, this, [this](int delta) {
        m_dlg.OnOffsetSpin(delta);
        SetTextQuietly(m_offset, m_dlg.m_offsetText);
    });
    const std::pair<QPushButton*, CBackupDlg::Action> actions[] = {
        {backup, CBackupDlg::kBackup}, {restore, CBackupDlg::kRestore}, {verify, CBackupDlg::kVerify}};
    // `action = action` makes a copy for the lambda, as a structured binding cannot be captured by
    // name in C++17.
    for (const auto& [button, action] : actions)
        connect(button, &QPushButton::clicked, this, [this, action = action] {
            // The texts and options must be in the dialog object before it is told of the action,
            // and before the dialog closes.
            ReadEdits();
            m_dlg.OnActionButton(action);
            QDialog::accept();
        });
    // Cancel skips ReadEdits, so what was typed does not reach the dialog object.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // This ends with Accepted too, so the caller gets true and must look at m_action: kNone says
    // that there is nothing to run. The edits are not read here.
    connect(ok, &QPushButton::clicked, this, [this] {
        m_dlg.m_action = CBackupDlg::kNone;
        QDialog::accept();
    });
}

void CBackupView::ReadEdits()
{
    // The texts are passed on as typed; no number is checked in the view.
    m_dlg.m_firstText = FromQt(m_first->text());
    m_dlg.m_lastText = FromQt(m_last->text());
    m_dlg.m_nextText = FromQt(m_next->text());
    m_dlg.m_verifyWrites = m_verifyWrites->isChecked() ? 1 : 0;
    m_dlg.m_changedOnly = m_changedOnly->isChecked() ? 1 : 0;
}

// ---- SD/MMC Raw Data Transfer -----------------------------------------------------------

CRawCardView::CRawCardView(CRawCardDlg& dlg, QWidget* parent) : QDialog(parent), m_dlg(dlg)
{
    setWindowTitle(QString::fromStdString(dlg.Caption()));
    setObjectName("137");
    m_position = Edit(1104);
    m_position->setAlignment(Qt::AlignRight);
    m_length = Edit(1098);
    m_length->setAlignment(Qt::AlignRight);
    m_sectorNumber = Text(1130);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label(CRawCardDlg::kWarningText));
    auto* grid = new QGridLayout;
    auto* positionUnits = new QHBoxLayout;
    // The numbers are control ids; the group itself knows the two buttons as 0 for KB and 1 for
    // MB, which is what the code below and ReadControls go by.
    m_positionUnit = Units(this, positionUnits, 1100, 1101);
    auto* lengthUnits = new QHBoxLayout;
    m_lengthUnit = Units(this, lengthUnits, 1102, 1103);
    AddGridRow(grid, 0, {Label("&Position", m_position), m_position});
    grid->addLayout(positionUnits, 0, 2);
    AddGridRow(grid, 1, {Label("&Length", m_length), m_length});
    grid->addLayout(lengthUnits, 1, 2);
    AddGridRow(grid, 2, {Label("Sector Number:"), m_sectorNumber});
    layout->addLayout(grid);
    layout->addWidget(Label(CRawCardDlg::kLengthNote));
    m_verifyWrites = Check("&Verify each written sector (Write)", 1099);
    layout->addWidget(m_verifyWrites);
    layout->addWidget(OkCancel(this));

    SetTextQuietly(m_position, m_dlg.m_positionText);
    // A unit other than kMb is shown as KB, so one of the two buttons is checked from the start.
    SetTextQuietly(m_length, m_dlg.m_lengthText);
    SetCheckedQuietly(m_positionUnit->button(m_dlg.m_positionUnit == CRawCardDlg::kMb ? 1 : 0), true);
    SetCheckedQuietly(m_lengthUnit->button(m_dlg.m_lengthUnit == CRawCardDlg::kMb ? 1 : 0), true);
    SetTextQuietly(m_sectorNumber, m_dlg.m_sectorNumberText);
    SetCheckedQuietly(m_verifyWrites, m_dlg.m_verifyWrites != 0);

    // Connected only after all controls are filled. ShowSectorNumber begins by reading every
    // control, and a run on a half-filled dialog would overwrite the dialog object's values with
    // blanks. The length and its unit are not connected, as the handler has only the sector number
    // to show.
    connect(m_position, &QLineEdit::textChanged, this, [this] { ShowSectorNumber(); });
    connect(m_positionUnit, &QButtonGroup::buttonClicked, this, [this] { ShowSectorNumber(); });
}

void CRawCardView::ReadControls()
{
    m_dlg.m_positionText = FromQt(m_position->text());
    // With no button checked, checkedId is -1 and the unit becomes KB.
    m_dlg.m_positionUnit = m_positionUnit->checkedId() == 1 ? CRawCardDlg::kMb : CRawCardDlg::kKb;
    m_dlg.m_lengthText = FromQt(m_length->text());
    m_dlg.m_lengthUnit = m_lengthUnit->checkedId() == 1 ? CRawCardDlg::kMb : CRawCardDlg::kKb;
    m_dlg.m_verifyWrites = m_verifyWrites->isChecked() ? 1 : 0;
}

void CRawCardView::ShowSectorNumber()
{
    // The dialog object works from its own members, so the controls are copied there first. Its
    // fields therefore follow the typing, even if the dialog is cancelled afterwards.
    ReadControls();
    m_dlg.ShowSectorNumber();
    SetTextQuietly(m_sectorNumber, m_dlg.m_sectorNumberText);
}

void CRawCardView::accept()
{
    // Changes to the length, its unit and the check box raise no call of their own, so they are
    // picked up here before the dialog closes.
    ReadControls();
    QDialog::accept();
}

// ---- Image sequence Transfer --------------------------------------------------------------

CImageSeqView::CImageSeqView(CImageSeqDlg& dlg, QWidget* parent) : QDialog(parent), m_dlg(dlg)
{
    setWindowTitle(QString::fromStdString(dlg.Caption()));
    setObjectName("136");
    m_firstBlock = Edit(1094);
    // Only shown, never read back, so a local pointer is enough; the block's edit is a member
    // because accept reads it.
    auto* source = Text(1095);
    auto* sendCurrent = Button("&Send Current", 1096);

    auto* grid = new QGridLayout(this);
    AddGridRow(grid, 0, {Label("&First MMC Block", m_firstBlock), m_firstBlock});
    AddGridRow(grid, 1, {Label("Source Directory:"), source});
    grid->addWidget(sendCurrent, 2, 0);
    grid->addWidget(OkCancel(this), 2, 1);

    SetTextQuietly(m_firstBlock, m_dlg.m_firstBlockText);
    SetTextQuietly(source, m_dlg.m_sourcePattern);
    connect(sendCurrent, &QPushButton::clicked, this, [this] {
        // The dialog object learns of the choice first; accept is this class's own, so the block
        // number is stored on this path as well as on OK.
        m_dlg.OnSendCurrent();
        accept();
    });
}

void CImageSeqView::accept()
{
    // The one place where the block number is read: after Cancel the dialog object still has its
    // old text.
    m_dlg.m_firstBlockText = FromQt(m_firstBlock->text());
    QDialog::accept();
}
