// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/link/ComPortView.h"

#include "link/ControlIds.h"
#include "link/dialogs/ComPortDlg.h"
#include "window/Widgets.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// Shows a port number beside an up-down control, with a device text beneath it, as a thin layer
// over a CComPortDlg held by reference. A step of the arrows goes to OnSpin, and ShowNumber then
// copies the dialog object's two texts into the labels. The view stores no number itself, so every
// call that may change the dialog object has to be followed by ShowNumber.
CComPortView::CComPortView(CComPortDlg& dlg, QWidget* parent)
    : QDialog(parent)
    , m_dlg(dlg)
    , m_number(new QLabel)
    , m_device(new QLabel)
{
    setWindowTitle(QString::fromStdString(dlg.Caption()));
    setObjectName("129");

    CUpDown* spin = UpDown(ComPortControlId::kSpin);
    m_number->setObjectName(IdName(ComPortControlId::kNumber));
    m_number->setMinimumWidth(24);
    m_device->setObjectName("device");
    m_device->setWordWrap(true);
    m_device->setMinimumWidth(220);

    auto* group = new QGroupBox("Com Port");
    auto* row = new QHBoxLayout;
    row->addWidget(spin);
    row->addWidget(m_number);
    row->addStretch();
    auto* inGroup = new QVBoxLayout(group);
    inGroup->addLayout(row);
    inGroup->addWidget(m_device);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addWidget(OkCancel(this, Qt::Vertical));

    connect(spin, &CUpDown::stepped, this, [this](int proposedDelta) {
        m_dlg.OnSpin(proposedDelta);
        ShowNumber();
    });
    // Refresh comes before the first ShowNumber, so that the labels open with the texts as it
    // leaves them.
    m_dlg.Refresh();
    ShowNumber();
}

void CComPortView::ShowNumber()
{
    SetTextQuietly(m_number, m_dlg.m_numberText);
    SetTextQuietly(m_device, m_dlg.m_deviceText);
}
