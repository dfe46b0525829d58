// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FrontEnd.h"
#include "window/DialogViews.h"

#include "app/ControlIds.h"
#include "window/Widgets.h"
#include "snapshot/dialogs/AddrLenDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Shows an address and a length as two text fields over a dialog object that holds the values and
// decides about them. ReadFields copies the fields into the object and ShowFields copies them
// back, so a call into the object's logic is preceded by a read and, where it may change the
// texts, followed by a show.
CAddrLenView::CAddrLenView(CAddrLenDlg& dlg, CFrontEnd& ui, QWidget* parent)
    : QDialog(parent)
    , m_dlg(dlg)
    , m_ui(ui)
    , m_address(new QLineEdit)
    , m_length(new QLineEdit)
{
    setWindowTitle(QString::fromStdString(dlg.Caption()));
    setObjectName("131");
    m_address->setObjectName(QString::number(AddrLenControlId::kAddress));
    m_length->setObjectName(QString::number(AddrLenControlId::kLength));

    auto* buttons = new QDialogButtonBox(Qt::Vertical);
    buttons->addButton(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName("2");
    connect(buttons, &QDialogButtonBox::accepted, this, &CAddrLenView::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Address"), 0, 0);
    grid->addWidget(m_address, 0, 1);
    grid->addWidget(new QLabel("Length (limit)"), 1, 0);
    grid->addWidget(m_length, 1, 1);
    grid->addWidget(buttons, 0, 2, 3, 1);
    grid->setRowStretch(2, 1);

    m_dlg.OnInitDialog();
    ShowFields();
    // Any change of the Address makes the Length the rest of the buffer.
    connect(m_address, &QLineEdit::textChanged, this, [this] {
        // ShowFields writes without signals, so putting the address back here does not start this
        // handler again.
        ReadFields();
        m_dlg.OnChangeAddress();
        ShowFields();
    });
}

void CAddrLenView::accept()
{
    ReadFields();
    // When OnOK returns false the dialog stays open, with the typed texts still in the fields.
    if (m_dlg.OnOK(m_ui))
        QDialog::accept();
}

void CAddrLenView::ReadFields()
{
    m_dlg.m_addressText = FromQt(m_address->text());
    m_dlg.m_lengthText = FromQt(m_length->text());
}

void CAddrLenView::ShowFields()
{
    SetTextQuietly(m_address, m_dlg.m_addressText);
    SetTextQuietly(m_length, m_dlg.m_lengthText);
}
