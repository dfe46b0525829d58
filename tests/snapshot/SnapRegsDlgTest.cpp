// SPDX-License-Identifier: GPL-3.0-or-later
// The register editor's field rules: what each typed text does to the
// register bytes and to the field itself, and when OK is refused.

#include "snapshot/dialogs/SnapRegsDlg.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

// The dialog as a caller opens it.
CSnapRegsDlg Opened(uint8_t reg7FFD, uint8_t flags = 0x08, uint8_t reg24DF = 0)
{
    CSnapRegsDlg dlg;
    dlg.m_sp = 0x8000;
    dlg.m_i = 0x3F;
    dlg.m_reg7FFD = reg7FFD;
    dlg.m_flags = flags;
    dlg.m_reg24DF = reg24DF;
    dlg.m_fastPage54DF = 0x05;
    dlg.m_fastPage7F = 0x1F;
    dlg.m_ddrMsb64DF = 0x00;
    dlg.OnInitDialog();
    return dlg;
}

}  // namespace

TEST(SnapRegsDlg, OpeningShowsEveryValue)
{
    const CSnapRegsDlg dlg = Opened(0x2D, 0x16, 0xEB);
    EXPECT_EQ(dlg.m_spText, "SP = $8000,  I = $3F");
    EXPECT_EQ(dlg.m_d5, "1");
    EXPECT_EQ(dlg.m_d4, "0");
    EXPECT_EQ(dlg.m_d3, "1");
    EXPECT_EQ(dlg.m_d2d0, "101");
    EXPECT_EQ(dlg.m_text7FFD, "$2D");
    EXPECT_TRUE(dlg.m_shadowRead);
    EXPECT_TRUE(dlg.m_shadowWrite);
    EXPECT_EQ(dlg.m_d5d3, "101");
    EXPECT_EQ(dlg.m_clockText, "21Mhz");
    EXPECT_EQ(dlg.m_text24DF, "$EB");
    EXPECT_TRUE(dlg.m_intEnable);
    EXPECT_EQ(dlg.m_interruptMode, 2);
    EXPECT_TRUE(dlg.m_mode128K);             // bit 3 clear
    EXPECT_TRUE(dlg.m_doubleInt);
    EXPECT_EQ(dlg.m_textFlags, "$16");
    EXPECT_EQ(dlg.m_fastPage54DFText, "05");
    EXPECT_EQ(dlg.m_fastPage7FText, "1F");
    EXPECT_EQ(dlg.m_ddrMsb64DFText, "00");
}

TEST(SnapRegsDlg, BitFieldsBuildThe7FFDValue)
{
    CSnapRegsDlg dlg = Opened(0x00);
    dlg.m_d2d0 = "101";
    dlg.OnChangeBits();
    dlg.m_d5 = "1";
    dlg.m_d3 = "1";
    dlg.OnChangeBit();
    EXPECT_EQ(dlg.m_reg7FFD, 0x2D);
    EXPECT_EQ(dlg.m_text7FFD, "$2D");
}

