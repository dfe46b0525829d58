// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the register panel, the transfer area, the view and the
// menu. It owns the program's state object and answers it as its CFrontEnd.
// Its command runner (window/CommandRunner.h) runs a command's handler on a
// thread of its own, one command at a time, while this thread paints, shows
// the progress and answers the handler's questions, the dialogs through
// CWindowDialogs (window/WindowDialogs.h); the state object is the command's
// alone until it has ended. The changes of a control run here, at once,
// while no command runs.

#include "app/CompanionDlg.h"
#include "base/FrontEnd.h"
#include "link/Command.h"
#include "window/CommandRunner.h"
#include "window/ControlWiring.h"
#include "window/Widgets.h"
#include "window/GuiCalls.h"
#include "window/link/RegisterPanel.h"
#include "window/link/TransferArea.h"
#include "window/screen/ViewPanel.h"
#include "window/WindowDialogs.h"

#include <QImage>
#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QShortcut;
class QSocketNotifier;
class QTimer;
class CElidedLabel;
class CStatusRow;

class CMainWindow : public QMainWindow, public CFrontEnd, private CControlWiring, private CCommandSide {
    Q_OBJECT
public:
    explicit CMainWindow(QWidget* parent = nullptr);
    ~CMainWindow() override;

    // Start-up of the program's state; the widgets exist by now.
    void Start();
    // Shut-down, exactly once, whichever way the window ends.
    void ShutDown();

    CCompanionDlg& Dlg() { return *m_dlg; }
    const QImage& ViewImage() const { return m_viewPanel.Image(); }
    // How the last command of a menu entry or button ended, when its handler says.
    std::optional<Outcome> LastOutcome() const { return m_lastOutcome; }
    // From the press of a menu entry or button until its command has ended
    // and its boxes have been shown.
    bool CommandRunning() const { return m_runner.Running(); }
    // The window at its designed size when the screen's free area (without
    // panels) holds it, to be widened or maximised from there (the controls
    // stay as they are, the status bar takes the room); on a smaller screen
    // its controls scroll inside a window that fits, menu and status bar
    // always in sight.
    void FitScreen(const QSize& available);

    // CFrontEnd: the boxes batched by the command runner, the questions and
    // dialogs in CWindowDialogs.
    void ShowMessage(const std::string& text, const std::string& caption, MsgIcon icon) override
    {
        m_runner.ShowMessage(text, caption, icon);
    }
    bool AskYesNo(const std::string& question, const std::string& caption) override
    {
        return m_dialogs.AskYesNo(question, caption);
    }
    std::optional<std::string> AskOpenFile(const CFileQuery& query) override
    {
        return m_dialogs.AskFile(query, FileDialogKind::Open, m_dlg->Config().startDirectory);
    }
    std::optional<std::string> AskSaveFile(const CFileQuery& query) override
    {
        return m_dialogs.AskFile(query, FileDialogKind::Save, m_dlg->Config().startDirectory);
    }
    bool RunModal(CModalDlg& dlg) override { return m_dialogs.RunModal(dlg); }
    void ShowWhileRunning(CModalDlg& dlg) override { m_dialogs.ShowWhileRunning(dlg); }
    void ReadControls(CMainControls& controls) override;
    void WriteControls(const CMainControls& controls) override;
    void ShowStatus(const std::string& text) override;
    void ShowView(const uint8_t* pixels) override;
    void ShowProgress(long done, long total) override;
    void OpenDocument(const std::string& path) override;   // the desktop's "open" action
    void ShowNote(const std::string& text) override;
    void ShowCardSource(const std::string& text) override;
    void ShowResult(const std::string& text) override;
    void BeginLongCommand(const std::string& title) override;
    void ShowLongProgress(const CProgress& progress) override;
    bool CancelRequested() override { return m_runner.CancelRequested(); }
    void BlockThrough() override { m_runner.BlockThrough(); }
    bool CancelRequestedInBlock() override { return m_runner.CancelRequestedInBlock(); }
    void EndLongCommand() override;
    void CommandEnded(const std::string& command, Outcome outcome) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    using Handler = CCommandRunner::Handler;

