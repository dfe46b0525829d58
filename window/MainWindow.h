// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the register panel, the transfer area, the view and the
// menu. It owns the program's state object and answers it as its CFrontEnd;
// every widget event goes straight to the matching handler, which runs to its
// end in this thread before the next event is taken.

#include "app/CompanionDlg.h"
#include "app/DialogViews.h"
#include "app/FrontEnd.h"
#include "link/Command.h"

#include <QImage>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QShortcut;
class QSlider;
class CElidedLabel;
class CUpDown;
class CViewWidget;

class CMainWindow : public QMainWindow, public CFrontEnd, public CDialogViews {
    Q_OBJECT
public:
    explicit CMainWindow(QWidget* parent = nullptr);
    ~CMainWindow() override;

    // Start-up of the program's state; the widgets exist by now.
    void Start();
    // Shut-down, exactly once, whichever way the window ends.
    void ShutDown();

    CCompanionDlg& Dlg() { return *m_dlg; }
    const QImage& ViewImage() const { return m_viewImage; }
    // How the last command of a menu entry or button ended, when its handler says.
    std::optional<Outcome> LastOutcome() const { return m_lastOutcome; }
    bool CommandRunning() const { return m_running; }
    // The window at its designed size when the screen's free area (without
    // panels) holds it; on a smaller screen its controls scroll inside a
    // window that fits, menu and status bar always in sight.
    void FitScreen(const QSize& available);

    // CFrontEnd
    void ShowMessage(const std::string& text, const std::string& caption, MsgIcon icon) override;
    bool AskYesNo(const std::string& question, const std::string& caption) override;
    std::optional<std::string> AskOpenFile(const CFileQuery& query) override;
    std::optional<std::string> AskSaveFile(const CFileQuery& query) override;
    void ReadControls(CMainControls& controls) override;
    void WriteControls(const CMainControls& controls) override;
    void ShowStatus(const std::string& text) override;
    void ShowView(const uint8_t* pixels) override;
    void ShowProgress(long done, long total) override;
    void OpenDocument(const std::string& path) override;   // the desktop's "open" action
    void ShowNote(const std::string& text) override;
    void ShowCardSource(const std::string& text) override;   // window/CardViews.cpp
    void ShowResult(const std::string& text) override;
    void BeginLongCommand(const std::string& title) override;
    void ShowLongProgress(const CProgress& progress) override;
    bool CancelRequested() override;
    void KeepAlive() override;
    void EndLongCommand() override;
    void CommandEnded(const std::string& command, Outcome outcome) override;

    // CDialogHost: one view per dialog class
    bool Show(CAboutDlg& dlg) override;
    bool Show(CAddrLenDlg& dlg) override;
    bool Show(CComPortDlg& dlg) override;
    bool Show(CSnapRegsDlg& dlg) override;
    bool Show(CFatEditDlg& dlg) override;
    bool Show(CBackupDlg& dlg) override;
    bool Show(CRawCardDlg& dlg) override;
    bool Show(CImageSeqDlg& dlg) override;
    bool Show(CRomBankDlg& dlg) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Building the window
    void BuildMenus();
    QGroupBox* Build7FFDGroup();
    QGroupBox* Build1FFDGroup();
    QGroupBox* Build24DFGroup();
    QGroupBox* Build34DFGroup();
    QGroupBox* Build54DFGroup();
    QGroupBox* BuildTransferGroup();
    QWidget* BuildViewPanel();
    void BuildStatusBar();
    void SetTabOrder();
    // A command's handler; its outcome when it reports one.
    using Handler = std::function<std::optional<Outcome>()>;
    // `reconnect`: a port that is not open is opened first (not for the
    // entries that open it themselves).
    // The handler of a command of the table, run on the main object.
    Handler Runner(const CCommand& command);
    QAction* AddCommand(QMenu* menu, const CCommand& command);
    void BuildHardwareMenu(QMenu* options);
    // The button of a command of the table: its text, its id, its handler.
    QPushButton* AddButton(int id);
    QCheckBox* AddCheck(const char* text, int id);
    QRadioButton* AddRadio(const char* text, int id);
    QLabel* AddText(int id);
    CUpDown* AddUpDown(int id, void (*handler)(CSession&, int));
    QLineEdit* AddEdit(int id, void (*onChange)(CSession&));

    // Runs the handler of a menu entry or button: the line state and the
    // outcome in the status bar afterwards. Nothing else is taken meanwhile:
    // while it waits on the line the window repaints with its commands disabled.
    void RunCommand(const std::string& name, const Handler& handler, bool reconnect = true);
    // Runs the handler of a control's change (a field typed in, a box ticked).
    void Run(const std::function<void()>& handler);
    void EnterBusy();
    void LeaveBusy();
    // Lets the window repaint and take Cancel; `force` even if it did so a moment ago.
    void ServeEvents(bool force);
    // The long command's progress and Cancel out of sight (under a box), and
    // back with its next progress.
    void HideLongDisplay();
    // The boxes a running command has shown so far, as one box.
    void FlushMessages();
    void ShowBox(const std::string& text, const std::string& caption, MsgIcon icon);
    void RequestCancel();
    void UpdateLineState();
    void ApplyHardwareChecks(int checked);
    void ShowThresholdValues();
    void OnExitCommand();
    void OnThresholdMoved();