TEST(SnapRegsDlg, OneBitFieldTakesOnlyZeroOneOrNothing)
{
    struct Case {
        const char* typed;
        const char* field;                   // what D5 shows afterwards
        uint8_t reg7FFD;
    } const cases[] = {
        {"2", "1", 0x21},                    // undone: the previous bit comes back
        {"11", "1", 0x21},
        {"x", "1", 0x21},
        {"", "", 0x01},                      // empty counts as 0 and stays empty
        {"0", "0", 0x01},
        {"1", "1", 0x21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CSnapRegsDlg dlg = Opened(0x21);
        dlg.m_d5 = c.typed;
        dlg.OnChangeBit();
        EXPECT_EQ(dlg.m_d5, c.field);
        EXPECT_EQ(dlg.m_reg7FFD, c.reg7FFD);
        EXPECT_EQ(dlg.m_d2d0, "001");        // the other fields are left alone
    }
}

TEST(SnapRegsDlg, ThreeBitFieldsAndTheOkRule)
{
    struct Case {
        const char* name;
        bool bankField;                      // D2 - D0 of $7FFD, else D5 - D3 of $24DF
        const char* typed;
        const char* field;                   // the text afterwards
        uint8_t value;                       // m_reg7FFD or m_reg24DF afterwards
        bool okAccepted;
    } const cases[] = {
        {"bank 110", true, "110", "110", 0x26, true},
        {"two characters taken while editing", true, "10", "10", 0x22, false},
        {"1012 undone at once", true, "1012", "011", 0x23, true},
        {"a letter undone", true, "1a1", "011", 0x23, true},
        {"empty field", true, "", "", 0x20, false},
        {"MSB Rom 111", false, "111", "111", 0x3B, true},
        {"MSB Rom one character", false, "1", "1", 0x0B, false},
        {"MSB Rom 2 undone", false, "2", "001", 0x0B, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSnapRegsDlg dlg = Opened(0x23, 0x08, 0x0B);
        std::string& field = c.bankField ? dlg.m_d2d0 : dlg.m_d5d3;
        const uint8_t& value = c.bankField ? dlg.m_reg7FFD : dlg.m_reg24DF;
        field = c.typed;
        dlg.OnChangeBits();
        EXPECT_EQ(field, c.field);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(dlg.OnOK(), c.okAccepted);
        if (!c.okAccepted) {
            // Refused silently; the field shows its three bits again, so the
            // next OK is taken.
            EXPECT_EQ(field.size(), 3u);
            EXPECT_TRUE(dlg.OnOK());
        }
    }
}

TEST(SnapRegsDlg, ClockSpinnerStopsAtItsEnds)
{
    struct Case {
        uint8_t reg24DF;
        int step;                            // negative: the up arrow
        uint8_t after;
        const char* text;
    } const cases[] = {
        {0x07, -1, 0x07, "42MHz/100"},
        {0x00, +1, 0x00, "3.5MHz"},
        {0x02, -1, 0x03, "21Mhz"},
        {0xC3, -1, 0xC4, "7MHz/100"},        // the other bits stay
        {0xC4, +1, 0xC3, "21Mhz"},
        {0x06, -5, 0x07, "42MHz/100"},       // one step whatever the control proposes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.reg24DF) << " step " << c.step);
        CSnapRegsDlg dlg = Opened(0x00, 0x08, c.reg24DF);
        dlg.OnClockSpin(c.step);
        EXPECT_EQ(dlg.m_reg24DF, c.after);
        EXPECT_EQ(dlg.m_clockText, c.text);
        char hex[8];
        std::snprintf(hex, sizeof hex, "$%02X", c.after);
        EXPECT_EQ(dlg.m_text24DF, hex);
    }
}

TEST(SnapRegsDlg, FlagsFromTheCheckBoxesAndRadioButtons)
{
    CSnapRegsDlg dlg = Opened(0x00, 0x0D);   // INT enable, IM 1, 48K mode
    EXPECT_FALSE(dlg.m_mode128K);            // a 16K or 48K capture opens unchecked
    dlg.m_mode128K = true;
    dlg.OnClick();
    EXPECT_EQ(dlg.m_flags, 0x05);
    dlg.m_interruptMode = 2;
    dlg.m_ulaPlus = true;
    dlg.OnClick();
    EXPECT_EQ(dlg.m_flags, 0x86);
    EXPECT_EQ(dlg.m_textFlags, "$86");

    dlg.m_1ffdD0 = true;
    dlg.m_1ffdD2 = true;
    dlg.OnClick();
    EXPECT_EQ(dlg.m_reg1FFD, 0x05);
}

// Mode 3 has no button: editing another flag keeps it instead of inventing one.
TEST(SnapRegsDlg, InterruptModeThreeSurvivesOtherEdits)
{
    CSnapRegsDlg dlg = Opened(0x00, 0x0B);
    EXPECT_EQ(dlg.m_interruptMode, -1);
    dlg.m_doubleInt = true;
    dlg.OnClick();
    EXPECT_EQ(dlg.m_flags, 0x1B);
}

TEST(SnapRegsDlg, ParseHexByteKeepsTheLastTwoDigits)
{
    struct Case {
        const char* text;
        uint8_t value;
    } const cases[] = {
        {"1F", 0x1F}, {"123", 0x23}, {"G1", 0x01}, {"", 0x00}, {"00", 0x00}, {"ff", 0xFF}, {"FFFF", 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CSnapRegsDlg::ParseHexByte(c.text), c.value);
    }
}

TEST(SnapRegsDlg, OkTakesTheFastPageTexts)
{
    CSnapRegsDlg dlg = Opened(0x00);
    dlg.m_fastPage54DFText = "123";
    dlg.m_ddrMsb64DFText = "G1";
    dlg.m_fastPage7FText = "1F";
    ASSERT_TRUE(dlg.OnOK());
    EXPECT_EQ(dlg.m_fastPage54DF, 0x23);
    EXPECT_EQ(dlg.m_ddrMsb64DF, 0x01);
    EXPECT_EQ(dlg.m_fastPage7F, 0x1F);
}
