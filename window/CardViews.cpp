// SPDX-License-Identifier: GPL-3.0-or-later
// The SD/MMC menu's dialogs on screen.

#include "window/CardViews.h"

#include "window/MainWindow.h"
#include "window/Widgets.h"

#include "card/dialogs/BackupDlg.h"
#include "card/dialogs/FatEditDlg.h"
#include "card/dialogs/ImageSeqDlg.h"
#include "card/dialogs/RawCardDlg.h"
#include "card/formats/CardLayout.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Puts the card dialogs on screen, each view a thin layer over a core dialog object that it holds
// by reference. A constructor builds the widgets, fills them from the object and then connects the
// signals; user input goes back into the object, either at once or when the dialog closes. The
// window's Show overloads run a view modally and return whether it was accepted, while the object
// carries the values and, where a dialog has several ways to end, the chosen action.
QLabel* Text(int id)
{
    auto* label = new QLabel;
    label->setObjectName(QString::number(id));
    // Without this a QLabel guesses the format, and text that looks like markup would be rendered
    // instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A fixed caption; it gets no object name, since nothing looks it up or rewrites it.
QLabel* Label(const char* text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLineEdit* Edit(int id)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::number(id));
    return edit;
}

QPushButton* Button(const char* text, int id)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QString::number(id));
    // Push buttons in a QDialog are auto-default unless told otherwise, and the focused one would
    // then take Enter. Views that want that turn it on again.
    button->setAutoDefault(false);
    return button;
}

// The arrows hold no number here: views receive a step through the stepped signal, pass it to the
// dialog object and show the text the object makes of it.
CUpDown* Spinner(int id)
{
    auto* spin = new CUpDown;
    spin->setObjectName(QString::number(id));
    return spin;
}

QDialogButtonBox* OkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(Qt::Horizontal);
    buttons->addButton(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName("2");
    // QDialog::accept is virtual, so a view that overrides it has its own version run when OK is
    // pressed, and can pass its fields on before closing.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Two radio buttons "KB" and "MB" with the given ids, in a group whose ids
// are the units 0 and 1.
QButtonGroup* Units(QObject* owner, QHBoxLayout* row, int kbId, int mbId)
{
    // A button group is no widget and no layout takes it over, so the owner given here is what
    // deletes it.
    auto* group = new QButtonGroup(owner);
    const std::pair<const char*, int> buttons[] = {{"KB", kbId}, {"MB", mbId}};
    for (int unit = 0; unit < 2; ++unit) {
        auto* radio = new QRadioButton(buttons[unit].first);
        radio->setObjectName(QString::number(buttons[unit].second));
        // The group id is the unit, while the object name is the control's id: with 1100 and 1101
        // passed in, choosing MB gives a checkedId() of 1, not 1101.
        group->addButton(radio, unit);
        row->addWidget(radio);
    }
    return group;
}

}  // namespace

// ---- Edit SD/MMC Fat ---------------------------------------------------------------

