// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/MainWindow.h"

#include "app/CommandIds.h"
#include "app/ControlIds.h"
#include "app/CommandTable.h"
#include "app/HardwareType.h"
#include "link/PortNames.h"

#include "window/DialogViews.h"
#include "window/FileDialogs.h"
#include "window/Widgets.h"
#include "screen/commands/ScreenCommands.h"
#include "link/commands/LinkCommands.h"
#include "snapshot/commands/SnapshotCommands.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <type_traits>

// The icons are compiled into this library; a static library needs its
// resources registered by hand.
static void InitResources()
{
    Q_INIT_RESOURCE(tarvic);
}

namespace {

constexpr const char* kCaption = "ZX-quendor Companion Rev. 5.4";


// The view's top-left corner lies this far from the "Log IN" button: right of
// its right edge, above its top edge.
constexpr int kViewGapX = 10;
constexpr int kViewRaiseY = 12;
constexpr int kTrackBarRange = 255;

QString Id(int id) { return QString::number(id); }

QLabel* Label(const char* text, QWidget* buddy = nullptr)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);     // keeps the runs of blanks of the memory map
    if (buddy)
        label->setBuddy(buddy);              // its mnemonic moves the focus into the field
    return label;
}

// A value text beside an up-down control, in a sunken box so that it reads
// as the value the arrows step, not as a label.
QLabel* ValueBox(QLabel* label, const char* widest)
{
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(widest) + 10);
    return label;
}

QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, bool stretch = true)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    for (QWidget* w : widgets)
        row->addWidget(w);
    if (stretch)
        row->addStretch();
    return row;
}

// "Current =" and the value text of a register group.
QHBoxLayout* CurrentRow(const char* caption, QLabel* value)
{
    return Row({Label(caption), value});
}

}  // namespace

CMainWindow::CMainWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_viewImage(kViewWidth, kViewHeight, QImage::Format_RGB888)
{
    InitResources();
    setWindowTitle(kCaption);
    setObjectName("102");
    QIcon icon(":/tarvic.png");
    icon.addFile(":/tarvic-64.png");
    setWindowIcon(icon);
    m_viewImage.fill(Qt::black);

    BuildMenus();

    auto* central = new QWidget;
    auto* top = new QHBoxLayout;
    top->addWidget(Build7FFDGroup());
    top->addWidget(Build1FFDGroup());
    top->addWidget(Build24DFGroup());
    top->addWidget(Build34DFGroup());
    top->addWidget(Build54DFGroup());
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(BuildTransferGroup(), 1);
    bottom->addWidget(BuildViewPanel(), 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(top);
    layout->addLayout(bottom);
    setCentralWidget(central);
    BuildStatusBar();
    // A fixed dialog-like window: nothing grows, the view stays 1:1, and the
    // window cannot be stretched into empty space.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    QMainWindow::layout()->setSizeConstraint(QLayout::SetFixedSize);
    SetTabOrder();

    m_dlg = std::make_unique<CCompanionDlg>(*this);
}

CMainWindow::~CMainWindow() = default;

void CMainWindow::Start()
{
    if (m_started)
        return;
    m_started = true;
    Run([this] { return m_dlg->OnInitDialog(); });
    UpdateLineState();
    // Started without Tarvic.cfg: which board and port were assumed, and where
    // to change them, so that a silent line is not a riddle.
    if (m_dlg->m_firstStart)
        m_commandState->setText(
            QString("First start: \"%1\" at %2 baud on COM%3 assumed — change them in Options > Hardware "
                    "and Options > Serial Port")
                .arg(m_boardType->text())
                .arg(BaudRateFor(m_dlg->m_hardwareType))
                .arg(m_dlg->m_comPort));
    // The focus goes to the window's first control.
    if (QWidget* first = findChild<QPushButton*>(Id(MainControlId::kUpdate7FFD)))
        first->setFocus();
}

void CMainWindow::ShutDown()
{
    if (m_shutDown || !m_started)
        return;
    m_shutDown = true;
    m_dlg->OnDestroy();
}

void CMainWindow::FitScreen(const QSize& available)
{
    // Room the window manager takes for the title bar and the borders.
    constexpr int kFrameWidth = 8;
    constexpr int kFrameHeight = 36;
    QMainWindow::layout()->activate();
    const QSize designed = sizeHint();
    const QSize room(available.width() - kFrameWidth, available.height() - kFrameHeight);
    if (designed.width() <= room.width() && designed.height() <= room.height())
        return;
    if (!qobject_cast<QScrollArea*>(centralWidget())) {
        QWidget* content = takeCentralWidget();
        auto* scroll = new QScrollArea;
        scroll->setObjectName("scroll");
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(content);          // keeps its designed size; the area scrolls it
        setCentralWidget(scroll);
    }
    // A scroll bar that the area shows takes room across from the controls:
    // where the screen has it, the window grows by it rather than scroll the
    // other way too.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QSize wanted = designed;
    if (designed.height() > room.height())
        wanted.rwidth() += bar;
    if (designed.width() > room.width())
        wanted.rheight() += bar;
    QMainWindow::layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    setMinimumSize(QSize(320, 240));
    setMaximumSize(wanted);
    resize(wanted.boundedTo(room));
}

// ---------------------------------------------------------------- building

// The text without its mnemonic marks, as the status bar names a command.
static std::string PlainText(const char* text)
{
    QString s = QString::fromUtf8(text);
    s.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    s.remove(QLatin1Char('&'));
    s.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return s.toStdString();
}

// The commands of Options and Help work on the port or on nothing: they run
// without opening a closed port first.
static bool OpensPortFirst(int id)
{
    return id != CommandId::kSerialPort && id != CommandId::kReconnect && id != CommandId::kAbout;
}

CMainWindow::Handler CMainWindow::Runner(const CCommand& command)
{
    return [this, handler = command.handler]() -> std::optional<Outcome> { return handler(*m_dlg); };
}

QAction* CMainWindow::AddCommand(QMenu* menu, const CCommand& command)
{
    QAction* action = menu->addAction(command.text);
    action->setObjectName(Id(command.id));
    if (command.id == CommandId::kExit) {
        // Exit closes the window, which runs the shut-down: not a command of its own.
        connect(action, &QAction::triggered, this, &CMainWindow::OnExitCommand);
        return action;
    }
    connect(action, &QAction::triggered, this, [this, &command] {
        RunCommand(PlainText(command.text), Runner(command), OpensPortFirst(command.id));
    });
    return action;
}

// Menus and the main buttons carry mnemonics (Alt+F opens File, Alt+R is
// "RX block"); the letters are unique across the menu bar and the window.
// Every entry comes from the command table, in the menu bar's order.
void CMainWindow::BuildMenus()
{
    for (const CMenuLayout& layout : MenuBar()) {
        QMenu* menu = menuBar()->addMenu(layout.title);
        menu->setObjectName(layout.name);
        for (const int id : layout.ids) {
            if (id == kSeparator)
                menu->addSeparator();
            else if (id == kHardwareMenu)
                BuildHardwareMenu(menu);
            else
                AddCommand(menu, *FindCommand(id));
        }
    }
}

void CMainWindow::BuildHardwareMenu(QMenu* options)
{
    QMenu* hardware = options->addMenu("&Hardware");
    hardware->setObjectName("Hardware");
    for (int t = 0; t < kHardwareTypeCount; ++t) {
        const CCommand& command = *FindCommand(kHardwareEntries[t].commandId);
        QAction* action = hardware->addAction(command.text);
        action->setObjectName(Id(command.id));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, &command] {
            RunCommand(command.text, Runner(command), false);
            // Qt toggles a checkable entry by itself; the check marks are the state object's.
            ApplyHardwareChecks(m_dlg->m_controls.checkedHardware);
        });
        m_hardwareActions[t] = action;
    }
}

