// SPDX-License-Identifier: GPL-3.0-or-later
// The Address / Length dialog: the length follows a typed address, and OK
// takes only a range inside the transfer buffer.

#include "app/CompanionDlg.h"
#include "snapshot/dialogs/AddrLenDlg.h"
#include "support/ScriptedFrontEnd.h"

#include <gtest/gtest.h>

TEST(AddrLenDlg, TypingAnAddressMakesTheLengthTheRestOfTheBuffer)
{
    CAddrLenDlg dlg;
    dlg.m_address = 0;
    dlg.m_length = kTransferBufferSize;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.m_addressText, "0");
    EXPECT_EQ(dlg.m_lengthText, "524306");

    dlg.m_lengthText = "77";                 // overwritten: the length comes after the address
    dlg.m_addressText = "1000abc";
    dlg.OnChangeAddress();
    EXPECT_EQ(dlg.m_address, 1000);
    EXPECT_EQ(dlg.m_length, 523306);
    EXPECT_EQ(dlg.m_addressText, "1000"); // shown as it was read
    EXPECT_EQ(dlg.m_lengthText, "523306");
}

TEST(AddrLenDlg, OkTakesOnlyARangeInsideTheBuffer)
{
    struct Case {
        const char* address;
        const char* length;
        bool accepted;
        const char* message;
    } const cases[] = {
        {"524000", "306", true, ""},
        {"0", "524306", true, ""},
        {"524306", "0", true, ""},
        {"524000", "307", false, "Address Range exceeds size of Buffer."},
        {"-1", "10", false, "Address and Length must not be negative."},
        {"100", "-5", false, "Address and Length must not be negative."},
        {"-100", "200", false, "Address and Length must not be negative."},   // the sum alone fits
        {"2147483647", "2147483647", false, "Address Range exceeds size of Buffer."},   // no wrap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " + " + c.length);
        CScriptedFrontEnd ui;
        CAddrLenDlg dlg;
        dlg.m_addressText = c.address;
        dlg.m_lengthText = c.length;
        EXPECT_EQ(dlg.OnOK(ui), c.accepted);
        EXPECT_EQ(ui.Messages(), c.accepted ? std::vector<std::string>{}
                                            : std::vector<std::string>{c.message});
    }
}