    // Building the window: the menus (window/Commands.cpp), the areas (their
    // own files), the status bar (window/StatusBar.cpp).
    void BuildMenus();
    void BuildHardwareMenu(QMenu* options);
    QAction* AddCommand(QMenu* menu, const CCommand& command);
    // The handler of a command of the table, run on the main object.
    Handler Runner(const CCommand& command);
    void BuildStatusBar();
    void SetTabOrder();

    // CControlWiring: the areas' controls to their handlers (window/Commands.cpp)
    QPushButton* CommandButton(int id) override;
    QCheckBox* CommandCheck(int id) override;
    CUpDown* Stepper(int id, void (*handler)(CSession&, int)) override;
    QLineEdit* Field(int id, void (*onChange)(CSession&)) override;
    QPushButton* ExitButton() override;
    void RunChange(const std::function<void(CSession&)>& change) override;
    QObject* Owner() override { return this; }

    // Starts the handler of a menu entry or button on the command's thread
    // (window/CommandRun.cpp). `reconnect`: a port that is not open is
    // opened first (not for the entries that open it themselves).
    void RunFromWindow(const std::string& name, const Handler& handler, bool reconnect = true);
    // Runs the handler of a control's change (a field typed in, a box ticked).
    void Run(const std::function<void()>& handler);
    // CCommandSide: the window around each command.
    void CommandStarting(const std::string& name, bool reconnect) override;
    void CommandStopping() override;
    void CommandOver(const std::string& name, const std::optional<Outcome>& outcome) override;
    void LineFree() override;
    void CancelAsked() override;
    void BeforeBox() override;
    // The outcome of a command that has ended, in the status bar and the status box.
    void ShowOutcome(const std::string& name, const std::optional<Outcome>& outcome);
    // The long command's progress and Cancel in sight, in the place of the
    // last command's line, or out of sight (under a box) until its next progress.
    void ShowLongDisplay();
    void HideLongDisplay();
    void UpdateLineState();
    // The status bar's texts (window/StatusBar.cpp).
    void ShowLongText();
    void LayOutStatusBar();
    void ShowCommandState(const std::string& text);
    void ShowCutResultWhole();
    void RememberSequenceFolder();
    // While no command runs, a line that hangs up is noticed at once
    // (window/LineWatch.cpp): the port is closed as a lost line, and the
    // status bar and "Log IN" say so.
    void WatchLine();
    void StopWatchingLine();
    void LookAtLine();
    void ApplyHardwareChecks(int checked);
    void OnExitCommand();

    CGuiCalls m_gui{*this};
    std::unique_ptr<CCompanionDlg> m_dlg;
    bool m_started = false;
    bool m_shutDown = false;

    // The command running, if any, and what it asks
    CCommandRunner m_runner{*this, m_gui, *this};
    CWindowDialogs m_dialogs{*this, m_gui, m_runner, *this};
    CLatest<std::pair<long, long>> m_latestTransfer;   // ShowProgress from the command's thread
    CLatest<CProgress> m_latestLong;         // ShowLongProgress from the command's thread
    std::string m_note;                      // ShowNote's line for the status bar
    std::string m_result;                    // ShowResult's words for the status bar
    bool m_statusWritten = false;            // the command wrote the status text
    bool m_statusShowsFailure = false;       // the status text is that of a command that did not succeed
    std::optional<Outcome> m_lastOutcome;
    std::string m_longTitle;
    CProgress m_longProgress;                // where the long command stands

    // The areas of the window
    CRegisterPanel m_registers;
    CTransferArea m_transfer;
    CViewPanel m_viewPanel;

    // Status bar
    CStatusRow* m_statusRow = nullptr;       // its fields, sharing its width
    CElidedLabel* m_lineState = nullptr;     // the port and the log-in
    CElidedLabel* m_boardType = nullptr;     // the hardware type chosen
    CElidedLabel* m_commandState = nullptr;  // the last command and how it ended
    CElidedLabel* m_longText = nullptr;      // "128K SnapShot: bank 3 of 8 · 12 s left"
    QProgressBar* m_longBar = nullptr;       // over the whole long command
    QPushButton* m_cancel = nullptr;
    QShortcut* m_escape = nullptr;           // Escape cancels while a command runs

    QAction* m_hardwareActions[kHardwareTypeCount] = {};

    // The idle line
    QSocketNotifier* m_lineWatch = nullptr;  // readable: a hang-up, or bytes for the next command
    QTimer* m_lineLook = nullptr;            // while bytes wait unread: a look now and then
};
