// SPDX-License-Identifier: GPL-3.0-or-later
// The bank dialog on screen: its arrows reach the dialog object and its texts
// show what the object decided.

#include "ViewControls.h"
#include "firmware/dialogs/RomBankDlg.h"
#include "window/firmware/FirmwareViews.h"
#include "window/Widgets.h"

#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>


// Steps a ROM bank dialog through its arrow control and checks the bank number, the address range
// and the reserved-area note after the clicks. A bank is 16 KB, so bank 64 starts at 64 * $4000 =
// $100000, while the number shown counts from m_firstBank and is 0 there.
TEST(RomBankView, ArrowsStepTheBankAndTheTextsFollow)
{
    CRomBankDlg dlg;
    dlg.m_hardwareType = 2;
    dlg.m_bankCount = 128;
    dlg.m_reservedBank = 60;
    dlg.m_firstBank = 64;
    dlg.m_bank = 64;
    dlg.m_step = 1;
    CRomBankView view(dlg, nullptr);
    EXPECT_EQ(view.windowTitle(), "ROM_BANK Select");
    EXPECT_EQ(Text(view, 1013), "0");
    EXPECT_EQ(Text(view, 1079), "$100000 - $103FFF");
    EXPECT_EQ(Text(view, 1109), "");

    CUpDown* spin = view.findChild<CUpDown*>("1078");
    ASSERT_NE(spin, nullptr);
    spin->DownButton()->click();
    EXPECT_EQ(dlg.m_bank, 63);
    EXPECT_EQ(Text(view, 1109), "Reserved for BootRom Firmware");
    // From 63 down to 59, just below m_reservedBank at 60, where the note changes; 59 * $4000 is
    // $EC000.
    for (int i = 0; i < 4; ++i)
        spin->DownButton()->click();
    EXPECT_EQ(Text(view, 1109), "Reserved for FPGA Configuration");
    EXPECT_EQ(Text(view, 1079), "$EC000 - $EFFFF");
    for (int i = 0; i < 10; ++i)
        spin->UpButton()->click();
    EXPECT_EQ(dlg.m_bank, 69);
    EXPECT_EQ(Text(view, 1013), "5");
    EXPECT_EQ(Text(view, 1109), "");
}

TEST(RomBankView, TopBankOnType0WithStep4)
{
    CRomBankDlg dlg;
    dlg.m_hardwareType = 0;
    dlg.m_bank = 24;
    dlg.m_step = 4;
    CRomBankView view(dlg, nullptr);
    CUpDown* spin = view.findChild<CUpDown*>("1078");
    ASSERT_NE(spin, nullptr);
    // The first click reaches 28 and the other two change nothing: four banks from 28 end at
    // $7FFFF.
    for (int i = 0; i < 3; ++i)
        spin->UpButton()->click();
    EXPECT_EQ(dlg.m_bank, 28);
    EXPECT_EQ(Text(view, 1013), "28");
    EXPECT_EQ(Text(view, 1079), "$70000 - $7FFFF");
}
