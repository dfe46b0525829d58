// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/AboutView.h"

#include "app/AboutDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

// Builds a fixed-size dialog from an icon, the core's version text and a default OK button, with
// numeric object names by which the dialog and its button can be found.
CAboutView::CAboutView(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle("About Tarvic");
    setObjectName("100");

    auto* icon = new QLabel;
    icon->setPixmap(QPixmap(":/tarvic.png"));
    auto* version = new QLabel(CAboutDlg::kVersionText);
    auto* ok = new QPushButton("&OK");
    ok->setObjectName("1");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addSpacing(12);
    layout->addWidget(version, 1, Qt::AlignTop);
    layout->addWidget(ok, 0, Qt::AlignTop);
    // Comes last, because the size hint is worked out from the widgets in the layout.
    setFixedSize(sizeHint());
}
