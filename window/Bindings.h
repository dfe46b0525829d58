// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Widgets bound to the members of a values object: a dialog object of the
// core, or the main window's CMainControls. Write() shows the members in
// their widgets without firing the widgets' signals; Read() takes back what
// the user set. Each binding is made with its widget, so a view lists its
// controls once and reads and writes them all in one call.

#include "window/Widgets.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

template <class Values>
class CBindings {
public:
    // A text the program writes (a label, or a field whose changes go
    // elsewhere): shown, never read.
    template <class Widget>
    Widget* Shown(Widget* widget, std::string Values::*text)
    {
        m_writes.push_back([widget, text](const Values& v) { SetTextQuietly(widget, v.*text); });
        return widget;
    }
    // A field the user types in.
    QLineEdit* Typed(QLineEdit* edit, std::string Values::*text)
    {
        m_reads.push_back([edit, text](Values& v) { v.*text = FromQt(edit->text()); });
        m_writes.push_back([edit, text](const Values& v) { SetTextQuietly(edit, v.*text); });
        return edit;
    }
    // A box for a flag (a bool, or an int that is 0 or 1).
    template <class Flag>
    QCheckBox* Ticked(QCheckBox* box, Flag Values::*flag)
    {
        m_reads.push_back([box, flag](Values& v) { v.*flag = box->isChecked(); });
        m_writes.push_back([box, flag](const Values& v) { SetCheckedQuietly(box, v.*flag != 0); });
        return box;
    }
    // Two radio buttons with the ids 0 and 1 in their group: the member is
    // the id of the one checked, 0 while none is.
    QButtonGroup* EitherOr(QButtonGroup* group, int Values::*choice)
    {
        m_reads.push_back([group, choice](Values& v) { v.*choice = std::max(group->checkedId(), 0); });
        m_writes.push_back(
            [group, choice](const Values& v) { SetCheckedQuietly(group->button(v.*choice ? 1 : 0), true); });
        return group;
    }
    // A track bar's position.
    QSlider* Positioned(QSlider* bar, int Values::*position)
    {
        m_reads.push_back([bar, position](Values& v) { v.*position = bar->value(); });
        m_writes.push_back([bar, position](const Values& v) {
            const QSignalBlocker hold(bar);
            bar->setValue(v.*position);
        });
        return bar;
    }
    // What else the members show once the bindings above are written.
    void AlsoWrite(std::function<void(const Values&)> write) { m_writes.push_back(std::move(write)); }
    // The widget takes changes only while the member says so.
    template <class Widget>
    Widget* EnabledBy(Widget* widget, bool Values::*enabled)
    {
        m_writes.push_back([widget, enabled](const Values& v) { widget->setEnabled(v.*enabled); });
        return widget;
    }

    void Read(Values& values) const
    {
        for (const auto& read : m_reads)
            read(values);
    }
    void Write(const Values& values) const
    {
        for (const auto& write : m_writes)
            write(values);
    }

private:
    std::vector<std::function<void(Values&)>> m_reads;
    std::vector<std::function<void(const Values&)>> m_writes;
};
