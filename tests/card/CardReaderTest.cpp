// SPDX-License-Identifier: GPL-3.0-or-later
// The card commands on an image file or a card reader's device: the checks
// that keep them off the wrong device, the image's edges, backups that skip
// unchanged slots, and round trips between the board and the image.

#include "CardImage.h"
#include "card/commands/CardHandlers.h"
#include "card/commands/CardTexts.h"
#include "card/exchanges/CardFile.h"
#include "card/formats/SlotLogs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace fs = std::filesystem;


// ---- what is no card --------------------------------------------------------------------

TEST(CardFile, RefusesWhatIsNoCard)
{
    CTempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* says;
    } cases[] = {
        {dir.Path(), "is a directory"},
        {"/dev/null", "is a character device"},
        {dir.File("fifo"), "is a FIFO"},
        {dir.File("missing.img"), "No such file"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(OpenCardFile(c.path, CCardSystemPaths{}, why), nullptr) << c.path;
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
}

// A fake /sys and mounts file: a USB stick, a fixed SATA disk, an SD card on
// the MMC bus, a loop device, a removable disk on another bus, a disk held
// by a mapper.
class CFakeSystem {
public:
    CFakeSystem()
    {
        paths.sysfs = dir.File("sys");
        paths.mounts = dir.File("mounts");
        Disk("8:16", "devices/pci0000:00/usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb", "0",
             {{"8:17", "sdb1"}, {"8:18", "sdb2"}});
        Write("devices/pci0000:00/usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/device/vendor", "Generic ");
        Write("devices/pci0000:00/usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/device/model",
              "STORAGE DEVICE  \n");
        Disk("8:0", "devices/pci0000:00/ata1/host0/target0:0:0/0:0:0:0/block/sda", "0", {{"8:1", "sda1"}});
        Disk("179:0", "devices/platform/soc/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0", "0", {{"179:1", "mmcblk0p1"}});
        Write("devices/platform/soc/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0/device/name", "SD32G\n");
        Disk("7:3", "devices/virtual/block/loop3", "0", {});
        Disk("8:32", "devices/pci0000:00/sas/host2/block/sdc", "1", {});
        Disk("8:48", "devices/pci0000:00/usb2/2-1/host7/block/sdd", "1", {});
        fs::create_directories(paths.sysfs + "/devices/pci0000:00/usb2/2-1/host7/block/sdd/holders/dm-0");
        SetMounts("/dev/sda1 / ext4 rw 0 0\nproc /proc proc rw 0 0\n");
    }
    void SetMounts(const std::string& text) { std::ofstream(paths.mounts) << text; }

    CTempDir dir;
    CCardSystemPaths paths;

private:
    void Write(const std::string& relative, const std::string& text)
    {
        const fs::path path = fs::path(paths.sysfs) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    void Disk(const std::string& number, const std::string& where, const std::string& removable,
              std::vector<std::pair<std::string, std::string>> partitions)
    {
        Write(where + "/removable", removable + "\n");
        Write(where + "/size", "62333952\n");
        fs::create_directories(paths.sysfs + "/dev/block");
        fs::create_symlink(fs::path(paths.sysfs) / where, fs::path(paths.sysfs) / "dev/block" / number);
        for (const auto& [partNumber, name] : partitions) {
            Write(where + "/" + name + "/partition", "1\n");
            Write(where + "/" + name + "/size", "1000\n");
            fs::create_symlink(fs::path(paths.sysfs) / where / name, fs::path(paths.sysfs) / "dev/block" / partNumber);
        }
    }
};

TEST(CardFile, BlockDeviceChecks)
{
    CFakeSystem sys;
    const struct {
        unsigned major, minor;
        const char* name;
        const char* refusal;                 // "" when the device may be used
        const char* model;
    } cases[] = {
        {8, 16, "sdb", "", "Generic STORAGE DEVICE"},
        {8, 17, "sdb", "", "Generic STORAGE DEVICE"},       // a partition of it: the disk is checked
        {8, 0, "sda", "is a fixed disk", ""},
        {8, 1, "sda", "is a fixed disk", ""},
        {179, 0, "mmcblk0", "", "SD32G"},
        {7, 3, "loop3", "", ""},
        {8, 32, "sdc", "", ""},                              // removable, whatever its bus
        {8, 48, "sdd", "in use by another layer", ""},
        {9, 9, "", "cannot be checked", ""},
    };
    for (const auto& c : cases) {
        CBlockDeviceInfo info;
        const std::string refusal = DeviceCheckText(CheckBlockDevice(c.major, c.minor, sys.paths, info));
        if (*c.refusal)
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.major << ":" << c.minor << " " << refusal;
        else
            EXPECT_EQ(refusal, "") << c.major << ":" << c.minor;
        EXPECT_EQ(info.name, c.name);
        EXPECT_EQ(info.model, c.model);
    }

    // A mounted partition keeps its whole disk out, whichever node is named.
    sys.SetMounts("/dev/sda1 / ext4 rw 0 0\n/dev/sdb2 /media/user/CARD vfat rw 0 0\n");
    for (unsigned minor : {16u, 17u, 18u}) {
        CBlockDeviceInfo info;
        const std::string refusal = DeviceCheckText(CheckBlockDevice(8, minor, sys.paths, info));
        EXPECT_NE(refusal.find("/dev/sdb2 is mounted on /media/user/CARD"), std::string::npos) << refusal;
    }
    sys.SetMounts("/dev/mmcblk0 /mnt vfat rw 0 0\n");
    CBlockDeviceInfo info;
    EXPECT_NE(DeviceCheckText(CheckBlockDevice(179, 0, sys.paths, info)).find("is mounted"), std::string::npos);

    // Without the mounts file nothing is known: refused.
    fs::remove(sys.paths.mounts);
    EXPECT_NE(DeviceCheckText(CheckBlockDevice(8, 16, sys.paths, info)).find("cannot be read"), std::string::npos);
}

// ---- the image's edges ------------------------------------------------------------------

TEST(CardOnImage, AnImageThatEndsEarlyIsReadAsFarAsItGoes)
{
    CTempDir dir;
    const std::string path = dir.File("short.img");
    MakeImage(path, 1, 0);
    fs::resize_file(path, (1 << 20) + 100);  // a sector's first 100 bytes past the last whole one
    PutSectors(path, 2048, Bytes(100, 0x3C));
    std::string why;
    std::unique_ptr<CCardFile> file = OpenCardFile(path, CCardSystemPaths{}, why);
    ASSERT_NE(file, nullptr) << why;
    EXPECT_NE(OpeningNoteText(*file).find("not a whole number of 512-byte sectors"), std::string::npos);
    EXPECT_EQ(CardFileName(*file), "image " + path);

    Card::Sector sector;
    ASSERT_TRUE(file->Read(2048, sector.data()).ok());
    EXPECT_EQ(Bytes(sector.begin(), sector.end()), Bytes(100, 0x3C) + Bytes(412, 0));
    EXPECT_EQ(file->Read(2049, sector.data()).kind, CSectorResult::Kind::PastEnd);
    // Writes stop at the last whole sector: the file never grows.
    EXPECT_TRUE(file->Write(2047, sector.data()).ok());
    const CSectorResult past = file->Write(2048, sector.data());
    EXPECT_EQ(past.kind, CSectorResult::Kind::PastEnd);
    EXPECT_NE(std::string(SectorProblemText(past)).find("past the end of the card image"), std::string::npos);
    EXPECT_EQ(fs::file_size(path), (1u << 20) + 100);
}

TEST(CardOnImage, SlotsPastTheImageEndFailAndNothingGrows)
{
    // The store claims 8,192 slots; the image holds the FAT and slots 0-3 only.
    CImageBench run(300, 0);
    ASSERT_TRUE(run.used);
    const int64_t endSector = Card::FirstDataSectorOf(4);
    fs::resize_file(run.image, uint64_t(endSector) * 512);
    PutEntry(run.image, 0, 3, MakeEntry(3, "Scan", 3));
    PutEntry(run.image, 0, 4, MakeEntry(8, "Past", 4));
    std::string why;
    ASSERT_TRUE(UseCardFile(run.bench.session, run.image, why)) << why;

    EXPECT_EQ(RunSlots(run.bench.ui, run.bench.session, CBackupDlg::kBackup, 3, 4), Outcome::Failed);
    const std::string log = Text(ReadFileBytes(BackupPath(run.bench.dir, SlotLog::kBackupLog)));
    EXPECT_NE(log.find("[0003] Scan 256 Blocks successfully Saved"), std::string::npos) << log;
    EXPECT_NE(log.find("past the end of the card image"), std::string::npos) << log;

    // A restore into slots past the end writes nothing there, and says so.
    WriteFileBytes(BackupPath(run.bench.dir, "[0005] Far (128K).mmc"), MakeEntry(8, "Far", 5) + Pattern(256 * 512));
    EXPECT_EQ(RunSlots(run.bench.ui, run.bench.session, CBackupDlg::kRestore, 5, 5), Outcome::Failed);
    EXPECT_EQ(fs::file_size(run.image), uint64_t(endSector) * 512);
}

// ---- every card command on an image -------------------------------------------------------

TEST(CardOnImage, BackupVerifyRestoreAndRawTransfersWithoutABoard)
{
    CImageBench run;
    ASSERT_TRUE(run.used);
    LayItems(run.image);
    CScriptedFrontEnd& ui = run.bench.ui;
    CCompanionDlg& session = run.bench.session;
    EXPECT_FALSE(session.Link().port.IsOpen());

    EXPECT_EQ(RunSlots(ui, session, CBackupDlg::kBackup, 1, 9), Outcome::Done);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"5 Items saved."});
    for (const CItem& item : kItems)
        EXPECT_EQ(ReadFileBytes(ImageNames(run.bench.dir, item.slot)),
                  EntryOf(run.image, kBase, item.slot) + ItemData(item.slot))
            << item.slot;
    EXPECT_EQ(GetSectors(run.image, kBase, 1)[0], 7);   // the next snapshot-save slot

    ui.Clear();
    EXPECT_EQ(RunSlots(ui, session, CBackupDlg::kVerify, 1, 9), Outcome::Done);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"5 Items OK, 0 Bad FAT, 0 Bad Data.\r\n1 Slots had no backup file."});

    // Wiped, restored: the same bytes again.
    PutSectors(run.image, kBase + Card::FirstDataSectorOf(1), Bytes(size_t(12) * 256 * 512, 0));
    for (const CItem& item : kItems)
        ClearEntry(run.image, kBase, item.slot);
    ui.Clear();
    EXPECT_EQ(RunSlots(ui, session, CBackupDlg::kRestore, 1, 9), Outcome::Done);
    for (const CItem& item : kItems)
        EXPECT_EQ(GetSectors(run.image, kBase + Card::FirstDataSectorOf(item.slot), item.extent), ItemData(item.slot));

    // Raw: two sectors read, written elsewhere, compared.
    auto range = [&](std::string kb, std::string lengthKb) {
        ui.dialogs.push_back(AnswerAs<CRawCardDlg>([=](CRawCardDlg& d) {
            d.m_positionText = kb;
            d.m_positionUnit = CRawCardDlg::kKb;
            d.m_lengthText = lengthKb;
            d.m_lengthUnit = CRawCardDlg::kKb;
            return true;
        }));
    };
    const int64_t dataKb = (kBase + Card::FirstDataSectorOf(1)) / 2;
    range(std::to_string(dataKb), "1");
    ui.saveFiles.push_back(run.bench.dir.File("two.bin"));
    EXPECT_EQ(ReadRawCardData(session), Outcome::Done);
    EXPECT_EQ(ReadFileBytes(run.bench.dir.File("two.bin")), Pattern(1024, 51));
    range("4", "1");
    ui.openFiles.push_back(run.bench.dir.File("two.bin"));
    EXPECT_EQ(WriteRawCardData(session), Outcome::Done);
    EXPECT_EQ(GetSectors(run.image, 8, 2), Pattern(1024, 51));
    range("4", "1");
    ui.openFiles.push_back(run.bench.dir.File("two.bin"));
    EXPECT_EQ(CompareRawCardData(session), Outcome::Done);
    EXPECT_TRUE(ui.questions.empty());       // an image file asks nothing before a raw write
}

