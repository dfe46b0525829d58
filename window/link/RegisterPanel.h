// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The register panel across the top of the window: the groups of $7FFD,
// $1FFD, $24DF, $34DF and $54DF / $64DF, each with the value the board
// reported, the bits to write and its "Update" button.

#include "window/WindowArea.h"

class CControlWiring;
class QGroupBox;
class QHBoxLayout;

// Read: the bits and choices the user set; the texts are the program's own.
class CRegisterPanel : public CWindowArea {
public:
    // The five groups side by side, left to right.
    QHBoxLayout* Build(CControlWiring& wiring);

private:
    QGroupBox* Build7FFD(CControlWiring& wiring);
    QGroupBox* Build1FFD(CControlWiring& wiring);
    QGroupBox* Build24DF(CControlWiring& wiring);
    QGroupBox* Build34DF(CControlWiring& wiring);
    QGroupBox* Build54DF(CControlWiring& wiring);

    // Each control is made bound to its member of CMainControls.
    QLabel* Shown(int id, std::string CMainControls::*text);
    QCheckBox* Bit(const char* text, int id, bool CMainControls::*value, bool CMainControls::*enabled = nullptr);
    // Two radio buttons, the first for 0 and the second for 1.
    QButtonGroup* Choice(QObject* owner, const char* first, int firstId, const char* second, int secondId,
                         int CMainControls::*value);
};
