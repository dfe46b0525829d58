// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The status bar's fields in one row, sharing its width by what each has to
// say: every field first gets the room of its words (its minimum size), then
// the fields in the order of their rank get the room of their whole text
// (their size hint). What is left stays empty between the fields packed at
// the left and those kept at the right end. A wider window thus shows more of
// the texts that matter most, and never spreads room over a field whose text
// fits already.

#include <QLayout>

#include <vector>

class CStatusRow : public QLayout {
public:
    explicit CStatusRow(QWidget* parent = nullptr);
    ~CStatusRow() override;

    // `rank`: 0 is served first. `atRightEnd`: kept at the row's right end.
    void AddField(QWidget* widget, int rank, bool atRightEnd = false);

    // QLayout
    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

    // The widths the fields get in `width` pixels, in the order they were
    // added (0 for a hidden one).
    std::vector<int> Widths(int width) const;

private:
    struct CField {
        QLayoutItem* item;
        int rank;
        bool atRightEnd;
    };
    QSize Total(bool least) const;
    int Gaps() const;

    std::vector<CField> m_fields;
};
