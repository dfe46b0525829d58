// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A dialog view's controls by their ids, as a user meets them: read a text,
// type into a field, press an up-down's arrow.

#include "window/Widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

template <class T> T* Find(const QWidget& parent, int id)
{
    T* found = parent.findChild<T*>(QString::number(id));
    EXPECT_NE(found, nullptr) << id;
    return found;
}

// The text of a field or a label.
inline QString Text(const QWidget& parent, int id)
{
    if (auto* edit = parent.findChild<QLineEdit*>(QString::number(id)))
        return edit->text();
    const QLabel* label = Find<QLabel>(parent, id);
    return label ? label->text() : QString();
}

inline void Type(const QWidget& parent, int id, const char* text)
{
    QLineEdit* edit = Find<QLineEdit>(parent, id);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

inline void Arrow(const QWidget& parent, int id, bool up)
{
    CUpDown* spin = Find<CUpDown>(parent, id);
    (up ? spin->UpButton() : spin->DownButton())->click();
}
