// SPDX-License-Identifier: GPL-3.0-or-later
// The window's side of "Browse Snapshots": one view for the whole
// command, waited on between the command's turns and left up while it reads.
#include "window/WindowDialogs.h"

#include "window/card/BrowseView.h"

CBrowseView* CWindowDialogs::BrowseView(CBrowseDlg& dlg)
{
    if (!m_browseView)
        m_browseView = new CBrowseView(dlg, [this] { m_runner.RequestCancel(); }, &m_window);
    return m_browseView;
}

// Asked by the command's thread, answered here: the command waits.
bool CWindowDialogs::Show(CBrowseDlg& dlg)
{
    return m_gui.Answer([&] {
        m_runner.FlushMessages();
        // A Stop given to the last reading is spent: the next action runs whole.
        m_runner.ForgetCancel();
        CBrowseView* view = BrowseView(dlg);
        if (view->RunUntilAction())
            return true;
        view->hide();
        view->deleteLater();
        return false;
    });
}

// The command goes on reading while the view shows what it has so far.
void CWindowDialogs::ShowBrowsing(CBrowseDlg& dlg)
{
    if (m_gui.HandedOver([this, &dlg] { ShowBrowsing(dlg); }))
        return;
    m_runner.FlushMessages();
    BrowseView(dlg)->ShowLoading();
}