QPushButton* CMainWindow::AddButton(int id)
{
    const CCommand& command = *FindCommand(id);
    auto* button = new QPushButton(command.text);
    button->setObjectName(Id(id));
    // Named by what the button says when pressed: "Log IN" becomes "Log OUT".
    connect(button, &QPushButton::clicked, this, [this, button, run = Runner(command)] {
        RunCommand(PlainText(button->text().toUtf8().constData()), run);
    });
    return button;
}

QCheckBox* CMainWindow::AddCheck(const char* text, int id)
{
    auto* box = new QCheckBox(text);
    box->setObjectName(Id(id));
    return box;
}

QRadioButton* CMainWindow::AddRadio(const char* text, int id)
{
    auto* radio = new QRadioButton(text);
    radio->setObjectName(Id(id));
    return radio;
}

QLabel* CMainWindow::AddText(int id)
{
    auto* label = new QLabel;
    label->setObjectName(Id(id));
    label->setTextFormat(Qt::PlainText);
    return label;
}

CUpDown* CMainWindow::AddUpDown(int id, void (*handler)(CSession&, int))
{
    auto* spin = new CUpDown;
    spin->setObjectName(Id(id));
    connect(spin, &CUpDown::stepped, this, [this, handler](int proposedDelta) {
        Run([this, handler, proposedDelta] { handler(*m_dlg, proposedDelta); });
    });
    return spin;
}

QLineEdit* CMainWindow::AddEdit(int id, void (*onChange)(CSession&))
{
    auto* edit = new QLineEdit;
    edit->setObjectName(Id(id));
    // Only the user's changes arrive here: WriteControls holds the signals.
    connect(edit, &QLineEdit::textChanged, this, [this, onChange] {
        Run([this, onChange] { onChange(*m_dlg); });
    });
    return edit;
}

QGroupBox* CMainWindow::Build7FFDGroup()
{
    m_current7FFD = AddText(MainControlId::kCurrent7FFD);
    m_ramBankText = ValueBox(AddText(MainControlId::kRamBankText), "0");
    auto* screen0 = AddRadio("Screen 0", MainControlId::kScreen0);
    auto* screen1 = AddRadio("Screen 1", MainControlId::kScreen1);
    m_screenGroup = new QButtonGroup(this);
    m_screenGroup->addButton(screen0, 0);
    m_screenGroup->addButton(screen1, 1);
    m_romA14 = AddCheck("ROM A14", MainControlId::kRomA14);
    m_lock = AddCheck("Lock", MainControlId::kLock);

    auto* group = new QGroupBox("$7FFD Settings");
    auto* column = new QVBoxLayout(group);
    column->addLayout(CurrentRow("Current =", m_current7FFD));
    column->addLayout(Row({m_ramBankText, AddUpDown(MainControlId::kRamBankSpin, &OnRamBankSpin), Label("Ram_Bank")}));
    column->addWidget(screen0);
    column->addWidget(screen1);
    column->addWidget(m_romA14);
    column->addWidget(m_lock);
    column->addStretch();
    column->addWidget(AddButton(MainControlId::kUpdate7FFD));
    return group;
}

