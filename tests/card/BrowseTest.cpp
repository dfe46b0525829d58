// SPDX-License-Identifier: GPL-3.0-or-later
// SD/MMC > "Browse Snapshots…" driven through its dialog as a user (or
// tarvic-cli) drives it: the store's slots and folders of files listed with
// their screens, the screens saved, the cache that spares the board's line
// on a second look, Cancel between slots, and the actions on chosen tiles.

#include "CardImage.h"
#include "card/CardState.h"
#include "card/dialogs/BrowseDlg.h"
#include "card/dialogs/FatEditDlg.h"
#include "screen/formats/ScreenMemory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {
namespace fs = std::filesystem;
using Kind = CItemScreen::Kind;
constexpr int kScreen = ItemScreen::kScreenBytes;
constexpr int kBank = ItemScreen::kBankBytes;

using BrowseAnswer = std::function<bool(CBrowseDlg&)>;

void Queue(CScriptedFrontEnd& ui, BrowseAnswer answer)
{
    ui.dialogs.push_back(AnswerAs<CBrowseDlg>(answer));
}

BrowseAnswer OpenSlots(int first, int last)
{
    return [=](CBrowseDlg& d) {
        d.m_source = CBrowseDlg::kCard;
        d.m_firstText = std::to_string(first);
        d.m_lastText = std::to_string(last);
        return d.OnAction(CBrowseDlg::kOpen);
    };
}

BrowseAnswer OpenPlaces(std::vector<std::string> places)
{
    return [=](CBrowseDlg& d) {
        d.m_source = CBrowseDlg::kFolder;
        d.m_folders = places;
        return d.OnAction(CBrowseDlg::kOpen);
    };
}

// The items as the browser shows them next, then it closes.
BrowseAnswer Look(std::vector<CBrowseItem>& seen)
{
    return [&seen](CBrowseDlg& d) {
        seen.clear();
        for (size_t i = 0; i < d.m_items.Size(); ++i)
            seen.push_back(d.m_items.At(i));
        return false;
    };
}

BrowseAnswer Close()
{
    return [](CBrowseDlg&) { return false; };
}

BrowseAnswer Choose(std::vector<size_t> chosen, int action)
{
    return [=](CBrowseDlg& d) {
        d.m_chosen = chosen;
        return d.OnAction(action);
    };
}

std::vector<int> SlotsOf(const std::vector<CBrowseItem>& items)
{
    std::vector<int> slots;
    for (const CBrowseItem& item : items)
        slots.push_back(item.slot);
    return slots;
}

// A view of eight bands, packed into the 85 sectors of a picture.
Bytes PictureData()
{
    Bytes view(kViewImageSize, 0);
    for (int i = 0; i < kViewImageSize; ++i)
        view[size_t(i)] = (i / 960 / 32 + i % 960 / 120) % 2 ? 255 : 0;
    Bytes data;
    for (int k = 0; k < CardImage::kSectors; ++k) {
        const Card::Sector sector = CardImage::PackSector(view.data(), k);
        data.insert(data.end(), sector.begin(), sector.end());
    }
    return data;
}

const Bytes kScreen16 = Pattern(kScreen, 31);
const Bytes kScreen128 = Pattern(kScreen, 32);

// Slot 1 a 16K snapshot, 2 a 128K one showing screen 1, 3 a picture, 4 a
// RAM backup over slots 4-7, 8 raw data, 9 free: laid with `put(sector,
// bytes)` into a store whose entries `entry(slot, bytes)` writes.
template <class Put, class PutEntry>
void LayShowcase(Put put, PutEntry putEntry, int64_t base)
{
    auto lay = [&](int slot, uint8_t type, const char* name, uint8_t reg7FFD, const Bytes& data) {
        Bytes entry = MakeEntry(type, name, slot);
        // Slot 8's entry begins FAT sector 1, whose first two bytes are the signature.
        entry[0] = slot == 8 ? Card::kSignature[0] : 0;
        entry[1] = slot == 8 ? Card::kSignature[1] : 0;
        entry[FatEntry::k7FFD] = reg7FFD;
        putEntry(slot, entry);
        if (!data.empty())
            put(base + Card::FirstDataSectorOf(slot), data);
    };
    Bytes s16 = Pattern(32 * 512, 40);
    std::copy(kScreen16.begin(), kScreen16.end(), s16.begin());
    Bytes s128 = Pattern(256 * 512, 41);
    std::copy(kScreen128.begin(), kScreen128.end(), s128.begin() + 7 * kBank);
    lay(1, 1, "Manic", 0, s16);
    lay(2, 8, "Bank Seven", 0x18, s128);
    lay(3, 3, "Bands", 0, PictureData());
    lay(4, 4, "Ram", 0, Bytes{});
    lay(8, 3, "Raw", 0, Pattern(512, 42));
}

