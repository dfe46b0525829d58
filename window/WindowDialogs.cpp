// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/WindowDialogs.h"

#include "window/AboutView.h"
#include "window/card/CardViews.h"
#include "window/firmware/FirmwareViews.h"
#include "window/link/ComPortView.h"
#include "window/snapshot/SnapshotViews.h"

#include <QMessageBox>

// Puts questions, the file dialog and the dialog views on screen and returns what came of them.
// AskYesNo and AskFile hand their work to m_gui.Answer as a function and return its result; in it
// the runner's messages are flushed before the box opens over the window or the dialog on top. Any
// end of the question box other than Yes counts as no. The Show overloads only choose the view
// class by the type of the dialog object and leave the rest to ShowDialogView.
bool CWindowDialogs::AskYesNo(const std::string& question, const std::string& caption)
{
    return m_gui.Answer([&] {
        m_runner.FlushMessages();
        QMessageBox box(ModalParent(&m_window));
        SetUpBox(box, caption, question, QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);   // an irreversible step needs a deliberate Yes
        return box.exec() == QMessageBox::Yes;
    });
}

std::optional<std::string> CWindowDialogs::AskFile(const CFileQuery& query, FileDialogKind kind,
                                                   const std::string& startDirectory)
{
    return m_gui.Answer([&] {
        m_runner.FlushMessages();
        return RunFileDialog(ModalParent(&m_window), query, kind, startDirectory);
    });
}

// The view is made without the dialog object, so the parameter has no name and serves only to
// choose the overload.
bool CWindowDialogs::Show(CAboutDlg&) { return ShowDialogView<CAboutView>(); }
bool CWindowDialogs::Show(CComPortDlg& dlg) { return ShowDialogView<CComPortView>(dlg); }
bool CWindowDialogs::Show(CAddrLenDlg& dlg) { return ShowDialogView<CAddrLenView>(dlg, m_ui); }
bool CWindowDialogs::Show(CSnapRegsDlg& dlg) { return ShowDialogView<CSnapRegsView>(dlg); }
bool CWindowDialogs::Show(CFatEditDlg& dlg) { return ShowDialogView<CFatEditView>(dlg, m_ui); }
bool CWindowDialogs::Show(CBackupDlg& dlg) { return ShowDialogView<CBackupView>(dlg); }
bool CWindowDialogs::Show(CRawCardDlg& dlg) { return ShowDialogView<CRawCardView>(dlg); }
bool CWindowDialogs::Show(CImageSeqDlg& dlg) { return ShowDialogView<CImageSeqView>(dlg); }
bool CWindowDialogs::Show(CRomBankDlg& dlg) { return ShowDialogView<CRomBankView>(dlg); }