QGroupBox* CMainWindow::Build1FFDGroup()
{
    m_current1FFD = AddText(MainControlId::kCurrent1FFD);
    m_d0SpecialMode = AddCheck("D0 (Special Mode)", MainControlId::kD0SpecialMode);
    m_d1 = AddCheck("D1", MainControlId::kD1);
    m_d2RomA15 = AddCheck("D2 (ROM A15)", MainControlId::kD2RomA15);

    auto* group = new QGroupBox("$1FFD Settings");
    auto* column = new QVBoxLayout(group);
    column->addLayout(CurrentRow("Current =", m_current1FFD));
    column->addWidget(m_d0SpecialMode);
    column->addWidget(m_d1);
    column->addWidget(m_d2RomA15);
    column->addStretch();
    column->addWidget(AddButton(MainControlId::kUpdate1FFD));
    return group;
}

QGroupBox* CMainWindow::Build24DFGroup()
{
    m_current24DF = AddText(MainControlId::kCurrent24DF);
    m_clockText = ValueBox(AddText(MainControlId::kClockText), "28MHz/100");
    m_romBankText = ValueBox(AddText(MainControlId::kRomBankText), "$ 1F");
    m_shadowWrite = AddCheck("Shdw WR", MainControlId::kShadowWrite);
    m_shadowRead = AddCheck("Shdw RD", MainControlId::kShadowRead);

    auto* group = new QGroupBox("$24DF Settings");
    group->setObjectName(Id(MainControlId::kGroup24DF));
    auto* column = new QVBoxLayout(group);
    column->addLayout(CurrentRow("Current =", m_current24DF));
    column->addLayout(Row({m_clockText, AddUpDown(MainControlId::kClockSpin, &OnClockSpin), Label("Z80 Clock")}));
    column->addLayout(Row({m_romBankText, AddUpDown(MainControlId::kRomBankSpin, &OnRomBankSpin), Label("MSB Rom_Bank")}));
    column->addWidget(m_shadowWrite);
    column->addWidget(m_shadowRead);
    column->addStretch();
    column->addWidget(AddButton(MainControlId::kUpdate24DF));
    return group;
}

QGroupBox* CMainWindow::Build34DFGroup()
{
    m_current34DF = AddText(MainControlId::kCurrent34DF);
    m_mode128K = AddCheck("128K Mode", MainControlId::kMode128K);
    m_int2 = AddCheck("INT *2", MainControlId::kInt2);
    m_flashWriteEnable = AddCheck("Flash WR Enable", MainControlId::kFlashWriteEnable);
    m_contextDisable = AddCheck("Context Disable", MainControlId::kContextDisable);
    m_regsLock = AddCheck("Non-standard regs LOCK", MainControlId::kRegsLock);
    m_fastpageC000 = AddCheck("Fastpage on $C000", MainControlId::kFastpageC000);

    auto* group = new QGroupBox("$34DF Settings");
    group->setObjectName(Id(MainControlId::kGroup34DF));
    auto* column = new QVBoxLayout(group);
    column->addLayout(CurrentRow("Current =", m_current34DF));
    for (QCheckBox* box : {m_mode128K, m_int2, m_flashWriteEnable, m_contextDisable, m_regsLock, m_fastpageC000})
        column->addWidget(box);
    column->addStretch();
    column->addWidget(AddButton(MainControlId::kUpdate34DF));
    return group;
}

QGroupBox* CMainWindow::Build54DFGroup()
{
    m_value54DF = AddText(MainControlId::kValue54DF);
    m_fastPage = AddCheck("FastPage", MainControlId::kFastPage);
    m_fastPageWrite = AddCheck("WR", MainControlId::kFastPageWrite);
    auto* ram = AddRadio("Ram", MainControlId::kRam);
    auto* rom = AddRadio("Rom", MainControlId::kRom);
    m_ramRomGroup = new QButtonGroup(this);
    m_ramRomGroup->addButton(ram, 0);
    m_ramRomGroup->addButton(rom, 1);
    m_fastPageBankText = ValueBox(AddText(MainControlId::kFastPageBankText), "31");
    m_value64DF = AddText(MainControlId::kValue64DF);
    m_ddrMsbText = ValueBox(AddText(MainControlId::kDdrMsbText), "63");
    m_ddrMsbUpDown = AddUpDown(MainControlId::kDdrMsbSpin, &OnDdrMsbSpin);

    auto* group = new QGroupBox("$54DF / $64DF Settings");
    auto* column = new QVBoxLayout(group);
    column->addLayout(CurrentRow("$54DF =", m_value54DF));
    column->addLayout(Row({m_fastPage, m_fastPageWrite}));
    column->addLayout(Row({ram, rom}));
    column->addLayout(Row({m_fastPageBankText, AddUpDown(MainControlId::kFastPageBankSpin, &OnFastPageBankSpin), Label("Bank")}));
    column->addLayout(CurrentRow("$64DF =", m_value64DF));
    column->addLayout(Row({m_ddrMsbText, m_ddrMsbUpDown, Label("DDRmsb")}));
    column->addStretch();
    column->addWidget(AddButton(MainControlId::kUpdate54DF));
    return group;
}