void LayShowcase(const std::string& image)
{
    LayShowcase([&](int64_t sector, const Bytes& bytes) { PutSectors(image, sector, bytes); },
                [&](int slot, const Bytes& entry) { PutEntry(image, kBase, slot, entry); }, kBase);
}

}  // namespace

TEST(Browse, TheStoreOfAnImageWithEachItemsScreen)
{
    CImageBench image;
    ASSERT_TRUE(image.used);
    LayShowcase(image.image);
    CScriptedFrontEnd& ui = image.bench.ui;
    std::vector<CBrowseItem> seen;
    Queue(ui, OpenSlots(0, 9));
    Queue(ui, Look(seen));
    EXPECT_EQ(BrowseSnapshots(image.bench.session), Outcome::Done);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{});

    // Slots 5-7 belong to the RAM backup in slot 4: no tiles of their own.
    ASSERT_EQ(SlotsOf(seen), (std::vector<int>{0, 1, 2, 3, 4, 8, 9}));
    struct Expect {
        Kind kind;
        const char* text;
    };
    const Expect expected[] = {{Kind::None, "Free"},          {Kind::Screen, ""}, {Kind::Screen, ""},
                               {Kind::Picture, ""},            {Kind::None, "Ram backup (1 of 4)"},
                               {Kind::None, "Raw data (128K)"}, {Kind::None, "Free"}};
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(seen[i].Title());
        EXPECT_TRUE(seen[i].loaded);
        EXPECT_EQ(seen[i].screen.kind, expected[i].kind);
        EXPECT_EQ(seen[i].screen.text, expected[i].text);
        EXPECT_FALSE(seen[i].screen.fault);
    }
    EXPECT_EQ(Bytes(seen[1].screen.bytes), kScreen16);
    EXPECT_EQ(Bytes(seen[2].screen.bytes), kScreen128);
    EXPECT_EQ(seen[1].Title(), "[0001] Manic");
    EXPECT_EQ(seen[2].typeText, "128K Snapshot");
    EXPECT_EQ(seen[0].timeText, "");         // a free slot has no time to show

    // A range past the store's slots, or backwards, reads nothing.
    Queue(ui, OpenSlots(9, 8));
    Queue(ui, Close());
    EXPECT_EQ(BrowseSnapshots(image.bench.session), Outcome::Refused);
    EXPECT_EQ(ui.Messages().back(), kSlotRangeMessage);
}

TEST(Browse, ScreensSavedAsPicturesOrScreenMemory)
{
    CImageBench image;
    ASSERT_TRUE(image.used);
    LayShowcase(image.image);
    CScriptedFrontEnd& ui = image.bench.ui;
    const std::string out = image.bench.dir.File("out");
    for (const bool scr : {false, true}) {
        SCOPED_TRACE(scr ? ".scr" : ".png");
        ui.Clear();
        Queue(ui, OpenSlots(0, 9));
        Queue(ui, [&](CBrowseDlg& d) {
            for (size_t i = 0; i < d.m_items.Size(); ++i)
                d.m_chosen.push_back(i);
            d.m_saveFolder = out;
            d.m_saveScr = scr;
            return d.OnAction(CBrowseDlg::kSaveScreen);
        });
        Queue(ui, Close());
        EXPECT_EQ(BrowseSnapshots(image.bench.session), Outcome::Done);
        // A picture holds no screen memory: it is passed over for a .scr.
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_EQ(ui.Messages()[0], scr ? "2 screens written to " + out + ".\r\n5 without a screen memory passed over."
                                        : "3 screens written to " + out + ".\r\n4 without a screen passed over.");
    }
    EXPECT_EQ(ReadFileBytes(out + "/[0001] Manic.scr"), kScreen16);
    EXPECT_EQ(ReadFileBytes(out + "/[0002] Bank Seven.scr"), kScreen128);
    EXPECT_FALSE(fs::exists(out + "/[0003] Bands.scr"));
    for (const char* png : {"[0001] Manic.png", "[0002] Bank Seven.png", "[0003] Bands.png"}) {
        SCOPED_TRACE(png);
        const Bytes bytes = ReadFileBytes(out + "/" + png);
        ASSERT_GT(bytes.size(), 8u);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), B({0x89, 'P', 'N', 'G'}));
    }
    EXPECT_FALSE(fs::exists(out + "/[0000].png"));
}