CFatEditView::CFatEditView(CFatEditDlg& dlg, CFrontEnd& ui, QWidget* parent)
    : QDialog(parent), m_dlg(dlg), m_ui(ui)
{
    setWindowTitle(QString::fromStdString(dlg.Caption()));
    setObjectName("133");

    m_offset = Text(1105);
    m_fatSize = Text(1129);
    m_header = Edit(1060);
    m_header->setAlignment(Qt::AlignCenter);
    m_headerLabel = Text(1126);
    m_fatSector = Text(1066);
    m_globalSlot = Text(1062);
    m_name = Edit(1063);
    m_name->setMaxLength(64);                // the dialog object cuts to 32 and shows it
    m_type = Text(1131);
    m_firstData = Text(1127);
    m_absoluteData = Text(1128);

    auto* sectorSpin = Spinner(1065);
    auto* slotSpin = Spinner(1061);
    auto* typeSpin = Spinner(1132);
    auto* load = Button("Load Sector", 1067);
    auto* special = Button("Special Task", 1076);
    // Hidden but still connected below like its neighbours, so a click made from code ends the
    // dialog with its action.
    special->hide();
    auto* editEntry = Button("Edit This Entry", 1064);
    auto* rawRead = Button("RawRD", 1133);
    auto* rawWrite = Button("RawWR", 1134);
    // Enter on one of these buttons, focused, presses that button (a pushed
    // button ends the dialog with its own action); elsewhere Enter is OK.
    for (QPushButton* b : {load, special, editEntry, rawRead, rawWrite})
        b->setAutoDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_offset);
    layout->addWidget(m_fatSize);
    auto* headerRow = new QHBoxLayout;
    headerRow->addWidget(Label("First two bytes of current Fat sector:"));
    headerRow->addWidget(m_header);
    headerRow->addWidget(m_headerLabel, 1);
    layout->addLayout(headerRow);

    auto* sectorGroup = new QGroupBox("Select Fat Sector");
    auto* sectorRow = new QHBoxLayout(sectorGroup);
    sectorRow->addWidget(Label("Fat Sector #"));
    sectorRow->addWidget(m_fatSector);
    sectorRow->addWidget(sectorSpin);
    sectorRow->addWidget(load);
    sectorRow->addWidget(special);
    sectorRow->addStretch(1);
    layout->addWidget(sectorGroup);

    auto* entry = new QGridLayout;
    entry->addWidget(Label("Slot #"), 0, 0);
    entry->addWidget(m_globalSlot, 0, 1);
    entry->addWidget(slotSpin, 0, 2);
    entry->addWidget(m_name, 0, 3);
    entry->addWidget(editEntry, 0, 4);
    entry->addWidget(Label("Type:"), 1, 0);
    entry->addWidget(m_type, 1, 1, 1, 1);
    entry->addWidget(typeSpin, 1, 2);
    entry->addWidget(rawRead, 1, 3, Qt::AlignRight);
    entry->addWidget(rawWrite, 1, 4);
    entry->setColumnStretch(3, 1);
    // The type's text takes the room of the widest one, so that its arrows
    // stay where they are whatever type they step to.
    int widest = m_globalSlot->fontMetrics().horizontalAdvance("8191");
    // The search starts from the width of a four-digit slot number and tries all 256 codes a byte
    // can hold, so that one width serves both the type and the slot label.
    for (int code = 0; code < 256; ++code)
        widest = std::max(widest, m_type->fontMetrics().horizontalAdvance(
                                      QString::fromStdString(SlotType{uint8_t(code)}.Label())));
    // The frame counts on both sides: with a widest text of 90 pixels and a frame of 1, both
    // labels become 90 + 2 + 4 = 96 pixels wide.
    for (QLabel* text : {m_type, m_globalSlot})
        text->setFixedWidth(widest + 2 * text->frameWidth() + 4);
    layout->addLayout(entry);
    layout->addWidget(m_firstData);
    layout->addWidget(m_absoluteData);
    layout->addWidget(OkCancel(this));

    WriteControls();

    // The object works out what a step means. All the fields are written again afterwards, because
    // one step can change several of them.
    connect(sectorSpin, &CUpDown::stepped, this, [this](int delta) {
        m_dlg.OnSectorSpin(delta);
        WriteControls();
    });
    connect(slotSpin, &CUpDown::stepped, this, [this](int delta) {
        // The answer is kept until the fields are rewritten, so the reminder comes up over the new
        // slot's values and not the old ones.
        const bool remind = m_dlg.OnSlotSpin(delta);
        WriteControls();
        if (remind)
            m_ui.ShowMessage(CFatEditDlg::kLoadSectorReminder);
    });
    connect(typeSpin, &CUpDown::stepped, this, [this](int delta) {
        m_dlg.OnTypeSpin(delta);
        WriteControls();
    });
    // textEdited reports only the user's edits, not setText, so filling the field from the object
    // does not come back as a change.
    connect(m_header, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_dlg.OnHeaderChanged(FromQt(text)); });
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_dlg.OnNameChanged(FromQt(text));
        // The object may shorten the name, and the field then follows it. The field is left alone
        // when both agree, because setText moves the cursor to the end and would disturb typing in
        // the middle of a name.
        if (FromQt(m_name->text()) != m_dlg.m_nameText)
            SetTextQuietly(m_name, m_dlg.m_nameText);
    });
    connect(editEntry, &QPushButton::clicked, this, [this] { EndWith(CFatEditDlg::kEditEntry); });
    connect(load, &QPushButton::clicked, this, [this] { EndWith(CFatEditDlg::kLoadSector); });
    connect(special, &QPushButton::clicked, this, [this] { EndWith(CFatEditDlg::kSpecialTask); });
    connect(rawRead, &QPushButton::clicked, this, [this] { EndWith(CFatEditDlg::kRawRead); });
    connect(rawWrite, &QPushButton::clicked, this, [this] { EndWith(CFatEditDlg::kRawWrite); });
}