QGroupBox* CMainWindow::BuildTransferGroup()
{
    m_memoryMapBank = AddText(MainControlId::kMemoryMapBank);
    m_memoryMapBank->setMinimumWidth(m_memoryMapBank->fontMetrics().horizontalAdvance("FastPage $2047"));

    // Each area button beside the line of the memory map it covers.
    auto* map = new QGridLayout;
    map->setHorizontalSpacing(6);
    map->setVerticalSpacing(3);
    map->addWidget(AddButton(MainControlId::kPresetRomSpace), 0, 0);
    map->addWidget(AddButton(MainControlId::kPreset48K), 0, 1);
    map->addWidget(AddButton(MainControlId::kPresetFirst16K), 1, 0);
    map->addWidget(AddButton(MainControlId::kPresetScreen), 1, 1);
    map->addWidget(AddButton(MainControlId::kPreset0x8000), 2, 0);
    map->addWidget(AddButton(MainControlId::kPreset30000), 2, 1);
    map->addWidget(AddButton(MainControlId::kPresetUpper16K), 3, 0);
    map->addWidget(AddButton(MainControlId::kPreset40000), 3, 1);
    map->addWidget(Label("0x0000 - 0x3FFF Bootrom"), 0, 2);
    map->addWidget(Label("0x4000 - 0x7FFF r/w  Ram_Bank 5"), 1, 2);
    map->addWidget(Label("0x8000 - 0xBFFF r/w  Ram_Bank 2"), 2, 2);
    map->addLayout(Row({Label("0xC000 - 0xFFFF r/w"), m_memoryMapBank}), 3, 2);
    map->setColumnStretch(3, 1);

    m_zxAddress = AddEdit(MainControlId::kZxAddress, &OnChangeZxAddress);
    m_length = AddEdit(MainControlId::kLength, &OnChangeLengthOrJump);
    m_bufferAddress = AddEdit(MainControlId::kBufferAddress, &OnChangeBufferAddress);
    m_keepAddress = AddCheck("&Keep address", MainControlId::kKeepAddress);
    connect(m_keepAddress, &QCheckBox::clicked, this,
            [this] { Run([this] { ::RunCommand(*m_dlg, MainControlId::kKeepAddress); }); });

    auto* fields = new QGridLayout;
    fields->addWidget(Label("&zx Address", m_zxAddress), 0, 0);
    fields->addWidget(Label("Len&gth", m_length), 0, 1);
    fields->addWidget(Label("&Buffer Address", m_bufferAddress), 0, 2);
    fields->addWidget(m_zxAddress, 1, 0);
    fields->addWidget(m_length, 1, 1);
    fields->addWidget(m_bufferAddress, 1, 2);
    fields->addWidget(m_keepAddress, 2, 2);
    fields->addWidget(AddButton(MainControlId::kRxBlock), 1, 3);
    fields->addWidget(AddButton(MainControlId::kTxBlock), 2, 3);

    m_status = AddText(MainControlId::kStatus);
    m_status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_status->setWordWrap(true);
    // The box keeps its size whatever a transfer writes into it: lines beyond
    // the fifth are cut off rather than growing the window.
    m_status->setFixedHeight(5 * m_status->fontMetrics().lineSpacing() + 6);
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_progress = new QProgressBar;
    m_progress->setObjectName("progress");
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    QSizePolicy keepRoom = m_progress->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);  // showing it must not move the other controls
    m_progress->setSizePolicy(keepRoom);
    m_progress->hide();

    auto* group = new QGroupBox("RX - TX Memory Banks");
    auto* column = new QVBoxLayout(group);
    column->addLayout(map);
    column->addSpacing(6);
    column->addLayout(fields);
    column->addWidget(m_status, 1);
    column->addWidget(m_progress);
    return group;
}

// "Log IN", the jump field and Exit beside the view; the view's corner keeps
// its fixed distance from "Log IN", the track bars lie under it.
QWidget* CMainWindow::BuildViewPanel()
{
    auto* panel = new QWidget;
    m_logIn = AddButton(MainControlId::kLogIn);
    m_logIn->setParent(panel);
    m_jumpAddress = AddEdit(MainControlId::kJumpAddress, &OnChangeLengthOrJump);
    m_jumpAddress->setParent(panel);
    QPushButton* jump = AddButton(MainControlId::kJump);
    jump->setParent(panel);
    auto* exit = new QPushButton("Ex&it", panel);
    exit->setObjectName(Id(CommandId::kExit));
    connect(exit, &QPushButton::clicked, this, &CMainWindow::OnExitCommand);

    m_view = new CViewWidget(m_viewImage, panel);
    m_view->setObjectName("view");
    auto* threshold = new QLabel("Threshold", panel);
    m_lowThreshold = new QSlider(Qt::Horizontal, panel);
    m_lowThreshold->setObjectName(Id(MainControlId::kLowThreshold));
    m_highThreshold = new QSlider(Qt::Horizontal, panel);
    m_highThreshold->setObjectName(Id(MainControlId::kHighThreshold));
    m_lowValue = new QLabel(panel);
    m_lowValue->setObjectName("lowThresholdValue");
    m_highValue = new QLabel(panel);
    m_highValue->setObjectName("highThresholdValue");
    for (QSlider* bar : {m_lowThreshold, m_highThreshold}) {
        bar->setRange(0, kTrackBarRange);
        bar->setTickPosition(QSlider::NoTicks);
        bar->setPageStep(8);                 // Page Up / Page Down move in steps a user sees
        connect(bar, &QSlider::valueChanged, this, &CMainWindow::OnThresholdMoved);
    }

    const int column = std::max({m_logIn->sizeHint().width(), jump->sizeHint().width(),
                                 exit->sizeHint().width(), 84});
    const int rowHeight = m_logIn->sizeHint().height();
    const int gap = 6;
    m_logIn->setGeometry(0, kViewRaiseY, column, rowHeight);
    m_jumpAddress->setGeometry(0, kViewRaiseY + rowHeight + 3 * gap, column, m_jumpAddress->sizeHint().height());
    jump->setGeometry(0, m_jumpAddress->geometry().bottom() + 1 + gap, column, rowHeight);
    exit->setGeometry(0, kViewHeight - rowHeight, column, rowHeight);

    const int viewX = m_logIn->geometry().x() + m_logIn->width() + kViewGapX;
    const int viewY = m_logIn->geometry().y() - kViewRaiseY;
    m_view->move(viewX, viewY);

    // "Threshold", then each bar with its position beside it.
    const int barHeight = m_lowThreshold->sizeHint().height();
    const int labelWidth = threshold->sizeHint().width();
    const int valueWidth = m_lowValue->fontMetrics().horizontalAdvance("255") + 4;
    const int barsY = viewY + kViewHeight + gap;
    threshold->setGeometry(viewX, barsY, labelWidth, barHeight);
    const int barX = viewX + labelWidth + gap;
    const int barWidth = (kViewWidth - labelWidth - 2 * valueWidth - 4 * gap) / 2;
    m_lowThreshold->setGeometry(barX, barsY, barWidth, barHeight);
    m_lowValue->setGeometry(barX + barWidth + gap, barsY, valueWidth, barHeight);
    const int highX = barX + barWidth + valueWidth + 2 * gap;
    m_highThreshold->setGeometry(highX, barsY, barWidth, barHeight);
    m_highValue->setGeometry(highX + barWidth + gap, barsY, valueWidth, barHeight);
    for (QLabel* value : {m_lowValue, m_highValue})
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    panel->setFixedSize(viewX + kViewWidth, barsY + barHeight);
    return panel;
}

