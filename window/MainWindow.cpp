#include "window/MainWindow.h"

#include "app/CommandIds.h"
#include "app/ControlIds.h"
#include "app/MenuCommands.h"

#include "window/DialogViews.h"
#include "window/FileDialogs.h"
#include "window/Widgets.h"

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
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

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

QLabel* Label(const char* text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);     // keeps the runs of blanks of the memory map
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
    // A fixed dialog-like window: nothing grows, the view stays 1:1.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_dlg = std::make_unique<CCompanionDlg>(*this);
}

CMainWindow::~CMainWindow() = default;

void CMainWindow::Start()
{
    if (m_started)
        return;
    m_started = true;
    Run([this] { m_dlg->OnInitDialog(); });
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

// ---------------------------------------------------------------- building

QAction* CMainWindow::AddCommand(QMenu* menu, const char* text, int id, CommandHandler handler)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(Id(id));
    if (handler)
        connect(action, &QAction::triggered, this, [this, text, handler] { Run(text, handler); });
    else
        action->setEnabled(false);           // the command is not part of this build yet
    return action;
}

void CMainWindow::BuildMenus()
{
    auto call = [this](Outcome (CCompanionDlg::*handler)()) {
        return CommandHandler([this, handler] { return (m_dlg.get()->*handler)(); });
    };
    // Card and firmware entries: the handler their subsystem lists for the id.
    auto subsystem = [this](int commandId) -> CommandHandler {
        const MenuHandler handler = FindMenuHandler(commandId);
        if (!handler)
            return nullptr;
        return [this, handler] { return handler(*m_dlg); };
    };

    QMenu* file = menuBar()->addMenu("File");
    file->setObjectName("File");
    AddCommand(file, "Load Memory Block", CommandId::kLoadMemoryBlock, call(&CCompanionDlg::LoadMemoryFile));
    AddCommand(file, "Save Memory Block", CommandId::kSaveMemoryBlock, call(&CCompanionDlg::SaveMemoryBlock));
    file->addSeparator();
    AddCommand(file, "UpLoad SnapShot", CommandId::kUploadSnapshot, call(&CCompanionDlg::UploadSnapshot));
    file->addSeparator();
    AddCommand(file, "Upload 16K ROM", CommandId::kUploadRom16K, subsystem(CommandId::kUploadRom16K));
    AddCommand(file, "Upload 32K ROM", CommandId::kUploadRom32K, subsystem(CommandId::kUploadRom32K));
    AddCommand(file, "Upload 64K ROM", CommandId::kUploadRom64K, subsystem(CommandId::kUploadRom64K));
    file->addSeparator();
    AddCommand(file, "Load Image", CommandId::kLoadImage, call(&CCompanionDlg::OpenPicture));
    AddCommand(file, "Save Bitmap", CommandId::kSaveBitmap, call(&CCompanionDlg::SaveBitmap));
    QAction* exit = file->addAction("Exit Program");
    exit->setObjectName(Id(CommandId::kExit));
    connect(exit, &QAction::triggered, this, &CMainWindow::OnExitCommand);

    QMenu* options = menuBar()->addMenu("Options");
    options->setObjectName("Options");
    QMenu* hardware = options->addMenu("Hardware");
    hardware->setObjectName("Hardware");
    for (int t = 0; t < kHardwareTypeCount; ++t) {
        const CHardwareEntry& entry = kHardwareEntries[t];
        QAction* action = hardware->addAction(entry.menuText);
        action->setObjectName(Id(entry.commandId));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, t] {
            Run(kHardwareEntries[t].menuText, [this, t] { return m_dlg->SelectHardware(static_cast<uint8_t>(t)); });
            // Qt toggles a checkable entry by itself; the check marks are the state object's.
            ApplyHardwareChecks(m_dlg->m_controls.checkedHardware);
        });
        m_hardwareActions[t] = action;
    }
    options->addSeparator();
    AddCommand(options, "Serial Port", CommandId::kSerialPort, call(&CCompanionDlg::OnSerialPort));

    QMenu* tools = menuBar()->addMenu("Tools");
    tools->setObjectName("Tools");
    AddCommand(tools, "Dummy Receive", CommandId::kDummyReceive, call(&CCompanionDlg::DummyReceive));
    AddCommand(tools, "Reload && JP (firmware debug)", CommandId::kReloadAndJump, call(&CCompanionDlg::ReloadAndJump));
    tools->addSeparator();
    AddCommand(tools, "Set RTC Time/Date", CommandId::kSetRtc, subsystem(CommandId::kSetRtc));
    AddCommand(tools, "Get RTC Time/Date", CommandId::kGetRtc, subsystem(CommandId::kGetRtc));
    tools->addSeparator();
    AddCommand(tools, "Get FASTPAGE dump of entire RAM Chip", CommandId::kDumpRamChip, subsystem(CommandId::kDumpRamChip));
    AddCommand(tools, "Get FASTPAGE dump of entire ROM chip", CommandId::kDumpRomChip, subsystem(CommandId::kDumpRomChip));

    QMenu* snap = menuBar()->addMenu("Snap");
    snap->setObjectName("Snap");
    AddCommand(snap, "16K SnapShot", CommandId::kSnapshot16K, call(&CCompanionDlg::OnSnapshot16K));
    AddCommand(snap, "48K SnapShot", CommandId::kSnapshot48K, call(&CCompanionDlg::OnSnapshot48K));
    AddCommand(snap, "128K SnapShot", CommandId::kSnapshot128K, call(&CCompanionDlg::OnSnapshot128K));
    snap->addSeparator();
    AddCommand(snap, "Edit SnapShot", CommandId::kEditSnapshot, call(&CCompanionDlg::EditSnapshot));

    QMenu* flash = menuBar()->addMenu("Flash");
    flash->setObjectName("Flash");
    AddCommand(flash, "Flash ROM", CommandId::kFlashRom, subsystem(CommandId::kFlashRom));
    flash->addSeparator();
    AddCommand(flash, "Flash Bootrom Firmware", CommandId::kFlashBootrom, subsystem(CommandId::kFlashBootrom));
    flash->addSeparator();
    AddCommand(flash, "Get Rom Bank", CommandId::kGetRomBank, subsystem(CommandId::kGetRomBank));

    QMenu* card = menuBar()->addMenu("SD/MMC");
    card->setObjectName("SD/MMC");
    AddCommand(card, "Edit FAT", CommandId::kEditFat, subsystem(CommandId::kEditFat));
    card->addSeparator();
    AddCommand(card, "SnapShot Backup / Restore / Verify", CommandId::kBackupRestoreVerify, subsystem(CommandId::kBackupRestoreVerify));
    AddCommand(card, "Send Image Sequence", CommandId::kSendImageSequence, subsystem(CommandId::kSendImageSequence));
    card->addSeparator();
    AddCommand(card, "Read Raw Card Data", CommandId::kReadRawCard, subsystem(CommandId::kReadRawCard));
    AddCommand(card, "Write Raw Card Data", CommandId::kWriteRawCard, subsystem(CommandId::kWriteRawCard));
    AddCommand(card, "Compare Raw Card Data", CommandId::kCompareRawCard, subsystem(CommandId::kCompareRawCard));

    QMenu* fpga = menuBar()->addMenu("Fpga");
    fpga->setObjectName("Fpga");
    AddCommand(fpga, "Serial BootLoad", CommandId::kSerialBootLoad, subsystem(CommandId::kSerialBootLoad));
    AddCommand(fpga, "Reload and Boot Same file", CommandId::kReloadAndBoot, subsystem(CommandId::kReloadAndBoot));
    fpga->addSeparator();
    AddCommand(fpga, "Xilinx .bit file SPI Flash Program", CommandId::kBitFileProgram, subsystem(CommandId::kBitFileProgram));
    AddCommand(fpga, "Xilinx .bit file SPI Flash Compare", CommandId::kBitFileCompare, subsystem(CommandId::kBitFileCompare));
    fpga->addSeparator();
    AddCommand(fpga, "SPI Flash $F0000 Bootrom Programming", CommandId::kSpiBootromProgram, subsystem(CommandId::kSpiBootromProgram));

    // This window system has no system menu; its "&About Tarvic..." entry sits
    // at the far end of the menu bar and in the window's context menu.
    auto* about = new QAction("&About Tarvic...", this);
    about->setObjectName(Id(CommandId::kAbout));
    connect(about, &QAction::triggered, this, [this] { Run("About Tarvic", [this] { return m_dlg->OnAbout(); }); });
    auto* aboutButton = new QToolButton;
    aboutButton->setDefaultAction(about);
    aboutButton->setText("?");
    aboutButton->setToolTip("About Tarvic");
    aboutButton->setAutoRaise(true);
    menuBar()->setCornerWidget(aboutButton);
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    addAction(separator);
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

