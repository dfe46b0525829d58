// SPDX-License-Identifier: GPL-3.0-or-later
// The ROM, flash and loader dialogs on screen.

#include "window/FirmwareViews.h"

#include "firmware/dialogs/RomBankDlg.h"
#include "window/MainWindow.h"
#include "window/Widgets.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// The label is made without a parent; the layout it is added to gives it one. Plain text format
// shows characters such as "<" as they are instead of reading them as rich text.
QLabel* Text(int id, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* label = new QLabel;
    label->setObjectName(QString::number(id));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    return label;
}

}  // namespace

// The three labels must exist before ShowTexts runs, and the dialog object must outlive the view,
// which keeps only a reference to it.
CRomBankView::CRomBankView(CRomBankDlg& dlg, QWidget* parent) : QDialog(parent), m_dlg(dlg)
{
    setWindowTitle(QString::fromStdString(dlg.Caption()));
    setObjectName(QString::number(dlg.ResourceId()));

    auto* spin = new CUpDown;
    spin->setObjectName("1078");
    m_bank = Text(1013, Qt::AlignCenter);
    // Sized by a sample text plus 8 pixels, so that stepping through the banks does not shift the
    // layout.
    m_bank->setMinimumWidth(m_bank->fontMetrics().horizontalAdvance("0000") + 8);
    m_range = Text(1079);
    m_range->setMinimumWidth(m_range->fontMetrics().horizontalAdvance("$100000 - $103FFF") + 8);
    m_note = Text(1109, Qt::AlignCenter);
    m_note->setMinimumWidth(m_note->fontMetrics().horizontalAdvance("Reserved for FPGA Configuration") + 8);

    auto* buttons = new QDialogButtonBox(Qt::Horizontal);
    buttons->addButton(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName("2");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Bank"), 0, 0);
    layout->addWidget(m_bank, 0, 1);
    layout->addWidget(spin, 0, 2);
    layout->addWidget(m_range, 0, 3);
    layout->addWidget(m_note, 1, 0, 1, 4);
    layout->addWidget(buttons, 2, 0, 1, 4);

    // The dialog object is initialised before its texts are first read.
    m_dlg.OnInitDialog();
    ShowTexts();
    // The control passes on only a proposed step; the texts are read back afterwards, so the
    // labels show what the dialog object made of it.
    connect(spin, &CUpDown::stepped, this, [this](int proposedDelta) {
        m_dlg.OnDeltaPosBank(proposedDelta);
        ShowTexts();
    });
}

void CRomBankView::ShowTexts()
{
    m_bank->setText(QString::fromStdString(m_dlg.m_bankText));
    m_range->setText(QString::fromStdString(m_dlg.m_rangeText));
    m_note->setText(QString::fromStdString(m_dlg.m_noteText));
}

// Blocks until the dialog closes, and is true only for OK. Steps already passed to dlg are not
// taken back here on Cancel, so the caller must go by the result.
bool CMainWindow::Show(CRomBankDlg& dlg)
{
    FlushMessages();
    CRomBankView view(dlg, this);
    return view.exec() == QDialog::Accepted;
}
