// SPDX-License-Identifier: GPL-3.0-or-later
// The status bar: the line's state, the board type, the last command and how
// it ended (or a long command's progress and Cancel), and the card's source.
#include "window/MainWindow.h"

#include "base/HardwareType.h"
#include "link/PortNames.h"
#include "window/StatusRow.h"
#include "window/StatusText.h"
#include "window/Widgets.h"

#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>

#include <initializer_list>

namespace {
// How narrow the fields may get before their words are cut: a long hint or a
// long board name must not widen the window, whatever it says.
constexpr int kCommandLeast = 380;
constexpr int kBoardLeast = 60;
constexpr int kCardLeast = 90;
constexpr const char* kStopping = " · stopping at the next safe point";
// Which field gets the room for its whole text first: the line's port and
// device, after its state, are the first to give way.
constexpr int kCommandRank = 0;
constexpr int kBoardRank = 1;
constexpr int kCardRank = 2;
constexpr int kLineRank = 3;
}  // namespace

void CMainWindow::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    m_lineState = new CElidedLabel;
    m_lineState->setObjectName("lineState");
    m_boardType = new CElidedLabel;
    m_boardType->setObjectName("boardType");
    m_boardType->SetToolTipNote("The board type (Options > Hardware)");
    m_boardType->SetLeastWidthCap(kBoardLeast);
    m_commandState = new CElidedLabel;
    m_commandState->setObjectName("commandState");
    m_commandState->SetLeastWidthCap(kCommandLeast);
    // A narrower window can cut a text that fitted: looked at again once
    // the window has its new size, not in the middle of being laid out.
    connect(m_commandState, &CElidedLabel::cutChanged, this, [this](bool cut) {
        if (cut)
            QTimer::singleShot(0, this, [this] {
                if (m_commandState->IsCut())
                    ShowCutResultWhole();
            });
    });
    m_longText = new CElidedLabel;
    m_longText->setObjectName("longText");
    m_longBar = new QProgressBar;
    m_longBar->setObjectName("longProgress");
    m_longBar->setRange(0, 1000);
    m_longBar->setTextVisible(false);
    m_longBar->setFixedWidth(140);
    m_cancel = new QPushButton("&Cancel");
    m_cancel->setObjectName("cancel");
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_runner.RequestCancel(); });
    // The fields share the bar's width: each keeps at least its words, then
    // the command (or the long command's progress) gets the room for all it
    // says, then the board type, the card and the line's port and device. While a long command
    // runs its progress takes the place of the last command's line; the
    // line's state and the board type always stay.
    auto* row = new QWidget;
    row->setObjectName("statusRow");
    m_statusRow = new CStatusRow(row);
    m_statusRow->AddField(m_lineState, kLineRank);
    m_statusRow->AddField(m_boardType, kBoardRank);
    m_statusRow->AddField(m_commandState, kCommandRank);
    m_statusRow->AddField(m_longText, kCommandRank);
    m_statusRow->AddField(m_longBar, kCommandRank);
    m_statusRow->AddField(m_cancel, kCommandRank);
    bar->addWidget(row, 1);
    for (QWidget* w : std::initializer_list<QWidget*>{m_longText, m_longBar, m_cancel})
        w->hide();
    // Room for the Cancel button at all times: the window keeps its height
    // when a long command shows it.
    bar->setMinimumHeight(m_cancel->sizeHint().height() + 4);

    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_escape->setContext(Qt::WindowShortcut);
    m_escape->setEnabled(false);             // only while a command runs
    connect(m_escape, &QShortcut::activated, this, [this] { m_runner.RequestCancel(); });
}

