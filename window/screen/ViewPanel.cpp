// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/screen/ViewPanel.h"

#include "app/CommandTable.h"
#include "link/ControlIds.h"
#include "link/Session.h"
#include "link/commands/LinkHandlers.h"
#include "screen/formats/ScreenMemory.h"
#include "window/ControlWiring.h"
#include "window/Widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <algorithm>

namespace {
// The view's top-left corner lies this far from the "Log IN" button: right of
// its right edge, above its top edge.
constexpr int kViewGapX = 10;
// "Log IN" is placed this far down the panel, which brings the view's top edge to 0.
constexpr int kViewRaiseY = 12;
constexpr int kGap = 6;
// The bars run from 0 to 255, so PlaceBars measures the value labels with "255".
constexpr int kTrackBarRange = 255;
}  // namespace

CViewPanel::CViewPanel() : m_image(kViewWidth, kViewHeight, QImage::Format_RGB888)
{
    // A new QImage holds undefined pixels, so it is filled to give the view something definite to
    // paint before the first ShowView.
    m_image.fill(Qt::black);
}

QWidget* CViewPanel::Build(CControlWiring& wiring)
{
    auto* panel = new QWidget;
    m_logIn = wiring.CommandButton(MainControlId::kLogIn);
    // The panel has no layout to adopt its controls, so each one is given the panel as parent by
    // hand and positioned by PlaceColumn and PlaceBars.
    m_logIn->setParent(panel);
    m_jumpAddress =
        m_bind.Typed(wiring.Field(MainControlId::kJumpAddress, &OnChangeLengthOrJump), &CMainControls::jumpAddress);
    m_jumpAddress->setParent(panel);
    QPushButton* jump = wiring.CommandButton(MainControlId::kJump);
    jump->setParent(panel);
    QPushButton* exit = wiring.ExitButton();
    exit->setParent(panel);

    m_view = new CViewWidget(m_image, panel);
    m_view->setObjectName("view");
    auto* threshold = new QLabel("Threshold", panel);
    m_lowThreshold = m_bind.Positioned(new QSlider(Qt::Horizontal, panel), &CMainControls::lowThreshold);
    m_lowThreshold->setObjectName(IdName(MainControlId::kLowThreshold));
    m_highThreshold = m_bind.Positioned(new QSlider(Qt::Horizontal, panel), &CMainControls::highThreshold);
    m_highThreshold->setObjectName(IdName(MainControlId::kHighThreshold));
    m_lowValue = new QLabel(panel);
    m_lowValue->setObjectName("lowThresholdValue");
    m_highValue = new QLabel(panel);
    m_highValue->setObjectName("highThresholdValue");
    for (QSlider* bar : {m_lowThreshold, m_highThreshold}) {
        // A QSlider starts with the range 0 to 99 and clamps what it is given. A threshold of 200
        // written before this line would end up as 99.
        bar->setRange(0, kTrackBarRange);
        bar->setTickPosition(QSlider::NoTicks);
        bar->setPageStep(8);                 // Page Up / Page Down move in steps a user sees
        // Both bars share one handler. It holds this panel and the wiring by reference, so both
        // must live as long as the connection, which ends with the wiring's owner or the bar.
        QObject::connect(bar, &QSlider::valueChanged, wiring.Owner(), [this, &wiring] { OnThresholdMoved(wiring); });
    }

    m_bind.AlsoWrite([this](const CMainControls& c) {
        const QString logIn = "&" + QString::fromStdString(c.logInButton);   // Alt+L either way
        // text() includes the "&", so the comparison has to be made with the "&" already added;
        // against the bare member it would differ every time.
        if (m_logIn->text() != logIn)
            m_logIn->setText(logIn);
        // The two position labels have no binding of their own, so they are brought up to date
        // here as well as when a bar moves.
        ShowThresholdValues();
    });

    // The column comes first because it yields the view's corner, from which the bars are placed;
    // their bottom edge then gives the panel's height.
    const QPoint view = PlaceColumn(jump, exit);
    m_view->move(view);
    const int bottom = PlaceBars(threshold, view);
    panel->setFixedSize(view.x() + kViewWidth, bottom);
    return panel;
}

