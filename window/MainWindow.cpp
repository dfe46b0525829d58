// SPDX-License-Identifier: GPL-3.0-or-later
// The window's frame: its areas laid out, start-up and shut-down, the size it
// takes on the screen, the keys it keeps for itself, and the controls' values
// read and written for the program's state. Running commands is the command
// runner's (window/CommandRunner.h), with the window's side of it in
// window/CommandRun.cpp; the menus are in window/Commands.cpp, the status bar
// in window/StatusBar.cpp, the questions and dialogs in CWindowDialogs
// (window/WindowDialogs.h).
#include "window/MainWindow.h"

#include "app/CommandTable.h"
#include "link/ControlIds.h"
#include "base/HardwareType.h"
#include "link/MainControls.h"
#include "screen/ViewState.h"
#include "window/FileDialogs.h"
#include "screen/formats/ScreenMemory.h"
#include "window/Widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

// The icons are compiled into this library; a static library needs its
// resources registered by hand.
static void InitResources()
{
    Q_INIT_RESOURCE(tarvic);
}

namespace {
constexpr const char* kCaption = "ZX-quendor Companion Rev. 5.4";
// Its own key beside the file dialogs' folders: no dialog moves it.
constexpr const char* kSequenceFolderKey = "Image Sequence source";
}  // namespace

CMainWindow::CMainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    InitResources();
    setWindowTitle(kCaption);
    setObjectName("102");
    QIcon icon(":/tarvic.png");
    icon.addFile(":/tarvic-64.png");
    setWindowIcon(icon);

    BuildMenus();

    auto* controls = new QWidget;
    controls->setObjectName("controls");
    QHBoxLayout* top = m_registers.Build(*this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_transfer.Build(*this), 1);
    bottom->addWidget(m_viewPanel.Build(*this), 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(controls);
    layout->addLayout(top);
    layout->addLayout(bottom);
    // The controls keep their designed size and place, the view stays 1:1;
    // a wider window gives its room to the status bar, whose texts use it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* central = new QWidget;
    auto* place = new QGridLayout(central);
    place->setContentsMargins(0, 0, 0, 0);
    place->addWidget(controls, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    place->setColumnStretch(1, 1);
    place->setRowStretch(1, 1);
    setCentralWidget(central);
    BuildStatusBar();
    SetTabOrder();

    m_dlg = std::make_unique<CCompanionDlg>(*this);
}

CMainWindow::~CMainWindow()
{
    StopWatchingLine();
    m_runner.Stop();                         // before the state object goes
}

void CMainWindow::Start()
{
    if (m_started)
        return;
    m_started = true;
    Run([this] { return m_dlg->OnInitDialog(); });
    ViewState(*m_dlg).sequenceFolder = FromQt(RememberedFolder(m_dlg->Config().startDirectory, kSequenceFolderKey));
    UpdateLineState();
    WatchLine();
    // Started without Tarvic.cfg: which board and port were assumed, and where
    // to change them, so that a silent line is not a riddle.
    if (m_dlg->m_firstStart)
        ShowCommandState(FromQt(
            QString("First start: \"%1\" at %2 baud on COM%3 assumed — change them in Options > Hardware "
                    "and Options > Serial Port")
                .arg(m_boardType->text())
                .arg(BaudRateFor(m_dlg->Config().hardwareType))
                .arg(m_dlg->Config().comPort)));
    // The focus goes to the window's first control.
    if (QWidget* first = findChild<QPushButton*>(IdName(MainControlId::kUpdate7FFD)))
        first->setFocus();
}

// The image sequence's source folder, kept for the next run once a picture
// was loaded from a new one.
void CMainWindow::RememberSequenceFolder()
{
    const std::string& folder = ViewState(*m_dlg).sequenceFolder;
    if (!folder.empty())
        RememberFolder(m_dlg->Config().startDirectory, kSequenceFolderKey, QString::fromStdString(folder));
}

void CMainWindow::ShutDown()
{
    if (m_shutDown || !m_started)
        return;
    m_shutDown = true;
    StopWatchingLine();
    // No command from now on; only a window torn down under one has one to stop.
    m_runner.ShutDown();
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
        QWidget* place = takeCentralWidget();
        auto* scroll = new QScrollArea;
        scroll->setObjectName("scroll");
        scroll->setFrameShape(QFrame::NoFrame);
        // The controls keep their designed size; the area scrolls them, and
        // holds them at its top left where the window is larger.
        scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        scroll->setWidget(place->findChild<QWidget*>("controls"));
        setCentralWidget(scroll);
        delete place;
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
    setMinimumSize(QSize(320, 240));
    resize(wanted.boundedTo(room));
}

// The command waits for the controls' values; what it writes is handed over
// in order with the rest, so a later read finds it in the widgets.
void CMainWindow::ReadControls(CMainControls& c)
{
    if (!m_gui.OnGuiThread()) {
        m_gui.Ask([this, &c] { ReadControls(c); });
        return;
    }
    m_transfer.Read(c);
    m_viewPanel.Read(c);
    m_registers.Read(c);
    // The other members are texts and states only the program writes.
}

void CMainWindow::WriteControls(const CMainControls& c)
{
    if (m_gui.HandedOver([this, c] { WriteControls(c); }))
        return;
    m_transfer.Write(c);
    m_registers.Write(c);
    m_viewPanel.Write(c);
    ApplyHardwareChecks(c.checkedHardware);
}

void CMainWindow::ShowStatus(const std::string& text)
{
    if (m_gui.HandedOver([this, text] { ShowStatus(text); }))
        return;
    m_statusWritten = true;
    m_transfer.ShowStatus(text);
}

// The pixels are the command's to change again at once: the window gets a copy.
void CMainWindow::ShowView(const uint8_t* pixels)
{
    if (!m_gui.OnGuiThread()) {
        std::vector<uint8_t> copy(pixels, pixels + kViewRowBytes * kViewHeight);
        m_gui.HandedOver([this, copy = std::move(copy)] { ShowView(copy.data()); });
        return;
    }
    m_viewPanel.ShowView(pixels);
}

void CMainWindow::ShowProgress(long done, long total)
{
    if (!m_gui.OnGuiThread()) {
        if (m_latestTransfer.Set({done, total}))
            m_gui.HandedOver([this] {
                const std::pair<long, long> latest = m_latestTransfer.Take();
                ShowProgress(latest.first, latest.second);
            });
        return;
    }
    m_transfer.ShowProgress(done, total);
}

void CMainWindow::OpenDocument(const std::string& path)
{
    if (m_gui.HandedOver([this, path] { OpenDocument(path); }))
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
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
        QWidget* next = findChild<QWidget*>(IdName(id));
        if (!next)
            continue;
        if (previous)
            setTabOrder(previous, next);
        previous = next;
    }
    if (previous)
        setTabOrder(previous, m_cancel);
}

// While a command runs, the close box cancels it and closes the window when it
// has ended: the shut-down never runs in the middle of an exchange.
void CMainWindow::closeEvent(QCloseEvent* event)
{
    if (m_runner.Running()) {
        m_runner.CloseWhenEnded();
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