// ---------------------------------------------------------------- events

void CMainWindow::RunCommand(const std::string& name, const Handler& handler, bool reconnect)
{
    if (m_shutDown || m_running)
        return;                              // late events after shut-down, or a second command
    m_running = true;
    m_cancelRequested = false;
    m_statusWritten = false;
    m_note.clear();
    m_result.clear();
    m_runStartMs = m_servedMs = m_dlg->m_clock->NowMs();
    m_escape->setEnabled(true);
    m_commandState->setText(QString::fromStdString(name) + "...");

    // Nothing a command throws may leave the event loop: the program would end
    // without its shut-down. The user is told, and the command counts as failed.
    std::optional<Outcome> outcome;
    try {
        if (reconnect)
            m_dlg->ReconnectIfClosed();
        outcome = handler();
    } catch (const std::exception& e) {
        ShowMessage(name + " stopped by an unexpected error: " + e.what(), "Tarvic", MsgIcon::Error);
        outcome = Outcome::Failed;
    }

    EndLongCommand();
    LeaveBusy();
    m_escape->setEnabled(false);
    m_progress->hide();                      // a transfer that ended short leaves no bar behind
    m_running = false;
    FlushMessages();
    if (outcome) {
        CommandEnded(name, *outcome);
        // An old failure in the status box does not outlive a later success.
        if (m_statusWritten)
            m_statusShowsFailure = *outcome != Outcome::Done;
        else if (*outcome == Outcome::Done && m_statusShowsFailure) {
            m_dlg->ShowStatusText("");
            m_statusShowsFailure = false;
        }
    } else {
        m_lastOutcome.reset();
        m_commandState->setText(QString::fromStdString(m_note.empty() ? name : name + ": " + m_note));
    }
    UpdateLineState();
    if (m_closeRequested)
        close();
}

void CMainWindow::Run(const std::function<void()>& handler)
{
    if (m_shutDown || m_running)
        return;
    handler();
    m_progress->hide();
    FlushMessages();
}

// A command that waits on the line for more than a moment disables the
// window's commands, so that nothing else uses the line meanwhile, and lets the
// window repaint; one that is over at once does not make the window flicker.
namespace {
constexpr int kBusyAfterMs = 50;
constexpr int kServeEveryMs = 20;
}  // namespace

void CMainWindow::EnterBusy()
{
    if (m_busy || !m_running)
        return;
    m_busy = true;
    m_focusBeforeBusy = QApplication::focusWidget();
    centralWidget()->setEnabled(false);
    menuBar()->setEnabled(false);
}

void CMainWindow::LeaveBusy()
{
    if (!m_busy)
        return;
    m_busy = false;
    centralWidget()->setEnabled(true);
    menuBar()->setEnabled(true);
    if (m_focusBeforeBusy)
        m_focusBeforeBusy->setFocus();
}

void CMainWindow::ServeEvents(bool force)
{
    if (!m_busy)
        return;
    const int64_t now = m_dlg->m_clock->NowMs();
    if (!force && now - m_servedMs < kServeEveryMs)
        return;
    m_servedMs = now;
    QApplication::processEvents(QEventLoop::AllEvents);
}

void CMainWindow::RequestCancel()
{
    if (!m_running || m_cancelRequested)
        return;
    m_cancelRequested = true;
    m_cancel->setEnabled(false);
    m_longText->setText(m_longText->text() + " · stopping at the next safe point");
}

void CMainWindow::OnExitCommand()
{
    Run([this] { m_dlg->OnExit(); });        // the controls are read into the members
    close();
}

void CMainWindow::OnThresholdMoved()
{
    ShowThresholdValues();
    Run([this] {
        m_dlg->m_controls.lowThreshold = m_lowThreshold->value();
        m_dlg->m_controls.highThreshold = m_highThreshold->value();
        ::RunCommand(*m_dlg, MainControlId::kLowThreshold);
    });
}

void CMainWindow::ShowThresholdValues()
{
    m_lowValue->setText(QString::number(m_lowThreshold->value()));
    m_highValue->setText(QString::number(m_highThreshold->value()));
}

void CMainWindow::ApplyHardwareChecks(int checked)
{
    for (int t = 0; t < kHardwareTypeCount; ++t)
        m_hardwareActions[t]->setChecked(t == checked);
}

// While a command runs, the close box cancels it and closes the window when it
// has ended: the shut-down never runs in the middle of an exchange.
void CMainWindow::closeEvent(QCloseEvent* event)
{
    if (m_running) {
        m_closeRequested = true;
        RequestCancel();
        event->ignore();
        return;
    }
    ShutDown();
    event->accept();
}