// ---- backup --changed -------------------------------------------------------------------

TEST(CardOnImage, ChangedBackupSkipsWhatMatchesAndResumesAnInterruptedRun)
{
    CImageBench run;
    ASSERT_TRUE(run.used);
    LayItems(run.image);
    CScriptedFrontEnd& ui = run.bench.ui;
    CCompanionDlg& session = run.bench.session;

    // Cancelled once slot 2 is saved: the rest is not.
    ui.cancel = [&] { return fs::exists(ImageNames(run.bench.dir, 2)); };
    EXPECT_EQ(RunSlots(ui, session, CBackupDlg::kBackup, 1, 9, true), Outcome::Cancelled);
    ui.cancel = nullptr;
    EXPECT_TRUE(fs::exists(ImageNames(run.bench.dir, 2)));
    EXPECT_FALSE(fs::exists(ImageNames(run.bench.dir, 3)));

    // Run again: it goes on where it stopped.
    ui.Clear();
    EXPECT_EQ(RunSlots(ui, session, CBackupDlg::kBackup, 1, 9, true), Outcome::Done);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"3 Items saved.\r\n2 Items unchanged."});
    const std::string log = Text(ReadFileBytes(BackupPath(run.bench.dir, SlotLog::kBackupLog)));
    EXPECT_EQ(log, "[0001] Manic (16K).mmc unchanged: its file holds the card's entry and data\r\n"
                   "[0002] ABCDEFGHIJKLMNOPQRSTUVWXYZ012345 (48K).mmc unchanged: its file holds the card's "
                   "entry and data\r\n"
                   "[0003] Scan 256 Blocks successfully Saved\r\n"
                   "[0004] Ram (512K).mmc 1024 Blocks successfully Saved\r\n"
                   "[0008] (128K).mmc 256 Blocks successfully Saved\r\n"
                   "[0009] Slot is empty.\r\n");
    for (const CItem& item : kItems)
        EXPECT_EQ(ReadFileBytes(ImageNames(run.bench.dir, item.slot)),
                  EntryOf(run.image, kBase, item.slot) + ItemData(item.slot));

    // Slot 1 saved anew on the board (a new time in its entry), slot 3's
    // file cut short, slot 8's data changed behind an unchanged entry.
    Bytes entry1 = EntryOf(run.image, kBase, 1);
    entry1[FatEntry::kTime] ^= 0x01;
    PutEntry(run.image, kBase, 1, entry1);
    const std::string file3 = ImageNames(run.bench.dir, 3);
    fs::resize_file(file3, fs::file_size(file3) - 512);
    PutSectors(run.image, kBase + Card::FirstDataSectorOf(8), Bytes(512, 0xEE));
    ui.Clear();
    EXPECT_EQ(RunSlots(ui, session, CBackupDlg::kBackup, 1, 9, true), Outcome::Done);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"3 Items saved.\r\n2 Items unchanged."});
    EXPECT_EQ(ReadFileBytes(ImageNames(run.bench.dir, 1)), entry1 + ItemData(1));
    EXPECT_EQ(ReadFileBytes(ImageNames(run.bench.dir, 3)), EntryOf(run.image, kBase, 3) + ItemData(3));
    // From an image the data is compared too: a change behind an unchanged
    // entry is saved.
    Bytes data8 = ItemData(8);
    std::fill_n(data8.begin(), 512, 0xEE);
    EXPECT_EQ(ReadFileBytes(ImageNames(run.bench.dir, 8)), EntryOf(run.image, kBase, 8) + data8);
}