void CFatEditView::EndWith(int action)
{
    // Recorded before accept(), which runs OnOK and closes the dialog. Plain OK and these buttons
    // all end as Accepted, so only the action in the object tells them apart.
    m_dlg.OnActionButton(static_cast<CFatEditDlg::Action>(action));
    accept();
}

void CFatEditView::accept()
{
    // No field is read here: the header and the name reached the object with each edit, and the
    // sector, slot and type with each step of their arrows.
    m_dlg.OnOK();
    QDialog::accept();
}

// The one path from the object to the widgets, used for the first fill and after each step. A new
// field that follows the slot or sector has to be added here, or it keeps its old text.
void CFatEditView::WriteControls()
{
    SetTextQuietly(m_offset, m_dlg.m_offsetText);
    SetTextQuietly(m_fatSize, m_dlg.m_fatSizeText);
    SetTextQuietly(m_header, m_dlg.m_headerText);
    SetTextQuietly(m_headerLabel, m_dlg.m_headerLabel);
    SetTextQuietly(m_fatSector, m_dlg.m_fatSectorText);
    SetTextQuietly(m_globalSlot, m_dlg.m_globalSlotText);
    SetTextQuietly(m_name, m_dlg.m_nameText);
    SetTextQuietly(m_type, m_dlg.m_typeText);
    SetTextQuietly(m_firstData, m_dlg.m_firstDataText);
    SetTextQuietly(m_absoluteData, m_dlg.m_absoluteDataText);
}

// ---- SD/MMC Backup and Restore ---------------------------------------------------------

CBackupView::CBackupView(CBackupDlg& dlg, QWidget* parent) : QDialog(parent), m_dlg(dlg)
{
    setWindowTitle(QString::fromStdString(dlg.Caption()));
    setObjectName("134");
    m_first = Edit(1070);
    m_last = Edit(1071);
    m_next = Edit(1072);
    m_offset = Text(1105);
    auto* offsetSpin = Spinner(1106);
    auto* backup = Button("Backup", 1068);
    auto* restore = Button("Restore", 1069);
    auto* verify = Button("Verify", 1073);
    auto* cancel = Button("Cancel", 2);
    m_verifyWrites = new QCheckBox("Verify each written sector (Restore)");
    m_verifyWrites->setObjectName("1074");
    m_changedOnly = new QCheckBox("Only slots that changed (Backup)");
    m_changedOnly->setObjectName("1075");
    // The hidden default button: Enter closes the dialog without a run.
    auto* ok = Button("OK", 1);
    ok->setDefault(true);
    ok->hide();

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label("First SnapShot"), 0, 0);
    grid->addWidget(m_first, 0, 1);
    grid->addWidget(Label("Last SnapShot"), 1, 0);
    grid->addWidget(m_last, 1, 1);
    grid->addWidget(Label("Next SnapShot -->"), 2, 0);
    grid->addWidget(m_next, 2, 1);
    grid->addWidget(Label("Card Offset (MB)"), 3, 0);
    auto* offsetRow = new QHBoxLayout;
    offsetRow->addWidget(m_offset);
    offsetRow->addWidget(offsetSpin);
    offsetRow->addStretch(1);
    grid->addLayout(offsetRow, 3, 1);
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
    // Any value but 0 shows as ticked; ReadEdits later stores exactly 0 or 1.
    SetCheckedQuietly(m_verifyWrites, m_dlg.m_verifyWrites != 0);
    SetCheckedQuietly(m_changedOnly, m_dlg.m_changedOnly != 0);

    // A step changes the offset in the object at once, unlike the edit fields, which are read only
    // when an action button is pressed. Cancel does not take such a step back.
    connect(offsetSpin, &CUpDown::stepped, this, [this](int delta) {
        m_dlg.OnOffsetSpin(delta);
        SetTextQuietly(m_offset, m_dlg.m_offsetText);
    });
    const std::pair<QPushButton*, CBackupDlg::Action> actions[] = {
        {backup, CBackupDlg::kBackup}, {restore, CBackupDlg::kRestore}, {verify, CBackupDlg::kVerify}};
    // The action is copied into each handler under its own name: a structured binding cannot be
    // captured directly in C++17, and a reference would outlive the local array.
    for (const auto& [button, action] : actions)
        connect(button, &QPushButton::clicked, this, [this, action = action] {
            // The texts go over first, so the object has what the user typed when it is told the
            // action.
            ReadEdits();
            m_dlg.OnActionButton(action);
            QDialog::accept();
        });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, [this] {
        // Also ends as Accepted, so a caller has to look at the action and not at the result
        // alone. The edit fields are not read, and the object keeps the texts it had.
        m_dlg.m_action = CBackupDlg::kNone;
        QDialog::accept();
    });
}