    std::unique_ptr<CCompanionDlg> m_dlg;
    bool m_started = false;
    bool m_shutDown = false;

    // The command running, if any
    bool m_running = false;
    bool m_busy = false;                     // its commands disabled, events served
    bool m_cancelRequested = false;
    bool m_closeRequested = false;           // the close box pressed while it ran
    int64_t m_runStartMs = 0;
    int64_t m_servedMs = 0;
    QPointer<QWidget> m_focusBeforeBusy;
    std::string m_note;                      // ShowNote's line for the status bar
    std::string m_result;                    // ShowResult's words for the status bar
    struct PendingBox {
        std::string text, caption;
        MsgIcon icon;
    };
    std::vector<PendingBox> m_pendingBoxes;  // boxes of the running command not yet shown
    bool m_statusWritten = false;            // the command wrote the status text
    bool m_statusShowsFailure = false;       // the status text is that of a command that did not succeed
    std::optional<Outcome> m_lastOutcome;
    std::string m_longTitle;

    // Transfer area
    QLineEdit* m_zxAddress = nullptr;        // 1019
    QLineEdit* m_length = nullptr;           // 1020
    QLineEdit* m_bufferAddress = nullptr;    // 1033
    QLineEdit* m_jumpAddress = nullptr;      // 1037
    QLabel* m_status = nullptr;              // 1035
    QProgressBar* m_progress = nullptr;
    QCheckBox* m_keepAddress = nullptr;      // 1034
    QLabel* m_memoryMapBank = nullptr;       // 1009
    QPushButton* m_logIn = nullptr;          // 1004

    // $7FFD
    QLabel* m_current7FFD = nullptr;         // 1005
    QLabel* m_ramBankText = nullptr;         // 1022
    QButtonGroup* m_screenGroup = nullptr;   // 1023, 1024
    QCheckBox* m_romA14 = nullptr;           // 1088
    QCheckBox* m_lock = nullptr;             // 1092
    // $1FFD
    QLabel* m_current1FFD = nullptr;         // 1050
    QCheckBox* m_d0SpecialMode = nullptr;    // 1085
    QCheckBox* m_d1 = nullptr;               // 1086
    QCheckBox* m_d2RomA15 = nullptr;         // 1087
    // $24DF
    QLabel* m_current24DF = nullptr;         // 1006
    QLabel* m_clockText = nullptr;           // 1029
    QLabel* m_romBankText = nullptr;         // 1027
    QCheckBox* m_shadowWrite = nullptr;      // 1030
    QCheckBox* m_shadowRead = nullptr;       // 1031
    // $34DF
    QLabel* m_current34DF = nullptr;         // 1045
    QCheckBox* m_mode128K = nullptr;         // 1072
    QCheckBox* m_int2 = nullptr;             // 1071
    QCheckBox* m_flashWriteEnable = nullptr; // 1080
    QCheckBox* m_contextDisable = nullptr;   // 1081
    QCheckBox* m_regsLock = nullptr;         // 1082
    QCheckBox* m_fastpageC000 = nullptr;     // 1110
    // $54DF / $64DF
    QLabel* m_value54DF = nullptr;           // 1055
    QCheckBox* m_fastPage = nullptr;         // 1111
    QCheckBox* m_fastPageWrite = nullptr;    // 1116
    QButtonGroup* m_ramRomGroup = nullptr;   // 1112, 1113
    QLabel* m_fastPageBankText = nullptr;    // 1115
    QLabel* m_value64DF = nullptr;           // 1117
    QLabel* m_ddrMsbText = nullptr;          // 1119
    CUpDown* m_ddrMsbUpDown = nullptr;       // 1118

    // View and track bars
    CViewWidget* m_view = nullptr;
    QImage m_viewImage;
    QSlider* m_lowThreshold = nullptr;       // 1093
    QSlider* m_highThreshold = nullptr;      // 1094
    QLabel* m_lowValue = nullptr;            // the positions of the two bars
    QLabel* m_highValue = nullptr;

    // Status bar
    CElidedLabel* m_lineState = nullptr;     // the port and the log-in
    QLabel* m_boardType = nullptr;           // the hardware type chosen
    CElidedLabel* m_commandState = nullptr;  // the last command and how it ended
    CElidedLabel* m_longText = nullptr;      // "128K SnapShot: bank 3 of 8 · 12 s left"
    QProgressBar* m_longBar = nullptr;       // over the whole long command
    QPushButton* m_cancel = nullptr;
    QShortcut* m_escape = nullptr;           // Escape cancels while a command runs

    QAction* m_hardwareActions[kHardwareTypeCount] = {};
};
