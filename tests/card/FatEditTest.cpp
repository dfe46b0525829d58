// SPDX-License-Identifier: GPL-3.0-or-later
// "Edit FAT": the editor's texts and rules, and the command against the
// simulated board's card.

#include "CardSim.h"
#include "card/commands/CardHandlers.h"
#include "card/dialogs/FatEditDlg.h"
#include "snapshot/dialogs/SnapRegsDlg.h"

#include <gtest/gtest.h>

// With the store at 256 MB, the base is sector 256 * 2048 = 524288. The FAT takes 8192 entries *
// 64 bytes = 512 KB, or 1024 sectors, so data starts at 524288 + 1024 = 525312, which halves to
// 262656 KB.
TEST(FatEditDlg, TextsOfAStoreAt256Mb)
{
    CFatEditDlg d;
    d.m_offsetMb = 256;
    // The header is the sector's first two bytes, low byte first: 0x55, 0xAA reads as $AA55 =
    // 43605.
    d.m_sector[0] = 0x55;
    d.m_sector[1] = 0xAA;
    d.OnInitDialog();
    EXPECT_EQ(d.m_offsetText, "Card Global Offset: 256MB.");
    EXPECT_EQ(d.m_fatSizeText, "Fat Size: 8192 entries (512KB)");
    EXPECT_EQ(d.m_firstDataText, "First data sector = 1024 (512KB offset)");
    EXPECT_EQ(d.m_absoluteDataText, "Absolute data sector = 525312 (262656KB = 256.500MB)");
    EXPECT_EQ(d.m_dataSector, 525312);
    EXPECT_EQ(d.m_headerLabel, "Next SnapShot-Save Slot #");
    EXPECT_EQ(d.m_fatSectorText, "1");

    // Setting the field loads nothing: m_sector keeps its bytes, and only the label and the slot
    // number follow the sector. A sector holds 512 / 64 = 8 entries, so entry 0 of sector 1 is
    // global slot 8.
    d.m_fatSector = 1;                       // the signature sector
    d.RefreshFatView();
    EXPECT_EQ(d.m_headerText, "43605");
    EXPECT_EQ(d.m_headerLabel, "Signature ($AA55 = 43605)");
    EXPECT_EQ(d.m_globalSlotText, "8");
    d.m_fatSector = 2;
    d.RefreshFatView();
    EXPECT_EQ(d.m_headerLabel, "No meaning in this sector");
}

// A spin of -1 raises the value and +1 lowers it. OnSlotSpin returns true when the reminder is
// due, that is, when the sector number has moved since the last load.
TEST(FatEditDlg, SpinnersAndTheLoadSectorReminder)
{
    CFatEditDlg d;
    d.OnInitDialog();
    EXPECT_FALSE(d.OnSlotSpin(-1));          // no reminder before the sector moved
    EXPECT_EQ(d.m_slotIndex, 1);
    d.OnSectorSpin(-1);
    EXPECT_EQ(d.m_fatSector, 1);
    EXPECT_TRUE(d.OnSlotSpin(-1));
    // Pressing the button is enough to clear the reminder; no command runs here to read a card.
    d.OnActionButton(CFatEditDlg::kLoadSector);
    EXPECT_FALSE(d.OnSlotSpin(+1));

    // Both spinners stop at their upper end instead of wrapping to 0; 7 is the last of a sector's
    // eight entries.
    d.m_fatSector = CFatEditDlg::kLastFatSector;
    d.OnSectorSpin(-1);
    EXPECT_EQ(d.m_fatSector, CFatEditDlg::kLastFatSector);
    d.m_slotIndex = 7;
    d.OnSlotSpin(-1);
    EXPECT_EQ(d.m_slotIndex, 7);
}

TEST(FatEditDlg, TypeSpinnerKeepsUnknownCodesUntilMovedDown)
{
    CFatEditDlg d;
    d.Entry().SetType(200);
    d.OnInitDialog();
    EXPECT_EQ(d.m_typeText, "[200] - Unknown");
    d.OnTypeSpin(-1);                        // up: only below 9
    EXPECT_EQ(d.m_typeText, "[200] - Unknown");
    d.OnTypeSpin(+1);
    EXPECT_EQ(d.m_typeText, "[199] - Unknown");
    // 9 is the boundary itself: it is not below 9, so the spin up leaves it.
    d.Entry().SetType(9);
    d.OnTypeSpin(-1);
    EXPECT_EQ(d.m_typeText, "[9] - Invalid");
}