// ---- the board and the image: one card, two ways --------------------------------------------

TEST(CardOnImage, BackupThroughTheBoardRestoreIntoTheImageVerifyThroughTheBoard)
{
    CCardSim sim;
    ASSERT_TRUE(sim.ready);
    const std::string image = sim.bench.dir.File("card.img");
    LayItems(image, sim.base);
    CScriptedFrontEnd& ui = sim.bench.ui;
    CCompanionDlg& session = sim.bench.session;

    EXPECT_EQ(RunSlots(ui, session, CBackupDlg::kBackup, 1, 9), Outcome::Done);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"5 Items saved."});

    // The board holds its card while it runs: the same image is refused
    // to a second program, as a card in a reader would be.
    std::string why;
    EXPECT_FALSE(UseCardFile(session, image, why));
    EXPECT_NE(why.find("in use"), std::string::npos) << why;

    // The card taken out and wiped in a reader (its copy), restored there,
    // and put back into the board.
    const std::string reader = sim.bench.dir.File("reader.img");
    fs::copy_file(image, reader);
    const int64_t first = sim.base, count = Card::FirstDataSectorOf(13);
    PutSectors(reader, sim.base + Card::FirstDataSectorOf(1), Bytes(size_t(12) * 256 * 512, 0));
    for (const CItem& item : kItems)
        ClearEntry(reader, sim.base, item.slot);
    ASSERT_TRUE(UseCardFile(session, reader, why)) << why;
    ui.Clear();
    EXPECT_EQ(RunSlots(ui, session, CBackupDlg::kRestore, 1, 9), Outcome::Done);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"5 Items restored."});
    UseBoardCard(session);
    PutSectors(image, first, GetSectors(reader, first, int(count)));

    ui.Clear();
    EXPECT_EQ(RunSlots(ui, session, CBackupDlg::kVerify, 1, 9), Outcome::Done);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"5 Items OK, 0 Bad FAT, 0 Bad Data.\r\n1 Slots had no backup file."});

    // And back: restored through the board, verified through the reader.
    PutSectors(image, sim.base + Card::FirstDataSectorOf(1), Bytes(size_t(12) * 256 * 512, 0));
    ui.Clear();
    EXPECT_EQ(RunSlots(ui, session, CBackupDlg::kRestore, 1, 9), Outcome::Done);
    PutSectors(reader, first, GetSectors(image, first, int(count)));
    ASSERT_TRUE(UseCardFile(session, reader, why)) << why;
    ui.Clear();
    EXPECT_EQ(RunSlots(ui, session, CBackupDlg::kVerify, 1, 9), Outcome::Done);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"5 Items OK, 0 Bad FAT, 0 Bad Data.\r\n1 Slots had no backup file."});
}