// Through the board a screen read once is taken from the cache while the
// slot's entry stays the same: the second look reads only the FAT. A new
// entry (a new item saved there) is read again.
TEST(Browse, SecondLookThroughTheBoardReadsOnlyTheFat)
{
    CCardSim card;
    ASSERT_TRUE(card.ready);
    LayShowcase([&](int64_t sector, const Bytes& bytes) { card.Put(sector, bytes); },
                [&](int slot, const Bytes& entry) { card.PutEntry(slot, entry); }, card.base);
    CScriptedFrontEnd& ui = card.bench.ui;
    auto look = [&](std::vector<CBrowseItem>& seen) {
        Queue(ui, OpenSlots(1, 2));
        Queue(ui, Look(seen));
        return BrowseSnapshots(card.bench.session);
    };
    std::vector<CBrowseItem> first, second, third;
    ASSERT_EQ(look(first), Outcome::Done);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(Bytes(first[0].screen.bytes), kScreen16);
    EXPECT_TRUE(fs::exists(card.bench.dir.File("mmc-backup/screens/slot-0001.screen")));

    // The data changes behind the program's back, the entry does not.
    card.Put(card.DataSector(1), Bytes(512, 0xEE));
    ASSERT_EQ(look(second), Outcome::Done);
    EXPECT_EQ(Bytes(second[0].screen.bytes), kScreen16);
    EXPECT_EQ(Bytes(second[1].screen.bytes), kScreen128);

    // A new time in the entry: a new item, read from the card.
    Bytes entry = card.Entry(1);
    entry[FatEntry::kTime] ^= 1;
    card.PutEntry(1, entry);
    ASSERT_EQ(look(third), Outcome::Done);
    Bytes changed = kScreen16;
    std::fill(changed.begin(), changed.begin() + 512, 0xEE);
    EXPECT_EQ(Bytes(third[0].screen.bytes), changed);
}

TEST(Browse, CancelStopsAtTheNextSlot)
{
    CImageBench image;
    ASSERT_TRUE(image.used);
    LayShowcase(image.image);
    CScriptedFrontEnd& ui = image.bench.ui;
    CBrowseDlg& box = CardState(image.bench.session).browseDlg;
    // Stop once the first screen is in.
    ui.cancel = [&] { return box.m_items.Size() > 2 && box.m_items.At(1).loaded; };
    std::vector<CBrowseItem> seen;
    Queue(ui, OpenSlots(0, 9));
    Queue(ui, Look(seen));
    EXPECT_EQ(BrowseSnapshots(image.bench.session), Outcome::Cancelled);
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_TRUE(seen[1].loaded);
    EXPECT_FALSE(seen[2].loaded);
    EXPECT_FALSE(seen[3].loaded);
}

TEST(Browse, FoldersOfSnapshotsBackupsAndScreens)
{
    CBench bench(1, false);
    CardState(bench.session).m_noSerialPort = true;
    bench.Start();
    const Bytes screen = Pattern(kScreen, 50);
    Bytes snap = B({18}) + Pattern(49152 + 18, 51);
    std::copy(screen.begin(), screen.end(), snap.begin() + 1);
    Bytes mmc = MakeEntry(8, "Jet", 3);
    mmc[FatEntry::k7FFD] = 0;
    mmc = mmc + Pattern(256 * 512, 52);
    std::copy(screen.begin(), screen.end(), mmc.begin() + 64 + 5 * kBank);
    WriteFileBytes(bench.dir.File("zx-data/game.snap"), snap);
    WriteFileBytes(bench.dir.File("zx-data/a.scr"), screen);
    WriteFileBytes(bench.dir.File("zx-data/notes.txt"), screen);
    WriteFileBytes(bench.dir.File("mmc-backup/[0003] Jet (128K).mmc"), mmc);

    CScriptedFrontEnd& ui = bench.ui;
    ui.Clear();
    std::vector<CBrowseItem> seen;
    Queue(ui, OpenPlaces({"zx-data", "mmc-backup"}));
    Queue(ui, Look(seen));
    EXPECT_EQ(BrowseSnapshots(bench.session), Outcome::Done);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].name, "a.scr");
    EXPECT_EQ(seen[1].name, "game.snap");
    EXPECT_EQ(seen[1].typeText, "48K .snap file");
    EXPECT_EQ(seen[2].slot, 3);
    EXPECT_EQ(seen[2].typeText, "128K Snapshot backup");
    for (const CBrowseItem& item : seen) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(Bytes(item.screen.bytes), screen);
    }

    // One file, as tarvic-cli's `screen` names it, saved where the user says.
    ui.Clear();
    Queue(ui, OpenPlaces({bench.dir.File("zx-data/game.snap")}));
    Queue(ui, Choose({0}, CBrowseDlg::kSaveScreen));
    Queue(ui, Close());
    ui.saveFiles.push_back(bench.dir.File("title.scr"));
    EXPECT_EQ(BrowseSnapshots(bench.session), Outcome::Done);
    EXPECT_EQ(ReadFileBytes(bench.dir.File("title.scr")), screen);
}