TEST(FatEditDlg, HeaderAndNameEdits)
{
    CFatEditDlg d;
    d.OnInitDialog();
    // 70000 - 65536 = 4464 = $1170, stored as 0x70, 0x11.
    d.OnHeaderChanged("70000");              // low 16 bits
    EXPECT_EQ(d.m_sector[0] | d.m_sector[1] << 8, 70000 & 0xFFFF);
    // Text that is no number stores 0 rather than keeping the previous header.
    d.OnHeaderChanged("abc");
    EXPECT_EQ(d.m_sector[0] | d.m_sector[1] << 8, 0);
    // The name field holds 32 bytes; the cut must show in the text as well as in the entry.
    d.OnNameChanged(std::string(40, 'N'));
    EXPECT_EQ(d.m_nameText, std::string(32, 'N'));
    EXPECT_EQ(d.Entry().RawName(), std::string(32, 'N'));
}

TEST(EditFat, CancelSavesTheSectorToAFileAndLeavesTheCard)
{
    CCardSim sim;
    ASSERT_TRUE(sim.ready);
    sim.PutEntry(2, MakeEntry(8, "Game", 3));
    // Taken after PutEntry, so that it holds the entry the dialog is about to rename.
    const Bytes before = sim.Sector(sim.base);
    sim.bench.ui.dialogs.push_back(AnswerAs<CFatEditDlg>([](CFatEditDlg& d) {
        d.m_slotIndex = 2;
        d.OnNameChanged("Changed");
        // False answers the dialog with Cancel. The new name is in the sector buffer by then, so
        // it reaches the file but not the card.
        return false;
    }));
    EXPECT_EQ(EditFat(sim.bench.session), Outcome::Cancelled);
    EXPECT_EQ(sim.Sector(sim.base), before);
    Bytes saved = before;
    // Entry 2 starts at 2 * 64 = 128 in the sector.
    FatEntry(saved.data() + 128).SetNameAsTyped("Changed");
    EXPECT_EQ(ReadFileBytes(sim.bench.dir.File("MMCSector.bin")), saved);
    EXPECT_TRUE(sim.bench.ui.Messages().empty());
}

TEST(EditFat, EditThisEntryWritesRegistersAndTimeOnOk)
{
    CCardSim sim;
    ASSERT_TRUE(sim.ready);
    Bytes entry = MakeEntry(2, "Jet", 5);
    // Plain binary, not BCD: seconds, minutes, hours, day of the week, then the three date numbers
    // in the order shown. They lie at bytes 35 to 41 of the entry.
    const uint8_t time[7] = {0, 5, 9, 3, 25, 12, 11};
    std::copy(time, time + 7, entry.begin() + 35);
    // Slot 10 is sector 1, entry 2 (1 * 8 + 2), hence the sector and slot index chosen below.
    sim.PutEntry(10, entry);                 // FAT sector 1, the signature's
    sim.Card().fatEditDlg.m_fatSector = 1;
    std::string shownTime;
    uint16_t shownSp = 0;
    sim.bench.ui.dialogs.push_back(AnswerAs<CFatEditDlg>([](CFatEditDlg& d) {
        d.m_slotIndex = 2;
        d.OnActionButton(CFatEditDlg::kEditEntry);
        return true;
    }));
    // Answers are used in the order they are queued: the editor closes with its Edit button, the
    // registers open, then the editor comes back for its OK.
    sim.bench.ui.dialogs.push_back(AnswerAs<CSnapRegsDlg>([&](CSnapRegsDlg& r) {
        shownTime = r.m_slotText;
        shownSp = r.m_sp;
        r.m_slotText = "5 1/2/33 4:05:06";
        r.m_reg7FFD = 0x17;
        r.m_sp = 0x1234;                     // not written back
        return true;
    }));
    sim.bench.ui.dialogs.push_back(AnswerAs<CFatEditDlg>([](CFatEditDlg& d) {
        d.OnOK();
        return true;
    }));
    EXPECT_EQ(EditFat(sim.bench.session), Outcome::Done);
    EXPECT_EQ(shownTime, "3 25/12/11 9:05:00 ");
    EXPECT_EQ(shownSp, entry[42] | entry[43] << 8);
    // Only bytes 35 to 41 and 45 may differ. Comparing the whole entry also proves that the stack
    // pointer at 42 and 43 kept its old value despite the 0x1234 typed.
    Bytes expected = entry;
    const uint8_t newTime[7] = {6, 5, 4, 5, 1, 2, 33};
    std::copy(newTime, newTime + 7, expected.begin() + 35);
    expected[45] = 0x17;
    EXPECT_EQ(sim.Entry(10), expected);
    EXPECT_EQ(sim.Sector(sim.base + 1)[0], 0x55);   // the signature stays
}