TEST(CardOnImage, ChangedBackupThroughTheBoardReadsNoDataOfAnUnchangedSlot)
{
    CCardSim sim;
    ASSERT_TRUE(sim.ready);
    const std::string image = sim.bench.dir.File("card.img");
    LayItems(image, sim.base);
    CScriptedFrontEnd& ui = sim.bench.ui;
    EXPECT_EQ(RunSlots(ui, sim.bench.session, CBackupDlg::kBackup, 1, 9), Outcome::Done);

    // Data changed behind unchanged entries: a --changed run that read the
    // data would copy the change.
    PutSectors(image, sim.base + Card::FirstDataSectorOf(1), Bytes(512, 0xEE));
    ui.Clear();
    EXPECT_EQ(RunSlots(ui, sim.bench.session, CBackupDlg::kBackup, 1, 9, true), Outcome::Done);
    EXPECT_EQ(ui.Messages(),
              std::vector<std::string>{"0 Items saved.\r\n5 Items skipped (entry and size match; data not compared)."});
    EXPECT_EQ(ReadFileBytes(ImageNames(sim.bench.dir, 1)), EntryOf(image, sim.base, 1) + ItemData(1));
}

// ---- a real block device: a loop device, where this test may make one -----------------------


TEST(CardDevice, ALoopDeviceIsWrittenOnlyOnceItsStoreIsFound)
{
    CImageBench run(300);
    ASSERT_TRUE(run.used);
    LayItems(run.image);
    const std::string bare = run.bench.dir.File("bare.img");
    { std::ofstream create(bare, std::ios::binary); }
    fs::resize_file(bare, 1 << 20);
    CLoop loop(run.image), bareLoop(bare);
    if (loop.device.empty() || bareLoop.device.empty())
        GTEST_SKIP() << "no loop device can be made here";
    CScriptedFrontEnd& ui = run.bench.ui;
    CCompanionDlg& session = run.bench.session;

    // A device with no store: read, never written.
    std::string why;
    std::unique_ptr<CCardFile> file = OpenCardFile(bareLoop.device, CCardSystemPaths{}, why);
    ASSERT_NE(file, nullptr) << why;
    EXPECT_TRUE(file->IsDevice());
    Card::Sector sector{};
    EXPECT_TRUE(file->Read(1, sector.data()).ok());
    EXPECT_EQ(file->Write(5, sector.data()).kind, CSectorResult::Kind::NoStoreSeen);
    // Opened exclusively: a second open is refused while the first holds it.
    EXPECT_EQ(OpenCardFile(bareLoop.device, CCardSystemPaths{}, why), nullptr);
    EXPECT_NE(why.find("in use"), std::string::npos) << why;
    file.reset();

    // A raw write names the device and asks; No writes nothing.
    ASSERT_TRUE(UseCardFile(session, bareLoop.device, why)) << why;
    WriteFileBytes(run.bench.dir.File("one.bin"), Bytes(512, 0x42));
    auto rawRange = [&] {
        ui.dialogs.push_back(AnswerAs<CRawCardDlg>([](CRawCardDlg& d) {
            d.m_positionText = "2";
            d.m_positionUnit = CRawCardDlg::kKb;
            d.m_lengthText = "1";
            d.m_lengthUnit = CRawCardDlg::kKb;
            return true;
        }));
        ui.openFiles.push_back(run.bench.dir.File("one.bin"));
    };
    rawRange();
    ui.answers.push_back(false);
    EXPECT_EQ(WriteRawCardData(session), Outcome::Cancelled);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_NE(ui.questions[0].find(bareLoop.device), std::string::npos) << ui.questions[0];
    EXPECT_NE(ui.questions[0].find("1.0 MB"), std::string::npos) << ui.questions[0];
    rawRange();
    ui.answers.push_back(true);
    EXPECT_EQ(WriteRawCardData(session), Outcome::Done);
    UseBoardCard(session);                       // closes the device: its writes are flushed
    EXPECT_EQ(GetSectors(bare, 4, 1), Bytes(512, 0x42));

    // A device that holds a store: the commands work as on its image.
    ASSERT_TRUE(UseCardFile(session, loop.device, why)) << why;
    ui.Clear();
    EXPECT_EQ(RunSlots(ui, session, CBackupDlg::kBackup, 1, 9), Outcome::Done);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"5 Items saved."});
    EXPECT_NE(CardSourceText(session).find("card reader " + loop.device), std::string::npos);
}