// Takes the three slot texts and the two flags. The offset is left out because its arrows have
// already changed it in the object.
void CBackupView::ReadEdits()
{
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
    m_positionUnit = Units(this, positionUnits, 1100, 1101);
    auto* lengthUnits = new QHBoxLayout;
    m_lengthUnit = Units(this, lengthUnits, 1102, 1103);
    grid->addWidget(Label("Position"), 0, 0);
    grid->addWidget(m_position, 0, 1);
    grid->addLayout(positionUnits, 0, 2);
    grid->addWidget(Label("Length"), 1, 0);
    grid->addWidget(m_length, 1, 1);
    grid->addLayout(lengthUnits, 1, 2);
    grid->addWidget(Label("Sector Number:"), 2, 0);
    grid->addWidget(m_sectorNumber, 2, 1);
    layout->addLayout(grid);
    layout->addWidget(Label(CRawCardDlg::kLengthNote));
    m_verifyWrites = new QCheckBox("Verify each written sector (Write)");
    m_verifyWrites->setObjectName("1099");
    layout->addWidget(m_verifyWrites);
    layout->addWidget(OkCancel(this));

    SetTextQuietly(m_position, m_dlg.m_positionText);
    SetTextQuietly(m_length, m_dlg.m_lengthText);
    // Button 1 is MB and button 0 is KB; any unit other than kMb is shown as KB.
    SetCheckedQuietly(m_positionUnit->button(m_dlg.m_positionUnit == CRawCardDlg::kMb ? 1 : 0), true);
    SetCheckedQuietly(m_lengthUnit->button(m_dlg.m_lengthUnit == CRawCardDlg::kMb ? 1 : 0), true);
    SetTextQuietly(m_sectorNumber, m_dlg.m_sectorNumberText);
    SetCheckedQuietly(m_verifyWrites, m_dlg.m_verifyWrites != 0);

    // Only the position and its unit refresh the sector number. The length and the verify box have
    // no handler, and a change to them alone is picked up when the dialog is accepted.
    connect(m_position, &QLineEdit::textChanged, this, [this] { ShowSectorNumber(); });
    connect(m_positionUnit, &QButtonGroup::buttonClicked, this, [this] { ShowSectorNumber(); });
}

void CRawCardView::ReadControls()
{
    m_dlg.m_positionText = FromQt(m_position->text());
    // checkedId() is 1 for MB, 0 for KB and -1 when neither is checked, so a group without a
    // choice reads as KB.
    m_dlg.m_positionUnit = m_positionUnit->checkedId() == 1 ? CRawCardDlg::kMb : CRawCardDlg::kKb;
    m_dlg.m_lengthText = FromQt(m_length->text());
    m_dlg.m_lengthUnit = m_lengthUnit->checkedId() == 1 ? CRawCardDlg::kMb : CRawCardDlg::kKb;
    m_dlg.m_verifyWrites = m_verifyWrites->isChecked() ? 1 : 0;
}