// Enter and Escape never end the program: whatever the transfer buffer holds
// stays. Enter presses a focused push button (a field has already taken its
// value as it was typed); Escape cancels a running command (the shortcut).
void CMainWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget()); button && button->isEnabled())
            button->click();
        return;
    case Qt::Key_Escape:
        return;
    default:
        QMainWindow::keyPressEvent(event);
    }
}

// ---------------------------------------------------------------- status bar

void CMainWindow::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(false);          // the window keeps its size
    m_lineState = new CElidedLabel(Qt::ElideRight);
    m_lineState->setObjectName("lineState");
    m_boardType = new QLabel;
    m_boardType->setObjectName("boardType");
    m_boardType->setTextFormat(Qt::PlainText);
    m_boardType->setToolTip("The board type (Options > Hardware)");
    // The path at the end of a result stays readable: the middle gives way.
    m_commandState = new CElidedLabel(Qt::ElideMiddle);
    m_commandState->setObjectName("commandState");
    m_longText = new CElidedLabel(Qt::ElideRight);
    m_longText->setObjectName("longText");
    m_longBar = new QProgressBar;
    m_longBar->setObjectName("longProgress");
    m_longBar->setRange(0, 1000);
    m_longBar->setTextVisible(false);
    m_longBar->setFixedWidth(140);
    m_cancel = new QPushButton("&Cancel");
    m_cancel->setObjectName("cancel");
    connect(m_cancel, &QPushButton::clicked, this, &CMainWindow::RequestCancel);
    // Whatever the texts say, they never widen the window: they are cut with
    // "…" and shown whole as tooltips. While a long command runs its progress
    // takes the place of the last command's line; the port's state and the
    // board type always stay.
    m_lineState->setMinimumWidth(200);
    m_commandState->setMinimumWidth(150);
    m_longText->setMinimumWidth(220);
    bar->addWidget(m_lineState, 3);
    bar->addWidget(m_boardType);
    bar->addWidget(m_commandState, 3);
    bar->addWidget(m_longText, 3);
    bar->addWidget(m_longBar);
    bar->addWidget(m_cancel);
    for (QWidget* w : std::initializer_list<QWidget*>{m_longText, m_longBar, m_cancel})
        w->hide();
    // Room for the Cancel button at all times: the window keeps its height
    // when a long command shows it.
    bar->setMinimumHeight(m_cancel->sizeHint().height() + 4);

    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_escape->setContext(Qt::WindowShortcut);
    m_escape->setEnabled(false);             // only while a command runs
    connect(m_escape, &QShortcut::activated, this, &CMainWindow::RequestCancel);
}

// "COM1 → /dev/ttyUSB0 · 115200 baud · open · logged in", or why the port is not open.
static QString LineStateText(const CCompanionDlg& dlg)
{
    const CSerialPort& port = dlg.m_link.port;
    const std::string& device = port.DevicePath();
    if (port.IsOpen())
        return QString("COM%1 → %2 · %3 baud · open · %4")
            .arg(dlg.m_comPort)
            .arg(QString::fromStdString(device))
            .arg(BaudRateFor(dlg.m_hardwareType))
            .arg(dlg.m_link.loggedIn ? "logged in" : "logged out");
    if (port.LineLost())
        return QString("COM%1 → %2: the line hung up — the next command reconnects (Options > Reconnect)")
            .arg(dlg.m_comPort)
            .arg(QString::fromStdString(device));
    const QString dev = QString::fromStdString(device);
    QString why;
    switch (port.LastError()) {
    case PortError::NoDevice:
        why = "no device at " + (dev.isEmpty() ? QString("/dev/ttyUSB%1").arg(dlg.m_comPort - 1) : dev);
        break;
    case PortError::NoRights: why = "no permission to use " + dev; break;
    case PortError::Busy: why = dev + " is in use by another program"; break;
    case PortError::NotATerminal: why = dev + " is not a serial device"; break;
    case PortError::Other: why = dev.isEmpty() ? QString("cannot be opened") : dev + " cannot be set up"; break;
    case PortError::None: return QString("COM%1: not open").arg(dlg.m_comPort);
    }
    return QString("COM%1: not open — %2").arg(dlg.m_comPort).arg(why);
}

void CMainWindow::UpdateLineState()
{
    m_lineState->setText(LineStateText(*m_dlg));
    const uint8_t type = m_dlg->m_hardwareType;
    m_boardType->setText(type < kHardwareTypeCount ? QString::fromUtf8(kHardwareEntries[type].menuText)
                                                   : QString("type %1").arg(type));
}

// ---------------------------------------------------------------- CFrontEnd

// While a command runs its boxes wait for its end, or for the next question
// or dialog, and come up as one: a failure told by the exchange and again by
// the command is one box, and no progress or Cancel stays behind it.
void CMainWindow::ShowMessage(const std::string& text, const std::string& caption, MsgIcon icon)
{
    m_pendingBoxes.push_back({text, caption, icon});
    // A dialog that is up (a range checked on OK) tells the user at once.
    if (!m_running || QApplication::activeModalWidget())
        FlushMessages();
}

void CMainWindow::FlushMessages()
{
    if (m_pendingBoxes.empty())
        return;
    const std::vector<PendingBox> boxes = std::move(m_pendingBoxes);
    m_pendingBoxes.clear();
    std::string text;
    MsgIcon icon = MsgIcon::Information;
    for (const PendingBox& box : boxes) {
        text += (text.empty() ? "" : "\r\n\r\n") + box.text;
        if (box.icon == MsgIcon::Error || (box.icon == MsgIcon::Warning && icon == MsgIcon::Information))
            icon = box.icon;
    }
    ShowBox(text, boxes.front().caption, icon);
}

