// SPDX-License-Identifier: GPL-3.0-or-later
// The window shows a dialog through its view of the dialog's class, found in
// the list of every dialog: each reaches its own view, and a dialog the list
// does not name stops the program, naming it, instead of counting as Cancel.

#include "app/DialogList.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

namespace {

// Each dialog of the list, handed over as a CModalDlg, comes back as its own
// class, and the view's answer is the dispatch's.
template <class... Dialogs>
void ExpectEachReachesItsView(CDialogList<Dialogs...> list)
{
    (
        [&] {
            Dialogs dlg;
            SCOPED_TRACE(dlg.Caption());
            const std::type_info* reached = nullptr;
            const bool ok = ShowAsItsClass(static_cast<CModalDlg&>(dlg), list, [&](auto& shown) {
                reached = &typeid(shown);
                return static_cast<CModalDlg*>(&shown) == &dlg;
            });
            EXPECT_TRUE(ok);
            ASSERT_NE(reached, nullptr);
            EXPECT_EQ(*reached, typeid(Dialogs));
        }(),
        ...);
}

class CStrayDlg : public CModalDlg {
public:
    int ResourceId() const override { return 999; }
    std::string Caption() const override { return "Stray"; }
};

}  // namespace

TEST(DialogList, EachDialogReachesTheViewOfItsClass)
{
    ExpectEachReachesItsView(AllDialogs());
    ExpectEachReachesItsView(DialogsShownWhileRunning());
}

TEST(DialogListDeathTest, ADialogWithoutAViewStopsTheProgramNamingIt)
{
    CStrayDlg stray;
    EXPECT_DEATH(ShowAsItsClass(stray, AllDialogs(), [](auto&) { return false; }),
                 "no view of the dialog \"Stray\".*missing from app/DialogList.h");
}
