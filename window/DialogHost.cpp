// SPDX-License-Identifier: GPL-3.0-or-later
// What the handlers ask of the user: message boxes, questions, files to open
// or save, and each dialog object of the core in its view.
#include "window/MainWindow.h"

#include "window/AboutView.h"
#include "window/FileDialogs.h"
#include "window/Widgets.h"
#include "window/card/CardViews.h"
#include "window/firmware/FirmwareViews.h"
#include "window/link/ComPortView.h"
#include "window/snapshot/SnapshotViews.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

// While a command runs its boxes wait for its end, or for the next question
// or dialog, and come up as one: a failure told by the exchange and again by
// the command is one box, and no progress or Cancel stays behind it. The
// command's thread does not wait for them.
void CMainWindow::ShowMessage(const std::string& text, const std::string& caption, MsgIcon icon)
{
    if (m_gui.HandedOver([this, text, caption, icon] { m_pendingBoxes.push_back({text, caption, icon}); }))
        return;
    m_pendingBoxes.push_back({text, caption, icon});
    // A dialog that is up (a range checked on OK) tells the user at once.
    if (!m_running || QApplication::activeModalWidget())
        FlushMessages();
}

void CMainWindow::FlushMessages()
{
    if (m_pendingBoxes.empty())
        return;
    const std::vector<PendingBox> boxes = std::move(m_pendingBoxes);
    m_pendingBoxes.clear();
    std::string text;
    MsgIcon icon = MsgIcon::Information;
    for (const PendingBox& box : boxes) {
        text += (text.empty() ? "" : "\r\n\r\n") + box.text;
        if (box.icon == MsgIcon::Error || (box.icon == MsgIcon::Warning && icon == MsgIcon::Information))
            icon = box.icon;
    }
    ShowBox(text, boxes.front().caption, icon);
}

void CMainWindow::ShowBox(const std::string& text, const std::string& caption, MsgIcon icon)
{
    // No stale progress and no Cancel that does nothing behind the box.
    HideLongDisplay();
    m_transfer.HideProgress();
    QMessageBox box(ModalParent(this));
    MakeModal(box);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(ToQt(text));
    box.setTextFormat(Qt::PlainText);
    box.setIcon(icon == MsgIcon::Information ? QMessageBox::Information
                : icon == MsgIcon::Error     ? QMessageBox::Critical
                                             : QMessageBox::Warning);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool CMainWindow::AskYesNo(const std::string& question, const std::string& caption)
{
    if (!m_gui.OnGuiThread())
        return m_gui.Answer([&] { return AskYesNo(question, caption); });
    FlushMessages();
    QMessageBox box(ModalParent(this));
    MakeModal(box);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(ToQt(question));
    box.setTextFormat(Qt::PlainText);
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);   // an irreversible step needs a deliberate Yes
    return box.exec() == QMessageBox::Yes;
}

// The start directory is read while the command waits for the answer.
std::optional<std::string> CMainWindow::AskOpenFile(const CFileQuery& query)
{
    return m_gui.Answer([&] {
        FlushMessages();
        return RunFileDialog(ModalParent(this), query, FileDialogKind::Open, m_dlg->m_startDirectory);
    });
}

std::optional<std::string> CMainWindow::AskSaveFile(const CFileQuery& query)
{
    return m_gui.Answer([&] {
        FlushMessages();
        return RunFileDialog(ModalParent(this), query, FileDialogKind::Save, m_dlg->m_startDirectory);
    });
}

void CMainWindow::OpenDocument(const std::string& path)
{
    if (m_gui.HandedOver([this, path] { OpenDocument(path); }))
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

// ---------------------------------------------------------------- dialogs

bool CMainWindow::RunModal(CModalDlg& dlg)
{
    return ShowAsItsClass(dlg, AllDialogs(), [this](auto& d) { return Show(d); });
}

void CMainWindow::ShowWhileRunning(CModalDlg& dlg)
{
    ShowAsItsClass(dlg, DialogsShownWhileRunning(), [this](auto& d) {
        ShowBrowsing(d);
        return true;
    });
}

bool CMainWindow::Show(CAboutDlg&) { return ShowDialogView<CAboutView>(); }
bool CMainWindow::Show(CComPortDlg& dlg) { return ShowDialogView<CComPortView>(dlg); }
bool CMainWindow::Show(CAddrLenDlg& dlg) { return ShowDialogView<CAddrLenView>(dlg, *this); }
bool CMainWindow::Show(CSnapRegsDlg& dlg) { return ShowDialogView<CSnapRegsView>(dlg); }
bool CMainWindow::Show(CFatEditDlg& dlg) { return ShowDialogView<CFatEditView>(dlg, *this); }
bool CMainWindow::Show(CBackupDlg& dlg) { return ShowDialogView<CBackupView>(dlg); }
bool CMainWindow::Show(CRawCardDlg& dlg) { return ShowDialogView<CRawCardView>(dlg); }
bool CMainWindow::Show(CImageSeqDlg& dlg) { return ShowDialogView<CImageSeqView>(dlg); }
bool CMainWindow::Show(CRomBankDlg& dlg) { return ShowDialogView<CRomBankView>(dlg); }