void CMainWindow::ShowBox(const std::string& text, const std::string& caption, MsgIcon icon)
{
    // No stale progress and no Cancel that does nothing behind the box.
    HideLongDisplay();
    m_progress->hide();
    QMessageBox box(this);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(ToQt(text));
    box.setTextFormat(Qt::PlainText);
    box.setIcon(icon == MsgIcon::Information ? QMessageBox::Information
                : icon == MsgIcon::Error     ? QMessageBox::Critical
                                             : QMessageBox::Warning);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool CMainWindow::AskYesNo(const std::string& question, const std::string& caption)
{
    FlushMessages();
    QMessageBox box(this);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(ToQt(question));
    box.setTextFormat(Qt::PlainText);
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);   // an irreversible step needs a deliberate Yes
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec() == QMessageBox::Yes;
}

std::optional<std::string> CMainWindow::AskOpenFile(const CFileQuery& query)
{
    FlushMessages();
    return RunFileDialog(this, query, FileDialogKind::Open, m_dlg->m_startDirectory);
}

std::optional<std::string> CMainWindow::AskSaveFile(const CFileQuery& query)
{
    FlushMessages();
    return RunFileDialog(this, query, FileDialogKind::Save, m_dlg->m_startDirectory);
}

bool CMainWindow::Show(CComPortDlg& dlg)
{
    FlushMessages();
    CComPortView view(dlg, this);
    return view.exec() == QDialog::Accepted;
}

bool CMainWindow::Show(CAboutDlg&)
{
    FlushMessages();
    CAboutView view(this);
    return view.exec() == QDialog::Accepted;
}

bool CMainWindow::Show(CAddrLenDlg& dlg)
{
    FlushMessages();
    CAddrLenView view(dlg, *this, this);
    return view.exec() == QDialog::Accepted;
}

bool CMainWindow::Show(CSnapRegsDlg& dlg)
{
    FlushMessages();
    CSnapRegsView view(dlg, this);
    return view.exec() == QDialog::Accepted;
}

void CMainWindow::ReadControls(CMainControls& c)
{
    c.zxAddress = FromQt(m_zxAddress->text());
    c.length = FromQt(m_length->text());
    c.bufferAddress = FromQt(m_bufferAddress->text());
    c.jumpAddress = FromQt(m_jumpAddress->text());
    c.keepAddress = m_keepAddress->isChecked();

    c.screen = std::max(m_screenGroup->checkedId(), 0);
    c.romA14 = m_romA14->isChecked();
    c.lock = m_lock->isChecked();
    c.d0SpecialMode = m_d0SpecialMode->isChecked();
    c.d1 = m_d1->isChecked();
    c.d2RomA15 = m_d2RomA15->isChecked();
    c.shadowWrite = m_shadowWrite->isChecked();
    c.shadowRead = m_shadowRead->isChecked();
    c.mode128K = m_mode128K->isChecked();
    c.int2 = m_int2->isChecked();
    c.flashWriteEnable = m_flashWriteEnable->isChecked();
    c.contextDisable = m_contextDisable->isChecked();
    c.regsLock = m_regsLock->isChecked();
    c.fastpageC000 = m_fastpageC000->isChecked();
    c.fastPage = m_fastPage->isChecked();
    c.fastPageWrite = m_fastPageWrite->isChecked();
    c.ramRom = std::max(m_ramRomGroup->checkedId(), 0);

    c.lowThreshold = m_lowThreshold->value();
    c.highThreshold = m_highThreshold->value();
    // The other members are texts and states only the program writes.
}

void CMainWindow::WriteControls(const CMainControls& c)
{
    SetTextQuietly(m_zxAddress, c.zxAddress);
    SetTextQuietly(m_length, c.length);
    SetTextQuietly(m_bufferAddress, c.bufferAddress);
    SetTextQuietly(m_jumpAddress, c.jumpAddress);
    SetTextQuietly(m_status, c.status);
    SetCheckedQuietly(m_keepAddress, c.keepAddress);
    SetTextQuietly(m_memoryMapBank, c.memoryMapBank);
    const QString logIn = "&" + QString::fromStdString(c.logInButton);   // Alt+L either way
    if (m_logIn->text() != logIn)
        m_logIn->setText(logIn);

    SetTextQuietly(m_current7FFD, c.current7FFD);
    SetTextQuietly(m_ramBankText, c.ramBankText);
    SetCheckedQuietly(m_screenGroup->button(c.screen ? 1 : 0), true);
    SetCheckedQuietly(m_romA14, c.romA14);
    SetCheckedQuietly(m_lock, c.lock);
    SetTextQuietly(m_current1FFD, c.current1FFD);
    SetCheckedQuietly(m_d0SpecialMode, c.d0SpecialMode);
    SetCheckedQuietly(m_d1, c.d1);
    SetCheckedQuietly(m_d2RomA15, c.d2RomA15);
    SetTextQuietly(m_current24DF, c.current24DF);
    SetTextQuietly(m_clockText, c.clockText);
    SetTextQuietly(m_romBankText, c.romBankText);
    SetCheckedQuietly(m_shadowWrite, c.shadowWrite);
    SetCheckedQuietly(m_shadowRead, c.shadowRead);
    SetTextQuietly(m_current34DF, c.current34DF);
    SetCheckedQuietly(m_mode128K, c.mode128K);
    SetCheckedQuietly(m_int2, c.int2);
    SetCheckedQuietly(m_flashWriteEnable, c.flashWriteEnable);
    SetCheckedQuietly(m_contextDisable, c.contextDisable);
    SetCheckedQuietly(m_regsLock, c.regsLock);
    SetCheckedQuietly(m_fastpageC000, c.fastpageC000);
    SetTextQuietly(m_value54DF, c.value54DF);
    SetCheckedQuietly(m_fastPage, c.fastPage);
    SetCheckedQuietly(m_fastPageWrite, c.fastPageWrite);
    SetCheckedQuietly(m_ramRomGroup->button(c.ramRom ? 1 : 0), true);
    SetTextQuietly(m_fastPageBankText, c.fastPageBankText);
    SetTextQuietly(m_value64DF, c.value64DF);
    SetTextQuietly(m_ddrMsbText, c.ddrMsbText);

    m_ddrMsbUpDown->setEnabled(c.ddrMsbEnabled);
    m_flashWriteEnable->setEnabled(c.flashWriteEnabled);
    m_fastpageC000->setEnabled(c.fastpageC000Enabled);
    m_shadowWrite->setEnabled(c.shadowEnabled);
    m_shadowRead->setEnabled(c.shadowEnabled);

    for (QSlider* bar : {m_lowThreshold, m_highThreshold}) {
        const QSignalBlocker hold(bar);
        bar->setValue(bar == m_lowThreshold ? c.lowThreshold : c.highThreshold);
    }
    ShowThresholdValues();
    ApplyHardwareChecks(c.checkedHardware);
}