TEST(EditFat, LoadSectorWritesTheOldSectorBackAndLoadsTheNew)
{
    CCardSim sim;
    ASSERT_TRUE(sim.ready);
    // Slot 17 is sector 2, entry 1 (2 * 8 + 1).
    sim.PutEntry(17, MakeEntry(1, "Two", 9));     // FAT sector 2
    sim.bench.ui.dialogs.push_back(AnswerAs<CFatEditDlg>([](CFatEditDlg& d) {
        // The header edit belongs to sector 0, but the spinner stands at 2 when the button is
        // pressed. The write-back must go to the sector that was loaded, not to the one now
        // selected.
        d.OnHeaderChanged("12");
        d.OnSectorSpin(-1);
        d.OnSectorSpin(-1);
        d.OnActionButton(CFatEditDlg::kLoadSector);
        return true;
    }));
    std::string nameShown;
    sim.bench.ui.dialogs.push_back(AnswerAs<CFatEditDlg>([&](CFatEditDlg& d) {
        d.m_slotIndex = 1;
        d.RefreshFatView();
        nameShown = d.m_nameText;
        return false;
    }));
    // Cancel does not undo the write that loading made; it only keeps the sector loaded last,
    // number 2, off the card and saves it to the file.
    EXPECT_EQ(EditFat(sim.bench.session), Outcome::Cancelled);
    EXPECT_EQ(sim.Sector(sim.base)[0], 12);   // sector 0 went back with its edit
    EXPECT_EQ(nameShown, "Two");
    EXPECT_EQ(ReadFileBytes(sim.bench.dir.File("MMCSector.bin")), sim.Sector(sim.base + 2));
}

TEST(EditFat, NoStoreOnTheCard)
{
    CCardSim sim(-1);                        // an unformatted card of 1024 MB
    ASSERT_TRUE(sim.ready);
    EXPECT_EQ(EditFat(sim.bench.session), Outcome::Failed);
    ASSERT_EQ(sim.bench.ui.Messages().size(), 1u);
    EXPECT_EQ(sim.bench.ui.Messages()[0], kStoreNotFoundMessage);
}

// A card that could not be read is told as such: only a store that was read
// and is not there brings the hint to initialise the card.
TEST(EditFat, ACardThatCannotBeReadIsNotCalledEmpty)
{
    // All three attempts must fail, since a later good one would let the search go on. One row has
    // the card refuse the read, the other has its data arrive with wrong sums.
    struct Case {
        const char* name;
        std::vector<std::string> faults;     // on the first probe's three attempts
    } cases[] = {
        {"'#' to the first probe", {"--fault", "card-fail:1", "--fault", "card-fail:2", "--fault", "card-fail:3"}},
        {"bad sums", {"--fault", "card-bad-sum:1", "--fault", "card-bad-sum:2", "--fault", "card-bad-sum:3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This card does have a store, at 256 MB, so reporting none would be false.
        CCardSim sim(256, c.faults);
        ASSERT_TRUE(sim.ready);
        EXPECT_EQ(EditFat(sim.bench.session), Outcome::Failed);
        ASSERT_EQ(sim.bench.ui.Messages().size(), 1u);
        // rfind with position 0 matches only at the start; the reason after the bracket is left
        // open because it depends on the fault.
        EXPECT_EQ(sim.bench.ui.Messages()[0].rfind("The SD/MMC card could not be read while its snapshot store "
                                                   "was searched: card sector 1 failed (",
                                                   0),
                  0u)
            << sim.bench.ui.Messages()[0];
        EXPECT_EQ(sim.bench.ui.Messages()[0].find("[Q]"), std::string::npos);
    }
}
