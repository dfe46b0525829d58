// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "About Tarvic" on screen: the icon, the version text and OK.

#include <QDialog>

class CAboutView : public QDialog {
    Q_OBJECT
public:
    explicit CAboutView(QWidget* parent);
};