void CMainWindow::ShowStatus(const std::string& text)
{
    m_statusWritten = true;
    SetTextQuietly(m_status, text);
    m_status->repaint();                     // the handler keeps the thread until it is done
}

void CMainWindow::ShowView(const uint8_t* pixels)
{
    m_viewImage = ViewImageFrom(pixels);
    m_view->repaint();
}

void CMainWindow::ShowProgress(long done, long total)
{
    if (total <= 0 || done >= total) {
        m_progress->hide();
        return;
    }
    m_progress->setRange(0, static_cast<int>(total));
    m_progress->setValue(static_cast<int>(done));
    m_progress->show();
    m_progress->repaint();
}

void CMainWindow::ShowResult(const std::string& text)
{
    m_result = text;
}

void CMainWindow::ShowNote(const std::string& text)
{
    m_note = text;
    if (!m_running)
        m_commandState->setText(QString::fromStdString(text));
}

void CMainWindow::CommandEnded(const std::string& command, Outcome outcome)
{
    m_lastOutcome = outcome;
    std::string text = command + ": " + (m_result.empty() ? std::string(OutcomeName(outcome)) : m_result);
    if (!m_note.empty())
        text += " — " + m_note;
    m_commandState->setText(QString::fromStdString(text));
}

// ---------------------------------------------------------------- long commands

void CMainWindow::KeepAlive()
{
    if (!m_running)
        return;
    if (!m_busy && m_dlg->m_clock->NowMs() - m_runStartMs < kBusyAfterMs)
        return;
    EnterBusy();
    ServeEvents(false);
}

void CMainWindow::BeginLongCommand(const std::string& title)
{
    EnterBusy();
    m_longTitle = title;
    m_longText->setText(QString::fromStdString(title));
    m_longBar->setValue(0);
    m_cancel->setEnabled(!m_cancelRequested);
    m_commandState->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{m_longText, m_longBar, m_cancel})
        w->show();
    ServeEvents(true);
}

void CMainWindow::ShowLongProgress(const CProgress& progress)
{
    if (!m_longTitle.empty() && m_longBar->isHidden()) {
        m_commandState->hide();
        for (QWidget* w : std::initializer_list<QWidget*>{m_longText, m_longBar, m_cancel})
            w->show();
        m_cancel->setEnabled(!m_cancelRequested);
    }
    QString text = QString::fromStdString(m_longTitle);
    if (!progress.part.empty())
        text += ": " + QString::fromStdString(progress.part);
    if (progress.total > 0) {
        m_longBar->setRange(0, 1000);
        m_longBar->setValue(static_cast<int>(std::min(progress.done, progress.total) * 1000 / progress.total));
    } else {
        m_longBar->setRange(0, 0);           // moving, without a known end
    }
    if (progress.secondsLeft >= 0)
        text += QString(" · %1 s left").arg(static_cast<int>(progress.secondsLeft + 0.5));
    if (m_cancelRequested)
        text += " · stopping at the next safe point";
    m_longText->setText(text);
    ServeEvents(false);
}

bool CMainWindow::CancelRequested()
{
    if (m_running)
        ServeEvents(true);                   // a click on Cancel just made counts
    return m_cancelRequested;
}

void CMainWindow::EndLongCommand()
{
    HideLongDisplay();
    m_longTitle.clear();
}

void CMainWindow::HideLongDisplay()
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_longText, m_longBar, m_cancel})
        w->hide();
    m_commandState->show();
}

// ---------------------------------------------------------------- keyboard

// Tab goes through the register groups left to right, each top to bottom with
// its up-down controls, then the transfer area, the buttons beside the view
// and the two track bars.
void CMainWindow::SetTabOrder()
{
    const std::vector<int> order = {
        1021, 1023, 1024, 1088, 1092, 1025,
        1085, 1086, 1087, 1084,
        1028, 1026, 1030, 1031, 1032,
        1072, 1071, 1080, 1081, 1082, 1110, 1046,
        1111, 1116, 1112, 1113, 1114, 1118, 1048,
        1040, 1041, 1039, 1038, 1044, 1043, 1042, 1047,
        1019, 1020, 1033, 1034, 1003, 1000,
        1004, 1037, 1036, 1093, 1094, CommandId::kExit,
    };
    QWidget* previous = nullptr;
    for (int id : order) {
        QWidget* next = findChild<QWidget*>(Id(id));
        if (!next)
            continue;
        if (previous)
            setTabOrder(previous, next);
        previous = next;
    }
    if (previous)
        setTabOrder(previous, m_cancel);
}