// What the user needs first ("logged in", "hung up"), then the port, the
// device and the speed, which give way when the bar is short.
void CMainWindow::UpdateLineState()
{
    const CLinkState& link = m_dlg->Link();
    const uint8_t type = m_dlg->Config().hardwareType;
    const CLineState line = DescribeLine(link.port, m_dlg->Config().comPort, BaudRateFor(type), link.loggedIn);
    m_lineState->SetPieces({{QString::fromStdString(line.state), false},
                            {" · " + QString::fromStdString(line.detail), true}});
    m_boardType->setText(type < kHardwareTypeCount ? QString::fromUtf8(kHardwareEntries[type].menuText)
                                                   : QString("type %1").arg(type));
}

// The long command's title, the part it is on, the time left and whether it
// stops: the part gives way first, the time left and the stop stay in sight.
void CMainWindow::ShowLongText()
{
    std::vector<CTextPiece> pieces = {{QString::fromStdString(m_longTitle), false}};
    if (!m_longProgress.part.empty())
        pieces.push_back({": " + QString::fromStdString(m_longProgress.part), true});
    if (m_longProgress.secondsLeft >= 0)
        pieces.push_back({QString(" · %1 s left").arg(static_cast<int>(m_longProgress.secondsLeft + 0.5)), false});
    if (m_runner.CancelRequested())
        pieces.push_back({kStopping, false});
    m_longText->SetPieces(pieces);
    LayOutStatusBar();
}

// The fields take their new widths now, not at the next event: what a text
// shows is right as soon as it is set.
void CMainWindow::LayOutStatusBar()
{
    if (QLayout* layout = statusBar()->layout())
        layout->activate();
    m_statusRow->activate();
}

void CMainWindow::ShowResult(const std::string& text)
{
    if (m_gui.HandedOver([this, text] { ShowResult(text); }))
        return;
    m_result = text;
}

void CMainWindow::ShowNote(const std::string& text)
{
    if (m_gui.HandedOver([this, text] { ShowNote(text); }))
        return;
    m_note = text;
    if (!m_runner.Running())
        ShowCommandState(text);
}

void CMainWindow::CommandEnded(const std::string& command, Outcome outcome)
{
    m_lastOutcome = outcome;
    RememberSequenceFolder();
    std::string text = command + ": " + (m_result.empty() ? std::string(OutcomeName(outcome)) : m_result);
    if (!m_note.empty())
        text += " — " + m_note;
    ShowCommandState(text);
    // A command that says what it did without writing the status box (Load
    // Image, Save Bitmap) says it there too, in place of an earlier
    // transfer's "[OK]", which would read as its own.
    if (!m_statusWritten && !m_result.empty())
        m_dlg->ShowStatusText(FromQt(m_commandState->text()));
}

// Files in the start directory are named from there ("zx-data/jsw.snap"):
// the words around them keep their room.
void CMainWindow::ShowCommandState(const std::string& text)
{
    const QString startDirectory = QString::fromStdString(m_dlg->Config().startDirectory);
    m_commandState->setText(RelativeTo(QString::fromStdString(text), startDirectory));
    // A text the bar cannot show whole is known at once.
    LayOutStatusBar();
    if (m_commandState->IsCut())
        ShowCutResultWhole();
}

// What the status bar cannot show whole goes whole into the status box
// under the transfer fields, where it wraps; never while a command runs,
// whose own status text is in it.
void CMainWindow::ShowCutResultWhole()
{
    const std::string whole = FromQt(m_commandState->text());
    if (m_runner.Running() || m_shutDown || whole.empty() || !m_commandState->isVisible() || m_dlg->Controls().status == whole)
        return;
    m_dlg->ShowStatusText(whole);
}

// A permanent field at the status bar's right end, made on first use.
void CMainWindow::ShowCardSource(const std::string& text)
{
    if (m_gui.HandedOver([this, text] { ShowCardSource(text); }))
        return;
    auto* label = statusBar()->findChild<CElidedLabel*>("cardSource");
    if (!label) {
        label = new CElidedLabel;
        label->setObjectName("cardSource");
        label->SetLeastWidthCap(kCardLeast);
        m_statusRow->AddField(label, kCardRank, true);
    }
    label->setText(QString::fromStdString(text));
}
