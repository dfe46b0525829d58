// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The transfer area, "RX - TX Memory Banks": the memory map with a preset
// button beside each of its lines, the address, length and buffer fields,
// "RX block" and "TX block", and the status box with its progress bar.

#include "window/WindowArea.h"

#include <string>

class CControlWiring;
class QGridLayout;
class QGroupBox;
class QProgressBar;

// Read: the fields the user typed in and the Keep address box.
class CTransferArea : public CWindowArea {
public:
    QGroupBox* Build(CControlWiring& wiring);

    // The status box: what the last transfer or command said.
    void ShowStatus(const std::string& text);
    // A transfer's bytes so far; the bar goes when it is through.
    void ShowProgress(long done, long total);
    void HideProgress();

private:
    QGridLayout* BuildMemoryMap(CControlWiring& wiring);
    QGridLayout* BuildFields(CControlWiring& wiring);
    void BuildStatusBox();

    QLabel* m_status = nullptr;              // 1035
    QProgressBar* m_progress = nullptr;
};
