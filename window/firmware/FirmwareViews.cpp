// SPDX-License-Identifier: GPL-3.0-or-later
// The ROM, flash and loader dialogs on screen.

#include "window/firmware/FirmwareViews.h"

#include "firmware/dialogs/RomBankDlg.h"
#include "window/Widgets.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

namespace {

// A text that keeps the width of its widest value, placed as `alignment` says.
QLabel* FixedText(int id, const char* widest, Qt::Alignment alignment)
{
    // The label is made, aligned and sized in one call, and the caller keeps the returned pointer
    // to write the real texts into it later.
    QLabel* label = Text(id);
    label->setAlignment(alignment);
    KeepWidthFor(label, widest, 8);
    return label;
}

}  // namespace

CRomBankView::CRomBankView(CRomBankDlg& dlg, QWidget* parent) : QDialog(parent), m_dlg(dlg)
{
    setWindowTitle(QString::fromStdString(dlg.Caption()));
    setObjectName(QString::number(dlg.ResourceId()));

    CUpDown* spin = UpDown(1078);
    m_bank = FixedText(1013, "0000", Qt::AlignCenter);
    // The sample range is one bank's span: $103FFF - $100000 + 1 is $4000, or 16 KB.
    m_range = FixedText(1079, "$100000 - $103FFF", Qt::AlignLeft | Qt::AlignVCenter);
    m_note = FixedText(1109, "Reserved for FPGA Configuration", Qt::AlignCenter);

    auto* layout = new QGridLayout(this);
    layout->addWidget(Label("&Bank", spin), 0, 0);
    layout->addWidget(m_bank, 0, 1);
    layout->addWidget(spin, 0, 2);
    layout->addWidget(m_range, 0, 3);
    layout->addWidget(m_note, 1, 0, 1, 4);
    layout->addWidget(OkCancel(this), 2, 0, 1, 4);

    // OnInitDialog has to come before the first ShowTexts, which only copies the dialog object's
    // text members as they stand at that moment.
    m_dlg.OnInitDialog();
    ShowTexts();
    // The view holds no bank number of its own: a step is passed on as a proposal, and the texts
    // are read back whatever the dialog object made of it. The dialog object is held by reference
    // and must outlive the view.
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
