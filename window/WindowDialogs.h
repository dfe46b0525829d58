// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the handlers ask of the user in the window, each waited for by the
// command: Yes/No, a file to open or save, and each dialog object of the
// core in its view. The boxes of the command waiting so far come up first.

#include "app/DialogList.h"
#include "base/FrontEnd.h"
#include "window/CommandRunner.h"
#include "window/FileDialogs.h"
#include "window/GuiCalls.h"
#include "window/Widgets.h"

#include <QDialog>
#include <QPointer>

#include <optional>
#include <string>
#include <utility>

class CBrowseView;
class QWidget;

class CWindowDialogs {
public:
    // `ui` is the window's front end, which some views ask themselves (a
    // range checked on OK tells why it is refused).
    CWindowDialogs(QWidget& window, CGuiCalls& gui, CCommandRunner& runner, CFrontEnd& ui)
        : m_window(window), m_gui(gui), m_runner(runner), m_ui(ui)
    {
    }

    bool AskYesNo(const std::string& question, const std::string& caption);
    // The start directory is read on the window's thread, while the command
    // waits for the answer.
    std::optional<std::string> AskFile(const CFileQuery& query, FileDialogKind kind,
                                       const std::string& startDirectory);

    // The dialog through the view of its class.
    bool RunModal(CModalDlg& dlg)
    {
        return ShowAsItsClass(dlg, AllDialogs(), [this](auto& d) { return Show(d); });
    }
    void ShowWhileRunning(CModalDlg& dlg)
    {
        ShowAsItsClass(dlg, DialogsShownWhileRunning(), [this](auto& d) {
            ShowBrowsing(d);
            return true;
        });
    }

private:
    // One view per dialog class of app/DialogList.h.
    bool Show(CAboutDlg& dlg);
    bool Show(CAddrLenDlg& dlg);
    bool Show(CComPortDlg& dlg);
    bool Show(CSnapRegsDlg& dlg);
    bool Show(CFatEditDlg& dlg);
    bool Show(CBackupDlg& dlg);
    bool Show(CRawCardDlg& dlg);
    bool Show(CImageSeqDlg& dlg);
    bool Show(CRomBankDlg& dlg);
    // "Browse Snapshots" stays up across the command's turns: made on first
    // use, waited on while the user picks an action, and left up while the
    // command reads (window/card/BrowseHost.cpp).
    bool Show(CBrowseDlg& dlg);
    void ShowBrowsing(CBrowseDlg& dlg);
    CBrowseView* BrowseView(CBrowseDlg& dlg);

    // A dialog view on the dialog object, once the boxes before it are
    // shown; the command waits for it.
    template <class View, class... Args>
    bool ShowDialogView(Args&&... args)
    {
        return m_gui.Answer([&] {
            m_runner.FlushMessages();
            View view(std::forward<Args>(args)..., ModalParent(&m_window));
            MakeModal(view);
            return view.exec() == QDialog::Accepted;
        });
    }

    QWidget& m_window;
    CGuiCalls& m_gui;
    CCommandRunner& m_runner;
    CFrontEnd& m_ui;
    QPointer<CBrowseView> m_browseView;
};
