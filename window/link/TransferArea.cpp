// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/link/TransferArea.h"

#include "link/ControlIds.h"
#include "link/commands/LinkHandlers.h"
#include "window/ControlWiring.h"
#include "window/Widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// Builds a group box with the memory map, the input fields and a status box, and later shows the
// text and progress of transfers in it. The controls are bound to members of CMainControls through
// m_bind, while the buttons and the fields' change handlers come from the wiring. BuildStatusBox
// creates m_status and m_progress, so it has to run before they are added to the column, and Build
// before ShowStatus, ShowProgress or HideProgress.
QGroupBox* CTransferArea::Build(CControlWiring& wiring)
{
    QGridLayout* map = BuildMemoryMap(wiring);
    QGridLayout* fields = BuildFields(wiring);
    BuildStatusBox();

    auto* group = new QGroupBox("RX - TX Memory Banks");
    auto* column = new QVBoxLayout(group);
    column->addLayout(map);
    column->addSpacing(6);
    column->addLayout(fields);
    column->addWidget(m_status, 1);
    column->addWidget(m_progress);
    return group;
}

// Each area button beside the line of the memory map it covers.
QGridLayout* CTransferArea::BuildMemoryMap(CControlWiring& wiring)
{
    // This text is bound rather than fixed, unlike those of the first three lines, because the
    // bank at 0xC000 can change. Room for a long value is kept so that the row does not shift.
    QLabel* bank = m_bind.Shown(Text(MainControlId::kMemoryMapBank), &CMainControls::memoryMapBank);
    KeepWidthFor(bank, "FastPage $2047", 0);

    auto* map = new QGridLayout;
    map->setHorizontalSpacing(6);
    map->setVerticalSpacing(3);
    // Columns 0 and 1 hold the buttons and column 2 the texts, so a button covers the area
    // described in its own row.
    map->addWidget(wiring.CommandButton(MainControlId::kPresetRomSpace), 0, 0);
    map->addWidget(wiring.CommandButton(MainControlId::kPreset48K), 0, 1);
    map->addWidget(wiring.CommandButton(MainControlId::kPresetFirst16K), 1, 0);
    map->addWidget(wiring.CommandButton(MainControlId::kPresetScreen), 1, 1);
    map->addWidget(wiring.CommandButton(MainControlId::kPreset0x8000), 2, 0);
    map->addWidget(wiring.CommandButton(MainControlId::kPreset30000), 2, 1);
    map->addWidget(wiring.CommandButton(MainControlId::kPresetUpper16K), 3, 0);
    map->addWidget(wiring.CommandButton(MainControlId::kPreset40000), 3, 1);
    map->addWidget(Label("0x0000 - 0x3FFF Bootrom"), 0, 2);
    map->addWidget(Label("0x4000 - 0x7FFF r/w  Ram_Bank 5"), 1, 2);
    map->addWidget(Label("0x8000 - 0xBFFF r/w  Ram_Bank 2"), 2, 2);
    map->addLayout(Row({Label("0xC000 - 0xFFFF r/w"), bank}), 3, 2);
    // Column 3 is empty and takes all the spare width, which keeps the buttons and texts together
    // at the left.
    map->setColumnStretch(3, 1);
    return map;
}

// The three fields under their labels (the labels' mnemonics reach them),
// Keep address under the buffer's, "RX block" and "TX block" at the end.
QGridLayout* CTransferArea::BuildFields(CControlWiring& wiring)
{
    using C = CMainControls;
    QLineEdit* zxAddress = m_bind.Typed(wiring.Field(MainControlId::kZxAddress, &OnChangeZxAddress), &C::zxAddress);
    QLineEdit* length = m_bind.Typed(wiring.Field(MainControlId::kLength, &OnChangeLengthOrJump), &C::length);
    QLineEdit* buffer =
        m_bind.Typed(wiring.Field(MainControlId::kBufferAddress, &OnChangeBufferAddress), &C::bufferAddress);
    QCheckBox* keepAddress = m_bind.Ticked(wiring.CommandCheck(MainControlId::kKeepAddress), &C::keepAddress);

    auto* fields = new QGridLayout;
    // Labels and fields are given in the same order, so that each label lands in the column of its
    // field.
    AddGridRow(fields, 0, {Label("&zx Address", zxAddress), Label("Len&gth", length), Label("&Buffer Address", buffer)});
    AddGridRow(fields, 1, {zxAddress, length, buffer});
    fields->addWidget(keepAddress, 2, 2);
    // The buttons start in row 1, level with the fields, which puts "TX block" in row 2 level with
    // Keep address.
    fields->addWidget(wiring.CommandButton(MainControlId::kRxBlock), 1, 3);
    fields->addWidget(wiring.CommandButton(MainControlId::kTxBlock), 2, 3);
    return fields;
}

void CTransferArea::BuildStatusBox()
{
    m_status = m_bind.Shown(Text(MainControlId::kStatus), &CMainControls::status);
    m_status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_status->setWordWrap(true);
    // The box keeps its size whatever a transfer writes into it: lines beyond
    // the fifth are cut off rather than growing the window.
    m_status->setFixedHeight(5 * m_status->fontMetrics().lineSpacing() + 6);
    // Ignored makes the layout disregard the text's own width, so a long message wraps within the
    // width there is instead of widening the window. The height is the fixed one set above: with a
    // line spacing of 16 pixels, 5 * 16 + 6 = 86.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_progress = new QProgressBar;
    m_progress->setObjectName("progress");
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    // sizePolicy() returns a copy, so the change takes effect only once it is set back on the bar.
    QSizePolicy keepRoom = m_progress->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);  // showing it must not move the other controls
    m_progress->setSizePolicy(keepRoom);
    m_progress->hide();
}

void CTransferArea::ShowStatus(const std::string& text)
{
    SetTextQuietly(m_status, text);
    m_status->repaint();                     // the handler keeps the thread until it is done
}

void CTransferArea::ShowProgress(long done, long total)
{
    // A total of zero or less gives nothing to measure, and it must not reach setRange, because
    // QProgressBar shows a range of 0 to 0 as a busy bar. With a total of 6912, a done of 3456
    // shows half a bar and 6912 hides it.
    if (total <= 0 || done >= total) {
        m_progress->hide();
        return;
    }
    // The range goes first because QProgressBar ignores a value outside its current range. It
    // counts in int, so a total has to fit in one.
    m_progress->setRange(0, static_cast<int>(total));
    m_progress->setValue(static_cast<int>(done));
    m_progress->show();
    // repaint draws at once, where update would only queue the painting until control returns to
    // the event loop.
    m_progress->repaint();
}

void CTransferArea::HideProgress()
{
    // Hiding the bar leaves its place reserved, so this can be called at any point of a transfer,
    // or twice, without moving anything.
    m_progress->hide();
}
