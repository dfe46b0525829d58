// SPDX-License-Identifier: GPL-3.0-or-later
// The status bar: the line's state, the board type, the last command and how
// it ended (or a long command's progress and Cancel), and the card's source.
#include "window/MainWindow.h"

#include "app/HardwareType.h"
#include "link/PortNames.h"
#include "window/Widgets.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>

#include <initializer_list>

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

void CMainWindow::UpdateLineState()
{
    const CLinkState& link = m_dlg->m_link;
    const uint8_t type = m_dlg->m_hardwareType;
    m_lineState->setText(
        QString::fromStdString(LineStateText(link.port, m_dlg->m_comPort, BaudRateFor(type), link.loggedIn)));
    m_boardType->setText(type < kHardwareTypeCount ? QString::fromUtf8(kHardwareEntries[type].menuText)
                                                   : QString("type %1").arg(type));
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

// A permanent field at the status bar's right end, made on first use.
void CMainWindow::ShowCardSource(const std::string& text)
{
    if (m_gui.HandedOver([this, text] { ShowCardSource(text); }))
        return;
    auto* label = statusBar()->findChild<QLabel*>("cardSource");
    if (!label) {
        label = new QLabel;
        label->setObjectName("cardSource");
        label->setTextFormat(Qt::PlainText);
        statusBar()->addPermanentWidget(label);
    }
    label->setText(QString::fromStdString(text));
    label->setToolTip(QString::fromStdString(text));
}