void CRawCardView::ShowSectorNumber()
{
    // The object calculates from its own members, so they must be brought up to date first. This
    // also means that it holds half-typed values while the dialog is open, and keeps them after
    // Cancel.
    ReadControls();
    m_dlg.ShowSectorNumber();
    SetTextQuietly(m_sectorNumber, m_dlg.m_sectorNumberText);
}

void CRawCardView::accept()
{
    // Needed although the position handlers read the controls too, since the last change may have
    // been to the length, its unit or the verify box.
    ReadControls();
    QDialog::accept();
}

// ---- Image sequence Transfer --------------------------------------------------------------

CImageSeqView::CImageSeqView(CImageSeqDlg& dlg, QWidget* parent) : QDialog(parent), m_dlg(dlg)
{
    setWindowTitle(QString::fromStdString(dlg.Caption()));
    setObjectName("136");
    m_firstBlock = Edit(1094);
    // A local pointer is enough: the text is set once below, and the layout's parent owns the
    // label.
    auto* source = Text(1095);
    auto* sendCurrent = Button("Send Current", 1096);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label("First MMC Block"), 0, 0);
    grid->addWidget(m_firstBlock, 0, 1);
    grid->addWidget(Label("Source Directory:"), 1, 0);
    grid->addWidget(source, 1, 1);
    grid->addWidget(sendCurrent, 2, 0);
    grid->addWidget(OkCancel(this), 2, 1);

    SetTextQuietly(m_firstBlock, m_dlg.m_firstBlockText);
    SetTextQuietly(source, m_dlg.m_sourcePattern);
    connect(sendCurrent, &QPushButton::clicked, this, [this] {
        // The object is told first, because accept() closes the dialog. The first block is read in
        // accept(), after this call, so OnSendCurrent cannot count on the newly typed text.
        m_dlg.OnSendCurrent();
        accept();
    });
}

void CImageSeqView::accept()
{
    // The only value the user can type here; on Cancel the object keeps its earlier text.
    m_dlg.m_firstBlockText = FromQt(m_firstBlock->text());
    QDialog::accept();
}

// ---- the window's overloads ----------------------------------------------------------------

bool CMainWindow::Show(CFatEditDlg& dlg)
{
    FlushMessages();
    // The view lives just for the modal run and refers to dlg, so the values are still there for
    // the caller once the view is gone.
    CFatEditView view(dlg, *this, this);
    return view.exec() == QDialog::Accepted;
}

bool CMainWindow::Show(CBackupDlg& dlg)
{
    FlushMessages();
    CBackupView view(dlg, this);
    // True also covers a dialog closed with kNone, so true alone does not mean that a run was
    // asked for.
    return view.exec() == QDialog::Accepted;
}

bool CMainWindow::Show(CRawCardDlg& dlg)
{
    FlushMessages();
    CRawCardView view(dlg, this);
    // The position, length and units were read in the view's accept(), so they are final in dlg
    // when this returns true.
    return view.exec() == QDialog::Accepted;
}

bool CMainWindow::Show(CImageSeqDlg& dlg)
{
    FlushMessages();
    CImageSeqView view(dlg, this);
    // True stands for both OK and Send Current; which one it was is known only to dlg.
    return view.exec() == QDialog::Accepted;
}

// A permanent field at the status bar's right end, made on first use.
void CMainWindow::ShowCardSource(const std::string& text)
{
    // The label is found by its object name instead of through a member. The name set below must
    // match this one, or each call would add another field to the bar.
    auto* label = statusBar()->findChild<QLabel*>("cardSource");
    if (!label) {
        label = new QLabel;
        label->setObjectName("cardSource");
        label->setTextFormat(Qt::PlainText);
        statusBar()->addPermanentWidget(label);
    }
    label->setText(QString::fromStdString(text));
    // The tool tip repeats the text, so that it can be read whole where the bar is too narrow for
    // it.
    label->setToolTip(QString::fromStdString(text));
}

void CMainWindow::OpenDocument(const std::string& path)
{
    // fromLocalFile builds a proper file URL, so a character such as # in the path stays part of
    // the name and does not start a fragment.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}
