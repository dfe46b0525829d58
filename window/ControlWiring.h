// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the controls of the window's areas reach their handlers. An area lays
// out its controls and asks the window for those that run something: a
// button runs its command of the command table as the window runs a menu
// entry (the status bar, the busy state), a field, an up-down, a box or a
// bar runs its handler as a change of a control.

#include <functional>

class CSession;
class CUpDown;
class QCheckBox;
class QLineEdit;
class QObject;
class QPushButton;

class CControlWiring {
public:
    // The button of the command `id` of the command table: its text, its id, its handler.
    virtual QPushButton* CommandButton(int id) = 0;
    // The check box of the command `id`: a click runs its handler as a change.
    virtual QCheckBox* CommandCheck(int id) = 0;
    // An up-down whose steps go to `handler` as proposed changes (-1 up, +1 down).
    virtual CUpDown* Stepper(int id, void (*handler)(CSession&, int)) = 0;
    // A field whose changes by the user go to `onChange`.
    virtual QLineEdit* Field(int id, void (*onChange)(CSession&)) = 0;
    // "Exit": the controls are read into the program's state, then the window closes.
    virtual QPushButton* ExitButton() = 0;
    // Runs a control's change on the program's state; nothing while a command runs.
    virtual void RunChange(const std::function<void(CSession&)>& change) = 0;
    // What the areas' button groups and connections belong to.
    virtual QObject* Owner() = 0;

protected:
    ~CControlWiring() = default;
};
