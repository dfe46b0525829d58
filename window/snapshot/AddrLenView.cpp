// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/snapshot/SnapshotViews.h"

#include "link/ControlIds.h"
#include "base/FrontEnd.h"
#include "snapshot/dialogs/AddrLenDlg.h"
#include "window/Widgets.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

// The view keeps references to dlg and ui, so both must outlive it.
CAddrLenView::CAddrLenView(CAddrLenDlg& dlg, CFrontEnd& ui, QWidget* parent)
    : QDialog(parent)
    , m_dlg(dlg)
    , m_ui(ui)
    , m_address(Edit(AddrLenControlId::kAddress))
    , m_length(Edit(AddrLenControlId::kLength))
{
    setWindowTitle(QString::fromStdString(dlg.Caption()));
    setObjectName("131");
    QDialogButtonBox* buttons = OkCancel(this, Qt::Vertical);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label("&Address", m_address), 0, 0);
    grid->addWidget(m_address, 0, 1);
    grid->addWidget(Label("&Length (limit)", m_length), 1, 0);
    grid->addWidget(m_length, 1, 1);
    grid->addWidget(buttons, 0, 2, 3, 1);
    grid->setRowStretch(2, 1);

    // The change handler is connected after this first fill, so the fill cannot trigger it.
    m_dlg.OnInitDialog();
    ShowFields();
    // Any change of the Address makes the Length the rest of the buffer.
    connect(m_address, &QLineEdit::textChanged, this, [this] {
        ReadFields();
        m_dlg.OnChangeAddress();
        ShowFields();
    });
}

void CAddrLenView::accept()
{
    // The length field has no handler of its own, so a length typed last reaches the dialog object
    // only here.
    ReadFields();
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
    // ShowFields also runs inside the address field's textChanged handler, so this write must not
    // emit that signal again, or a changed text would re-enter the handler.
    SetTextQuietly(m_address, m_dlg.m_addressText);
    SetTextQuietly(m_length, m_dlg.m_lengthText);
}