QPushButton* CMainWindow::AddButton(const char* text, int id, CommandHandler handler)
{
    auto* button = new QPushButton(text);
    button->setObjectName(Id(id));
    connect(button, &QPushButton::clicked, this, [this, text, handler] { Run(text, handler); });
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

CUpDown* CMainWindow::AddUpDown(int id, void (CCompanionDlg::*handler)(int))
{
    auto* spin = new CUpDown;
    spin->setObjectName(Id(id));
    connect(spin, &CUpDown::stepped, this, [this, handler](int proposedDelta) {
        Run([this, handler, proposedDelta] { (m_dlg.get()->*handler)(proposedDelta); });
    });
    return spin;
}

QLineEdit* CMainWindow::AddEdit(int id, void (CCompanionDlg::*onChange)())
{
    auto* edit = new QLineEdit;
    edit->setObjectName(Id(id));
    // Only the user's changes arrive here: WriteControls holds the signals.
    connect(edit, &QLineEdit::textChanged, this, [this, onChange] {
        Run([this, onChange] { (m_dlg.get()->*onChange)(); });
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
    column->addLayout(Row({m_ramBankText, AddUpDown(MainControlId::kRamBankSpin, &CCompanionDlg::OnRamBankSpin), Label("Ram_Bank")}));
    column->addWidget(screen0);
    column->addWidget(screen1);
    column->addWidget(m_romA14);
    column->addWidget(m_lock);
    column->addStretch();
    column->addWidget(AddButton("Update", MainControlId::kUpdate7FFD, [this] { return m_dlg->OnUpdate7FFD(); }));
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
    column->addWidget(AddButton("Update", MainControlId::kUpdate1FFD, [this] { return m_dlg->OnUpdate1FFD(); }));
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
    column->addLayout(Row({m_clockText, AddUpDown(MainControlId::kClockSpin, &CCompanionDlg::OnClockSpin), Label("Z80 Clock")}));
    column->addLayout(Row({m_romBankText, AddUpDown(MainControlId::kRomBankSpin, &CCompanionDlg::OnRomBankSpin), Label("MSB Rom_Bank")}));
    column->addWidget(m_shadowWrite);
    column->addWidget(m_shadowRead);
    column->addStretch();
    column->addWidget(AddButton("Update", MainControlId::kUpdate24DF, [this] { return m_dlg->OnUpdate24DF(); }));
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
    column->addWidget(AddButton("Update", MainControlId::kUpdate34DF, [this] { return m_dlg->OnUpdate34DF(); }));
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
    m_ddrMsbUpDown = AddUpDown(MainControlId::kDdrMsbSpin, &CCompanionDlg::OnDdrMsbSpin);

    auto* group = new QGroupBox("$54DF / $64DF Settings");
    auto* column = new QVBoxLayout(group);
    column->addLayout(CurrentRow("$54DF =", m_value54DF));
    column->addLayout(Row({m_fastPage, m_fastPageWrite}));
    column->addLayout(Row({ram, rom}));
    column->addLayout(Row({m_fastPageBankText, AddUpDown(MainControlId::kFastPageBankSpin, &CCompanionDlg::OnFastPageBankSpin), Label("Bank")}));
    column->addLayout(CurrentRow("$64DF =", m_value64DF));
    column->addLayout(Row({m_ddrMsbText, m_ddrMsbUpDown, Label("DDRmsb")}));
    column->addStretch();
    column->addWidget(AddButton("Update", MainControlId::kUpdate54DF, [this] { return m_dlg->OnUpdate54DF(); }));
    return group;
}

QGroupBox* CMainWindow::BuildTransferGroup()
{
    using P = CCompanionDlg::Preset;
    auto preset = [this](const char* text, int id, P which) {
        return AddButton(text, id, [this, which] { return m_dlg->OnPreset(which); });
    };
    m_memoryMapBank = AddText(MainControlId::kMemoryMapBank);
    m_memoryMapBank->setMinimumWidth(m_memoryMapBank->fontMetrics().horizontalAdvance("FastPage $2047"));

    // Each area button beside the line of the memory map it covers.
    auto* map = new QGridLayout;
    map->setHorizontalSpacing(6);
    map->setVerticalSpacing(3);
    map->addWidget(preset("Rom Space", MainControlId::kPresetRomSpace, P::RomSpace), 0, 0);
    map->addWidget(preset("48K", MainControlId::kPreset48K, P::Area48K), 0, 1);
    map->addWidget(preset("First 16K", MainControlId::kPresetFirst16K, P::First16K), 1, 0);
    map->addWidget(preset("Screen", MainControlId::kPresetScreen, P::Screen), 1, 1);
    map->addWidget(preset("0x8000", MainControlId::kPreset0x8000, P::Area0x8000), 2, 0);
    map->addWidget(preset("30.000", MainControlId::kPreset30000, P::Addr30000), 2, 1);
    map->addWidget(preset("Upper 16K", MainControlId::kPresetUpper16K, P::Upper16K), 3, 0);
    map->addWidget(preset("40.000", MainControlId::kPreset40000, P::Addr40000), 3, 1);
    map->addWidget(Label("0x0000 - 0x3FFF Bootrom"), 0, 2);
    map->addWidget(Label("0x4000 - 0x7FFF r/w  Ram_Bank 5"), 1, 2);
    map->addWidget(Label("0x8000 - 0xBFFF r/w  Ram_Bank 2"), 2, 2);
    map->addLayout(Row({Label("0xC000 - 0xFFFF r/w"), m_memoryMapBank}), 3, 2);
    map->setColumnStretch(3, 1);

    m_zxAddress = AddEdit(MainControlId::kZxAddress, &CCompanionDlg::OnChangeZxAddress);
    m_length = AddEdit(MainControlId::kLength, &CCompanionDlg::OnChangeLengthOrJump);
    m_bufferAddress = AddEdit(MainControlId::kBufferAddress, &CCompanionDlg::OnChangeBufferAddress);
    m_keepAddress = AddCheck("Keep address", MainControlId::kKeepAddress);
    connect(m_keepAddress, &QCheckBox::clicked, this, [this] { Run([this] { m_dlg->OnKeepAddress(); }); });

    auto* fields = new QGridLayout;
    fields->addWidget(Label("zx Address"), 0, 0);
    fields->addWidget(Label("Length"), 0, 1);
    fields->addWidget(Label("Buffer Address"), 0, 2);
    fields->addWidget(m_zxAddress, 1, 0);
    fields->addWidget(m_length, 1, 1);
    fields->addWidget(m_bufferAddress, 1, 2);
    fields->addWidget(m_keepAddress, 2, 2);
    fields->addWidget(AddButton("RX block", MainControlId::kRxBlock, [this] { return m_dlg->OnRxBlock(); }), 1, 3);
    fields->addWidget(AddButton("TX block", MainControlId::kTxBlock, [this] { return m_dlg->OnTxBlock(); }), 2, 3);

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
    m_logIn = AddButton("Log IN", MainControlId::kLogIn, [this] { return m_dlg->LogInOut(); });
    m_logIn->setParent(panel);
    m_jumpAddress = AddEdit(MainControlId::kJumpAddress, &CCompanionDlg::OnChangeLengthOrJump);
    m_jumpAddress->setParent(panel);
    QPushButton* jump = AddButton("Jump", MainControlId::kJump, [this] { return m_dlg->OnJump(); });
    jump->setParent(panel);
    auto* exit = new QPushButton("Exit", panel);
    exit->setObjectName(Id(CommandId::kExit));
    connect(exit, &QPushButton::clicked, this, &CMainWindow::OnExitCommand);

    m_view = new CViewWidget(m_viewImage, panel);
    m_view->setObjectName("view");
    auto* threshold = new QLabel("Threshold", panel);
    m_lowThreshold = new QSlider(Qt::Horizontal, panel);
    m_lowThreshold->setObjectName(Id(MainControlId::kLowThreshold));
    m_highThreshold = new QSlider(Qt::Horizontal, panel);
    m_highThreshold->setObjectName(Id(MainControlId::kHighThreshold));
    for (QSlider* bar : {m_lowThreshold, m_highThreshold}) {
        bar->setRange(0, kTrackBarRange);
        bar->setTickPosition(QSlider::NoTicks);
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

    const int barHeight = m_lowThreshold->sizeHint().height();
    const int labelWidth = threshold->sizeHint().width();
    const int barsY = viewY + kViewHeight + gap;
    threshold->setGeometry(viewX, barsY, labelWidth, barHeight);
    const int barX = viewX + labelWidth + gap;
    const int barWidth = (kViewWidth - labelWidth - 2 * gap) / 2;
    m_lowThreshold->setGeometry(barX, barsY, barWidth, barHeight);
    m_highThreshold->setGeometry(barX + barWidth + gap, barsY, barWidth, barHeight);

    panel->setFixedSize(viewX + kViewWidth, barsY + barHeight);
    return panel;
}

// ---------------------------------------------------------------- events

void CMainWindow::Run(const std::function<void()>& handler)
{
    if (m_shutDown)
        return;                              // late events after shut-down reach nothing
    handler();
    m_progress->hide();                      // a transfer that ended short leaves no bar behind
}

// Nothing a command throws may leave the event loop: the program would end
// without its shut-down. The user is told, and the command counts as failed.
void CMainWindow::Run(const std::string& command, const CommandHandler& handler)
{
    Run([this, &command, &handler] {
        Outcome outcome = Outcome::Failed;
        try {
            outcome = handler();
        } catch (const std::exception& e) {
            ShowMessage(command + " stopped by an unexpected error: " + e.what(), "Tarvic", MsgIcon::Error);
        }
        CommandEnded(command, outcome);
    });
}

void CMainWindow::OnExitCommand()
{
    Run([this] { m_dlg->OnExit(); });        // the controls are read into the members
    close();
}

void CMainWindow::OnThresholdMoved()
{
    Run([this] {
        m_dlg->m_controls.lowThreshold = m_lowThreshold->value();
        m_dlg->m_controls.highThreshold = m_highThreshold->value();
        m_dlg->OnThresholdScroll();
    });
}

void CMainWindow::ApplyHardwareChecks(int checked)
{
    for (int t = 0; t < kHardwareTypeCount; ++t)
        m_hardwareActions[t]->setChecked(t == checked);
}

void CMainWindow::closeEvent(QCloseEvent* event)
{
    ShutDown();
    event->accept();
}

// The window has no OK or Cancel button of its own: Enter ends it as Exit
// does (unless a push button has the focus, which it then presses), Escape
// ends it as the close box does. Keys the controls use never arrive here.
void CMainWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget()))
            button->click();
        else
            OnExitCommand();
        return;
    case Qt::Key_Escape:
        close();
        return;
    default:
        QMainWindow::keyPressEvent(event);
    }
}

// ---------------------------------------------------------------- CFrontEnd

void CMainWindow::ShowMessage(const std::string& text, const std::string& caption, MsgIcon icon)
{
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
    return RunFileDialog(this, query, FileDialogKind::Open);
}

std::optional<std::string> CMainWindow::AskSaveFile(const CFileQuery& query)
{
    return RunFileDialog(this, query, FileDialogKind::Save);
}

bool CMainWindow::Show(CComPortDlg& dlg)
{
    CComPortView view(dlg, this);
    return view.exec() == QDialog::Accepted;
}

bool CMainWindow::Show(CAboutDlg&)
{
    CAboutView view(this);
    return view.exec() == QDialog::Accepted;
}

bool CMainWindow::Show(CAddrLenDlg& dlg)
{
    CAddrLenView view(dlg, *this, this);
    return view.exec() == QDialog::Accepted;
}

bool CMainWindow::Show(CSnapRegsDlg& dlg)
{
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
    if (m_logIn->text() != QString::fromStdString(c.logInButton))
        m_logIn->setText(QString::fromStdString(c.logInButton));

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
    ApplyHardwareChecks(c.checkedHardware);
}

void CMainWindow::ShowStatus(const std::string& text)
{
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
