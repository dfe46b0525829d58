// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The panel beside the transfer area: "Log IN", the jump field, "Jump" and
// "Exit" in a column, the 320 x 256 view beside them, and the two threshold
// track bars under the view, each with its position.

#include "window/WindowArea.h"

#include <QImage>

#include <cstdint>

class CControlWiring;
class CViewWidget;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QWidget;

// Read: the jump field and the thresholds.
class CViewPanel : public CWindowArea {
public:
    CViewPanel();
    QWidget* Build(CControlWiring& wiring);

    // The view's picture from the buffers' bottom-up rows, painted at once.
    void ShowView(const uint8_t* pixels);
    const QImage& Image() const { return m_image; }

private:
    // The view's corner keeps its fixed distance from "Log IN"; returns the
    // view's top-left corner.
    QPoint PlaceColumn(QPushButton* jump, QPushButton* exit);
    // "Threshold", then each bar with its position beside it; returns the bars' bottom.
    int PlaceBars(QLabel* caption, QPoint view);
    void OnThresholdMoved(CControlWiring& wiring);
    void ShowThresholdValues();

    QImage m_image;
    CViewWidget* m_view = nullptr;
    QPushButton* m_logIn = nullptr;          // 1004
    QLineEdit* m_jumpAddress = nullptr;      // 1037
    QSlider* m_lowThreshold = nullptr;       // 1093
    QSlider* m_highThreshold = nullptr;      // 1094
    QLabel* m_lowValue = nullptr;            // the positions of the two bars
    QLabel* m_highValue = nullptr;
};