// The actions the chosen tiles allow, and what Enter does with them.
TEST(Browse, ActionsFollowTheChosenTiles)
{
    CBrowseDlg box;
    box.OnInitDialog();
    auto slot = [](int n, uint8_t type) {
        CBrowseItem item;
        item.slot = n;
        item.entry[FatEntry::kType] = type;
        item.hasEntry = true;
        item.loaded = true;
        item.name = "Item" + std::to_string(n);
        if (type == 1)
            item.screen.kind = Kind::Screen;
        return item;
    };
    auto file = [](const char* name, ScreenFileKind kind, int backupSlot = -1) {
        CBrowseItem item;
        item.origin = CBrowseItem::Origin::File;
        item.path = std::string("/x/") + name;
        item.name = name;
        item.fileKind = kind;
        item.slot = backupSlot;
        item.hasEntry = backupSlot >= 0;
        item.entry[FatEntry::kType] = 1;
        item.loaded = true;
        item.screen.kind = Kind::Screen;
        return item;
    };
    box.m_items.Assign({slot(0, 0), slot(1, 1), slot(2, 1), file("a.snap", ScreenFileKind::Snap),
                        file("[0001] x.mmc", ScreenFileKind::Mmc, 1), file("s.scr", ScreenFileKind::Scr)});
    struct Row {
        std::vector<size_t> chosen;
        std::vector<int> allowed;
        int enter;
    };
    using B = CBrowseDlg;
    const Row rows[] = {
        {{}, {}, B::kClose},
        {{0}, {B::kEditFat, B::kSaveScreen}, B::kEditFat},   // a free slot: nothing to back up
        {{1}, {B::kBackup, B::kRestore, B::kVerify, B::kEditFat, B::kSaveScreen}, B::kEditFat},
        {{1, 2}, {B::kBackup, B::kRestore, B::kVerify, B::kSaveScreen}, B::kSaveScreen},
        {{3}, {B::kSaveScreen, B::kUpload}, B::kUpload},
        {{4}, {B::kRestore, B::kVerify, B::kEditFat, B::kSaveScreen}, B::kVerify},
        {{5}, {B::kSaveScreen}, B::kSaveScreen},
        {{1, 3}, {B::kSaveScreen}, B::kSaveScreen},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.chosen));
        box.m_chosen = row.chosen;
        std::vector<int> allowed;
        for (int action : {B::kBackup, B::kRestore, B::kVerify, B::kEditFat, B::kSaveScreen, B::kUpload})
            if (box.Allows(action))
                allowed.push_back(action);
        EXPECT_EQ(allowed, row.allowed);
        EXPECT_EQ(box.DefaultAction(), row.enter);
    }
    // The filter hides a chosen tile: it is chosen no more.
    box.m_chosen = {1, 3};
    box.OnFilterChanged("SNAP");
    EXPECT_EQ(box.Shown(), std::vector<size_t>{3});
    EXPECT_EQ(box.m_chosen, std::vector<size_t>{3});
    EXPECT_FALSE(box.OnAction(B::kBackup));
}

// A slot backed up and a slot's entry opened in Edit FAT from the browser,
// by the same runs as the menu commands.
TEST(Browse, BackupAndEditFatOfAChosenSlot)
{
    CImageBench image;
    ASSERT_TRUE(image.used);
    LayShowcase(image.image);
    CScriptedFrontEnd& ui = image.bench.ui;
    Queue(ui, OpenSlots(0, 9));
    Queue(ui, Choose({1}, CBrowseDlg::kBackup));
    Queue(ui, Choose({2}, CBrowseDlg::kEditFat));
    int fatSector = -1, slotIndex = -1;
    ui.dialogs.push_back(AnswerAs<CFatEditDlg>([&](CFatEditDlg& fat) {
        fatSector = fat.m_fatSector;
        slotIndex = fat.m_slotIndex;
        return false;
    }));
    Queue(ui, Close());
    EXPECT_EQ(BrowseSnapshots(image.bench.session), Outcome::Cancelled);   // the editor was left with Cancel
    EXPECT_TRUE(fs::exists(BackupPath(image.bench.dir, "[0001] Manic (16K).mmc")));
    EXPECT_EQ(fatSector, 0);
    EXPECT_EQ(slotIndex, 2);
    EXPECT_TRUE(ui.dialogs.empty());
}
