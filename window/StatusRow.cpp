// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/StatusRow.h"

#include <QWidget>

#include <algorithm>
#include <numeric>

// Lays its fields out in one row, in the order they were added, and shares the width by rank. Each
// visible field first gets its least width; what is left goes to the lowest rank first, up to the
// width it would like. Hidden fields take neither width nor gap. Whatever changes the list of
// fields calls invalidate(), so that Qt asks for the sizes again.
CStatusRow::CStatusRow(QWidget* parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(12);                          // the fields apart enough to read as fields
}

// The row owns its layout items but not the widgets in them, which belong to their parent widget.
CStatusRow::~CStatusRow()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void CStatusRow::AddField(QWidget* widget, int rank, bool atRightEnd)
{
    addChildWidget(widget);
    m_fields.push_back({new QWidgetItem(widget), rank, atRightEnd});
    invalidate();
}

void CStatusRow::addItem(QLayoutItem* item)
{
    // An item added without a rank is served after all present: ranks 0, 1 and 3 give it 4, an
    // empty row gives it 1.
    const int last = m_fields.empty() ? 0 : std::max_element(m_fields.begin(), m_fields.end(), [](auto& a, auto& b) {
                                                return a.rank < b.rank;
                                            })->rank;
    m_fields.push_back({item, last + 1, false});
    invalidate();
}

int CStatusRow::count() const
{
    return int(m_fields.size());
}

QLayoutItem* CStatusRow::itemAt(int index) const
{
    return index >= 0 && index < count() ? m_fields[size_t(index)].item : nullptr;
}

// The caller takes over the item and must delete it.
QLayoutItem* CStatusRow::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = m_fields[size_t(index)].item;
    m_fields.erase(m_fields.begin() + index);
    invalidate();
    return item;
}

int CStatusRow::Gaps() const
{
    const auto shown = std::count_if(m_fields.begin(), m_fields.end(), [](const CField& f) { return !f.item->isEmpty(); });
    // Three visible fields have two gaps, 24 pixels at a spacing of 12; the test keeps an empty
    // row from getting a negative width.
    return shown > 1 ? int(shown - 1) * spacing() : 0;
}

QSize CStatusRow::Total(bool least) const
{
    int width = Gaps(), height = 0;
    for (const CField& f : m_fields) {
        if (f.item->isEmpty())
            continue;
        const QSize size = least ? f.item->minimumSize() : f.item->sizeHint();
        width += size.width();
        height = std::max(height, size.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize CStatusRow::sizeHint() const
{
    return Total(false);
}

QSize CStatusRow::minimumSize() const
{
    return Total(true);
}

// With 500 pixels, a gap of 12 and fields of least/wanted width 100/200 (rank 0) and 80/300 (rank
// 1), 308 are left over: the first grows by 100 to 200, the second by the remaining 208 to 288.
// Below the sum of the least widths nothing shrinks further, and the row runs past its area.
std::vector<int> CStatusRow::Widths(int width) const
{
    std::vector<int> widths(m_fields.size(), 0);
    int left = width - Gaps();
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].item->isEmpty())
            continue;
        widths[i] = m_fields[i].item->minimumSize().width();
        left -= widths[i];
    }
    std::vector<size_t> byRank(m_fields.size());
    std::iota(byRank.begin(), byRank.end(), 0);
    // Stable, so fields of equal rank are served in the order they were added.
    std::stable_sort(byRank.begin(), byRank.end(),
                     [this](size_t a, size_t b) { return m_fields[a].rank < m_fields[b].rank; });
    for (size_t i : byRank) {
        if (left <= 0)
            break;
        if (m_fields[i].item->isEmpty())
            continue;
        const int wanted = std::min(m_fields[i].item->sizeHint().width(), m_fields[i].item->maximumSize().width());
        // The lower bound keeps a field whose wanted width is below its least from shrinking; left
        // is above 0 here, as clamp needs.
        const int more = std::clamp(wanted - widths[i], 0, left);
        widths[i] += more;
        left -= more;
    }
    return widths;
}

void CStatusRow::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    const std::vector<int> widths = Widths(area.width());
    const int used = std::accumulate(widths.begin(), widths.end(), 0) + Gaps();
    const int room = std::max(0, area.width() - used);
    int x = area.left();
    bool pastRoom = false;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        QLayoutItem* item = m_fields[i].item;
        if (item->isEmpty())
            continue;
        // Done once only: later fields follow on directly, whether marked for the right end or
        // not.
        if (m_fields[i].atRightEnd && !pastRoom) {
            x += room;                       // the room left over lies before the first field kept at the right
            pastRoom = true;
        }
        // A field lower than the row (a button) sits in its middle.
        const int height = std::min(area.height(), std::max(item->sizeHint().height(), item->minimumSize().height()));
        // Labels take the full height; other fields are centred, so a 24 pixel button in a 30
        // pixel row starts 3 pixels down.
        const bool fill = item->widget() && item->widget()->inherits("QLabel");
        const int h = fill ? area.height() : height;
        item->setGeometry(QRect(x, area.top() + (area.height() - h) / 2, widths[i], h));
        x += widths[i] + spacing();
    }
}