// ---- an image behind a loop device is that device's card -----------------------------------

TEST(CardFile, AnImageBehindAMountedLoopDeviceIsRefused)
{
    CFakeSystem sys;
    const std::string image = sys.dir.File("card.img");
    MakeImage(image, 1, 0);
    const fs::path loop = fs::path(sys.paths.sysfs) / "block/loop3";
    fs::create_directories(loop.parent_path());
    fs::create_symlink(fs::path(sys.paths.sysfs) / "devices/virtual/block/loop3", loop);
    fs::create_directories(loop / "loop");
    std::ofstream(loop / "loop/backing_file") << image << "\n";
    std::ofstream(loop / "dev") << "7:3\n";
    sys.paths.dev = sys.dir.File("dev");     // no node to find held open

    EXPECT_EQ(LoopCheckText(CheckLoopBacking(image, sys.paths)), "");
    EXPECT_EQ(LoopCheckText(CheckLoopBacking(sys.dir.File("other.img"), sys.paths)), "");
    sys.SetMounts("/dev/loop3 /mnt ext4 rw 0 0\n");
    const std::string refusal = LoopCheckText(CheckLoopBacking(image, sys.paths));
    EXPECT_NE(refusal.find("is the image behind /dev/loop3, and /dev/loop3 is mounted on /mnt"), std::string::npos)
        << refusal;
    std::string why;
    EXPECT_EQ(OpenCardFile(image, sys.paths, why), nullptr);
    EXPECT_NE(why.find("is mounted on /mnt"), std::string::npos) << why;
}