QPoint CViewPanel::PlaceColumn(QPushButton* jump, QPushButton* exit)
{
    // The buttons share the widest one's width, and never less than 84 pixels, so a wider button
    // text pushes the view to the right.
    const int column = std::max({m_logIn->sizeHint().width(), jump->sizeHint().width(), exit->sizeHint().width(), 84});
    const int rowHeight = m_logIn->sizeHint().height();
    m_logIn->setGeometry(0, kViewRaiseY, column, rowHeight);
    m_jumpAddress->setGeometry(0, kViewRaiseY + rowHeight + 3 * kGap, column, m_jumpAddress->sizeHint().height());
    // QRect::bottom() is the last row inside the rectangle, y + height - 1, hence the 1 added
    // before the gap.
    jump->setGeometry(0, m_jumpAddress->geometry().bottom() + 1 + kGap, column, rowHeight);
    // The view starts at y 0, so this lines up the lower edge of "Exit" with that of the view.
    exit->setGeometry(0, kViewHeight - rowHeight, column, rowHeight);
    // With a column of 84 pixels the corner is x = 0 + 84 + 10 = 94 and y = 12 - 12 = 0.
    return QPoint(m_logIn->geometry().x() + m_logIn->width() + kViewGapX, m_logIn->geometry().y() - kViewRaiseY);
}

int CViewPanel::PlaceBars(QLabel* caption, QPoint view)
{
    const int barHeight = m_lowThreshold->sizeHint().height();
    const int labelWidth = caption->sizeHint().width();
    const int valueWidth = m_lowValue->fontMetrics().horizontalAdvance("255") + 4;
    const int barsY = view.y() + kViewHeight + kGap;
    caption->setGeometry(view.x(), barsY, labelWidth, barHeight);
    const int barX = view.x() + labelWidth + kGap;
    // The caption, two bars, two values and the four gaps between them fill the view's width. With
    // a width of 320, a caption of 60 and values of 26, each bar gets (320 - 60 - 52 - 24) / 2 =
    // 92, and the last value ends at 320. An odd remainder leaves one pixel free.
    const int barWidth = (kViewWidth - labelWidth - 2 * valueWidth - 4 * kGap) / 2;
    m_lowThreshold->setGeometry(barX, barsY, barWidth, barHeight);
    m_lowValue->setGeometry(barX + barWidth + kGap, barsY, valueWidth, barHeight);
    const int highX = barX + barWidth + valueWidth + 2 * kGap;
    m_highThreshold->setGeometry(highX, barsY, barWidth, barHeight);
    m_highValue->setGeometry(highX + barWidth + kGap, barsY, valueWidth, barHeight);
    for (QLabel* value : {m_lowValue, m_highValue})
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return barsY + barHeight;
}

void CViewPanel::ShowView(const uint8_t* pixels)
{
    // The member image is replaced first, since the repaint that follows is passed no picture. It
    // paints before returning, so the new picture shows even while a handler is still running.
    m_image = ViewImageFrom(pixels);
    m_view->repaint();
}

void CViewPanel::OnThresholdMoved(CControlWiring& wiring)
{
    ShowThresholdValues();
    // Both positions are stored whichever bar moved, and the one command id kLowThreshold serves
    // for both, so the command finds a matching pair.
    wiring.RunChange([this](CSession& session) {
        session.Controls().lowThreshold = m_lowThreshold->value();
        session.Controls().highThreshold = m_highThreshold->value();
        ::RunCommand(session, MainControlId::kLowThreshold);
    });
}

void CViewPanel::ShowThresholdValues()
{
    // The numbers are read from the bars and not from CMainControls, so they are right even before
    // a move has been stored there.
    m_lowValue->setText(QString::number(m_lowThreshold->value()));
    m_highValue->setText(QString::number(m_highThreshold->value()));
}
