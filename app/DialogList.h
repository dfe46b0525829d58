// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every dialog of the program, in one list. The window hands a dialog that
// CFrontEnd::RunModal is given to its view of the dialog's class through
// ShowAsItsClass: a dialog of the list without a view does not build, and a
// dialog missing from the list stops the program at its first showing,
// naming it, rather than counting as Cancel.
//
// A new dialog: its class (a CModalDlg in its subsystem's dialogs/), a row
// here, and its view in the window (window/WindowDialogs.h and .cpp).

#include "app/AboutDlg.h"
#include "base/ModalDlg.h"
#include "card/dialogs/BackupDlg.h"
#include "card/dialogs/BrowseDlg.h"
#include "card/dialogs/FatEditDlg.h"
#include "card/dialogs/ImageSeqDlg.h"
#include "card/dialogs/RawCardDlg.h"
#include "firmware/dialogs/RomBankDlg.h"
#include "link/dialogs/ComPortDlg.h"
#include "snapshot/dialogs/AddrLenDlg.h"
#include "snapshot/dialogs/SnapRegsDlg.h"

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

template <class... Dialogs>
struct CDialogList {};

using AllDialogs = CDialogList<CAboutDlg,
                               CComPortDlg,
                               CAddrLenDlg,
                               CSnapRegsDlg,
                               CFatEditDlg,
                               CBackupDlg,
                               CRawCardDlg,
                               CImageSeqDlg,
                               CBrowseDlg,
                               CRomBankDlg>;

// The dialogs a command also shows without waiting (CFrontEnd::ShowWhileRunning).
using DialogsShownWhileRunning = CDialogList<CBrowseDlg>;

// A dialog reached a front end that has no view of its class: a programming
// error, never an answer.
[[noreturn]] inline void NoViewOf(const CModalDlg& dlg)
{
    std::fprintf(stderr, "Tarvic: no view of the dialog \"%s\" (%s): it is missing from app/DialogList.h\n",
                 dlg.Caption().c_str(), typeid(dlg).name());
    std::abort();
}

// Calls `show` with `dlg` as the class of the list it is (exactly that
// class, not one derived from it) and returns its answer. `show` is a
// generic lambda calling the front end's view, `[&](auto& d) { return
// views.Show(d); }`: it is built for every class of the list, so a class
// without a view is a compile error.
template <class Show, class... Dialogs>
bool ShowAsItsClass(CModalDlg& dlg, CDialogList<Dialogs...>, Show&& show)
{
    bool answer = false;
    const bool found = ((typeid(dlg) == typeid(Dialogs) && (answer = show(static_cast<Dialogs&>(dlg)), true)) || ...);
    if (!found)
        NoViewOf(dlg);
    return answer;
}
