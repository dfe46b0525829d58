// SPDX-License-Identifier: GPL-3.0-or-later
// The command table in the window: the menu bar with its entries, the marks
// of Options > Hardware, and the controls of the window's areas wired to
// their handlers. Menus and the main buttons carry mnemonics (Alt+F opens
// File, Alt+R is "RX block"); the letters are unique across the menu bar and
// the window.
#include "window/MainWindow.h"

#include "app/CommandTable.h"
#include "base/HardwareType.h"
#include "window/Widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <string>

namespace {

// The commands of Options and Help work on the port or on nothing: they run
// without opening a closed port first.
bool OpensPortFirst(int id)
{
    return id != CommandId::kSerialPort && id != CommandId::kReconnect && id != CommandId::kAbout;
}

// The entry's name in the status bar: "About Tarvic: done", "Use Card
// Reader or Image…" while it runs, not the ellipsis the entry carries
// because it opens a dialog.
std::string CommandName(const char* text)
{
    std::string name = PlainText(text);
    for (const char* ellipsis : {"...", "\u2026"}) {
        const size_t n = std::char_traits<char>::length(ellipsis);
        if (name.size() > n && name.compare(name.size() - n, n, ellipsis) == 0)
            name.erase(name.size() - n);
    }
    return name;
}

}  // namespace

CMainWindow::Handler CMainWindow::Runner(const CCommand& command)
{
    return [this, handler = command.handler]() -> std::optional<Outcome> { return handler(*m_dlg); };
}

// Every entry comes from the command table, in the menu bar's order.
void CMainWindow::BuildMenus()
{
    for (const CMenuLayout& layout : MenuBar()) {
        QMenu* menu = menuBar()->addMenu(layout.title);
        menu->setObjectName(layout.name);
        for (const int id : layout.ids) {
            if (id == kSeparator)
                menu->addSeparator();
            else if (id == kHardwareMenu)
                BuildHardwareMenu(menu);
            else
                AddCommand(menu, *FindCommand(id));
        }
    }
}

QAction* CMainWindow::AddCommand(QMenu* menu, const CCommand& command)
{
    QAction* action = menu->addAction(command.text);
    action->setObjectName(IdName(command.id));
    if (command.id == CommandId::kExit) {
        // Exit closes the window, which runs the shut-down: not a command of its own.
        connect(action, &QAction::triggered, this, &CMainWindow::OnExitCommand);
        return action;
    }
    connect(action, &QAction::triggered, this, [this, &command] {
        RunFromWindow(CommandName(command.text), Runner(command), OpensPortFirst(command.id));
    });
    return action;
}

void CMainWindow::BuildHardwareMenu(QMenu* options)
{
    QMenu* hardware = options->addMenu("&Hardware");
    hardware->setObjectName("Hardware");
    for (int t = 0; t < kHardwareTypeCount; ++t) {
        const CCommand& command = *FindCommand(kHardwareEntries[t].commandId);
        QAction* action = hardware->addAction(command.text);
        action->setObjectName(IdName(command.id));
        action->setCheckable(true);
        // Qt toggles a checkable entry by itself: the command's end puts the
        // state object's check marks back, and a choice refused while
        // another command runs takes its toggle back at once.
        connect(action, &QAction::triggered, this, [this, action, &command] {
            if (m_runner.Running())
                action->setChecked(!action->isChecked());
            RunFromWindow(command.text, Runner(command), false);
        });
        m_hardwareActions[t] = action;
    }
}

void CMainWindow::ApplyHardwareChecks(int checked)
{
    for (int t = 0; t < kHardwareTypeCount; ++t)
        m_hardwareActions[t]->setChecked(t == checked);
}

void CMainWindow::OnExitCommand()
{
    Run([this] { m_dlg->OnExit(); });        // the controls are read into the members
    close();
}

// ---------------------------------------------------------------- the areas' controls

QPushButton* CMainWindow::CommandButton(int id)
{
    const CCommand& command = *FindCommand(id);
    QPushButton* button = Button(command.text, id);
    // Named by what the button says when pressed: "Log IN" becomes "Log OUT".
    connect(button, &QPushButton::clicked, this, [this, button, run = Runner(command)] {
        RunFromWindow(PlainText(button->text().toUtf8().constData()), run);
    });
    return button;
}

QCheckBox* CMainWindow::CommandCheck(int id)
{
    const CCommand& command = *FindCommand(id);
    QCheckBox* box = Check(command.text, id);
    connect(box, &QCheckBox::clicked, this, [this, id] { Run([this, id] { ::RunCommand(*m_dlg, id); }); });
    return box;
}

CUpDown* CMainWindow::Stepper(int id, void (*handler)(CSession&, int))
{
    CUpDown* spin = UpDown(id);
    connect(spin, &CUpDown::stepped, this, [this, handler](int proposedDelta) {
        Run([this, handler, proposedDelta] { handler(*m_dlg, proposedDelta); });
    });
    return spin;
}

QLineEdit* CMainWindow::Field(int id, void (*onChange)(CSession&))
{
    QLineEdit* edit = Edit(id);
    // Only the user's changes arrive here: WriteControls holds the signals.
    connect(edit, &QLineEdit::textChanged, this, [this, onChange] { Run([this, onChange] { onChange(*m_dlg); }); });
    return edit;
}

QPushButton* CMainWindow::ExitButton()
{
    auto* exit = new QPushButton("Ex&it");
    exit->setObjectName(IdName(CommandId::kExit));
    connect(exit, &QPushButton::clicked, this, &CMainWindow::OnExitCommand);
    return exit;
}

void CMainWindow::RunChange(const std::function<void(CSession&)>& change)
{
    Run([this, &change] { change(*m_dlg); });
}