TEST(CardDevice, AnImageBehindALoopDeviceInUseIsRefusedAndAWriteProtectedDeviceIsSaidSo)
{
    CTempDir dir;
    const std::string image = dir.File("card.img");
    MakeImage(image, 300);
    CLoop loop(image);
    if (loop.device.empty())
        GTEST_SKIP() << "no loop device can be made here";

    // Held open for its own by another program (as a mount holds it).
    std::string why;
    const int held = ::open(loop.device.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
    ASSERT_GE(held, 0);
    EXPECT_EQ(OpenCardFile(image, CCardSystemPaths{}, why), nullptr);
    EXPECT_NE(why.find("is the image behind " + loop.device + ", which is in use"), std::string::npos) << why;
    ::close(held);
    std::unique_ptr<CCardFile> file = OpenCardFile(image, CCardSystemPaths{}, why);
    EXPECT_NE(file, nullptr) << why;
    file.reset();

    // The device is the image's card: either name is the card in use.
    WriteFileBytes(dir.File("other.img"), Bytes(512, 0));
    file = OpenCardFile(loop.device, CCardSystemPaths{}, why);
    ASSERT_NE(file, nullptr) << why;
    EXPECT_TRUE(file->IsSameFile(image));
    EXPECT_TRUE(file->IsSameFile(loop.device));
    EXPECT_FALSE(file->IsSameFile(dir.File("other.img")));
    file.reset();

    // A device locked against writing is named so before any write.
    if (std::system(("blockdev --setro '" + loop.device + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "the loop device cannot be made read-only here";
    file = OpenCardFile(loop.device, CCardSystemPaths{}, why);
    ASSERT_NE(file, nullptr) << why;
    EXPECT_TRUE(file->WriteProtected());
    EXPECT_NE(CardFileName(*file).find("write-protected"), std::string::npos) << CardFileName(*file);
    Card::Sector sector{};
    ASSERT_TRUE(file->Read(kBase + 1, sector.data()).ok());   // the store is seen
    EXPECT_EQ(file->Write(kBase + 2, sector.data()).kind, CSectorResult::Kind::WriteProtected);
}
