// SPDX-License-Identifier: GPL-3.0-or-later
// The raw transfers on an image file or a device, no board: a write counts a
// sector only once it is on the medium and refuses a range past the card's
// end before its first sector; a read never writes over the card it reads
// and keeps an older file on any failure; a compare writes its report as it
// goes and says how many bytes differ.

#include "card/CardState.h"
#include "card/commands/CardHandlers.h"
#include "card/formats/CardLayout.h"
#include "support/Bench.h"
#include "support/FileLimits.h"
#include "support/MemoryCeiling.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sys/resource.h>
#include <csignal>
#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class CFailingFlush {
public:
    // The card's flush, counted from now: the nth call fails as a card
    // reader's flush fails when the write-back behind it did (EIO).
    CFailingFlush(CSession& session, int nth)
    {
        int calls = 0;
        CardState(session).m_file->SetFlushCall([calls, nth](int fd) mutable {
            if (nth != 0 && ++calls == nth) {
                errno = EIO;
                return -1;
            }
            return ::fdatasync(fd);
        });
    }
};

constexpr int KB = CRawCardDlg::kKb;

// The program with no board, its card commands on an image of `bytes` (a hole
// of zeros) or on the device or image a row names.
class CRawBench {
public:
    explicit CRawBench(uint64_t bytes = uint64_t(8) << 20) : image(bench.dir.File("card.img"))
    {
        { std::ofstream create(image, std::ios::binary); }
        fs::resize_file(image, bytes);
        CardState(bench.session).m_noSerialPort = true;
        bench.Start();
        std::string why;
        used = UseCardFile(bench.session, image, why);
        bench.ui.Clear();
    }

    // One raw command over `lengthKb` KB from `positionKb` KB, with `file`
    // as the answer to its file dialog.
    Outcome Raw(Outcome (*handler)(CSession&), int64_t positionKb, int64_t lengthKb, const std::string& file,
                bool verify = false)
    {
        CardState(bench.session).rawCardDlg.m_verifyWrites = verify ? 1 : 0;
        bench.ui.dialogs.push_back(AnswerAs<CRawCardDlg>([=](CRawCardDlg& d) {
            d.m_positionText = std::to_string(positionKb);
            d.m_positionUnit = KB;
            d.m_lengthText = std::to_string(lengthKb);
            d.m_lengthUnit = KB;
            return true;
        }));
        (handler == ReadRawCardData ? bench.ui.saveFiles : bench.ui.openFiles).push_back(file);
        return handler(bench.session);
    }

    Bytes Sectors(int64_t first, int64_t count) const { return Slice(ReadFileBytes(image), first, count); }
    static Bytes Slice(const Bytes& bytes, int64_t first, int64_t count)
    {
        return Bytes(bytes.begin() + first * 512, bytes.begin() + (first + count) * 512);
    }

    CBench bench{1, false};
    std::string image;
    bool used = false;
};



}  // namespace

// ---- write: on the medium before it counts ---------------------------------------------------

// 5,000 sectors from sector 2048: flushed as 2048-4095, 4096-6143 and
// 6144-7047. A flush that fails stops the write with the sectors it covers
// and the count before them; nothing says "Transfer Completed." over it, and
// a read-back comes after the flush, so it cannot pass on what the cache holds.
TEST(RawWriteOnImage, EachGroupIsOnTheCardBeforeItCounts)
{
    const std::string kFlushFailed = "Error Writing to SD/MMC: the image or device failed to store card sectors ";
    struct Case {
        const char* name;
        int failingFlush;
        bool verify;
        Outcome outcome;
        std::string message;
    } const cases[] = {
        {"every flush succeeds", 0, false, Outcome::Done, "Transfer Completed."},
        {"with the read-back after each flush", 0, true, Outcome::Done, "Transfer Completed."},
        {"the first group's flush fails", 1, false, Outcome::Failed,
         kFlushFailed + "2048 to 4095 (I/O error at the flush).\r\n0 sectors of 5000 were written."},
        {"the last, shorter group's flush fails", 3, false, Outcome::Failed,
         kFlushFailed + "6144 to 7047 (I/O error at the flush).\r\n4096 sectors of 5000 were written."},
        {"a failed flush is not read back as good", 2, true, Outcome::Failed,
         kFlushFailed + "4096 to 6143 (I/O error at the flush).\r\n2048 sectors of 5000 were written."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRawBench run;
        ASSERT_TRUE(run.used);
        const std::string file = run.bench.dir.File("data.bin");
        const Bytes data = Pattern(5000 * 512, 3);
        WriteFileBytes(file, data);
        CFailingFlush failing(run.bench.session, c.failingFlush);
        EXPECT_EQ(run.Raw(WriteRawCardData, 1024, 2500, file, c.verify), c.outcome);
        EXPECT_EQ(run.bench.ui.Messages(), std::vector<std::string>{c.message});
        if (c.outcome == Outcome::Done) {
            EXPECT_EQ(run.Sectors(2048, 5000), data);
        }
    }
}

// A write that would run past the image's end is refused before its first
// sector, with the last sector and the count; the file's size, not the
// length asked for, is what must fit.
TEST(RawWriteOnImage, ARangePastTheEndIsRefusedBeforeTheFirstSector)
{
    constexpr uint64_t k4Mb = uint64_t(4) << 20;   // sectors 0 to 8191
    struct Case {
        const char* name;
        uint64_t imageBytes;
        int64_t positionKb;
        size_t fileBytes;
        int64_t lengthKb;
        Outcome outcome;
        std::string message;                  // with IMAGE for the image's path
    } const cases[] = {
        {"one sector past the end", k4Mb, 4095, 2048, 2, Outcome::Refused,
         "The image IMAGE ends with sector 8191: writing 4 sectors from sector 8190 would reach sector 8193, past "
         "its end.\r\nNothing was written."},
        {"into a last sector the image holds in part", k4Mb + 100, 4095, 1536, 2, Outcome::Refused,
         "The image IMAGE ends with sector 8191: writing 3 sectors from sector 8190 would reach sector 8192, past "
         "its end.\r\nNothing was written."},
        {"up to the last sector", k4Mb, 4094, 2048, 2, Outcome::Done, "Transfer Completed."},
        {"a length past the end with a file that fits", k4Mb, 4094, 2048, 1024, Outcome::Done,
         "End of file reached after sending 2.0 KBytes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRawBench run(c.imageBytes);
        ASSERT_TRUE(run.used);
        const std::string file = run.bench.dir.File("data.bin");
        WriteFileBytes(file, Pattern(c.fileBytes, 4));
        EXPECT_EQ(run.Raw(WriteRawCardData, c.positionKb, c.lengthKb, file), c.outcome);
        ASSERT_FALSE(run.bench.ui.Messages().empty());
        EXPECT_EQ(run.bench.ui.Messages()[0], std::regex_replace(c.message, std::regex("IMAGE"), run.image));
        EXPECT_EQ(fs::file_size(run.image), c.imageBytes);
        const Bytes image = ReadFileBytes(run.image);
        if (c.outcome == Outcome::Refused) {
            EXPECT_EQ(image, Bytes(c.imageBytes, 0));
        } else {
            // Only a range inside the image is looked at: a refused one may lie past its end.
            const size_t at = size_t(c.positionKb) * 1024, length = size_t(std::min<int64_t>(c.fileBytes, 2048));
            ASSERT_LE(at + length, image.size());
            EXPECT_EQ(Bytes(image.begin() + at, image.begin() + at + length), Pattern(c.fileBytes, 4));
        }
    }
}

// ---- read: never over the card, whole or not at all -------------------------------------------

// Saved over, the card would be cut to the range just read: by its name, a
// link or another name of the same file, it is refused and nothing is made.
TEST(RawReadOnImage, TheCardInUseIsNeverTheOutput)
{
    struct Case {
        const char* name;
        std::string output;
    } const cases[] = {
        {"the image itself", "card.img"},
        {"a link to it", "link.img"},
        {"another name of the same file", "hard.img"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRawBench run;
        ASSERT_TRUE(run.used);
        run.bench.ui.Clear();
        const Bytes before = Pattern(8 << 20, 5);
        WriteFileBytes(run.image, before);
        fs::create_symlink(run.image, run.bench.dir.File("link.img"));
        fs::create_hard_link(run.image, run.bench.dir.File("hard.img"));
        const auto names = FolderNames(run.bench.dir.Path());
        const std::string output = run.bench.dir.File(c.output);

        EXPECT_EQ(run.Raw(ReadRawCardData, 0, 1024, output), Outcome::Refused);
        EXPECT_EQ(run.bench.ui.Messages(),
                  std::vector<std::string>{output + " is the card the commands act on (image " + run.image +
                                           "): it is not written as an output file."});
        EXPECT_EQ(ReadFileBytes(run.image), before);
        EXPECT_EQ(FolderNames(run.bench.dir.Path()), names);   // no part file beside it either
    }
}

// The range goes to the part file as it is read (several times the writer's
// buffer here); the file takes its name only when all of it is on disk, and
// any failure leaves an older file of that name as it was and nothing beside it.
TEST(RawReadOnImage, TheRangeReachesTheFileWholeOrNotAtAll)
{
    enum class Fault { None, PastTheEnd, FileTooLarge, Cancel };
    struct Case {
        const char* name;
        Fault fault;
        int64_t positionKb;
        Outcome outcome;
        std::string message;                  // the start of the last box; OUT for the file's path
    } const cases[] = {
        {"the whole range", Fault::None, 1024, Outcome::Done, "Transfer Completed."},
        {"a sector past the image's end", Fault::PastTheEnd, 7000, Outcome::Failed,
         "Error reading SD/MMC. File Closed.\r\nCard sector 16384 (2385 of 5000) could not be read: OUT was not "
         "written."},
        {"the disk takes no more", Fault::FileTooLarge, 1024, Outcome::Failed, "Unable to write OUT: cannot write"},
        {"cancelled halfway", Fault::Cancel, 1024, Outcome::Cancelled, "Cancelled after 2500 sectors"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRawBench run;
        ASSERT_TRUE(run.used);
        const Bytes card = Pattern(8 << 20, 6);
        WriteFileBytes(run.image, card);
        const std::string output = run.bench.dir.File("out.bin");
        WriteFileBytes(output, B("older"));
        const auto names = FolderNames(run.bench.dir.Path());
        if (c.fault == Fault::Cancel)
            run.bench.ui.cancelAfter = 2500;
        Outcome outcome;
        {
            std::unique_ptr<CFileSizeLimit> limit;
            if (c.fault == Fault::FileTooLarge)
                limit = std::make_unique<CFileSizeLimit>(1 << 20);
            outcome = run.Raw(ReadRawCardData, c.positionKb, 2500, output);
        }
        EXPECT_EQ(outcome, c.outcome);
        ASSERT_FALSE(run.bench.ui.Messages().empty());
        const std::string expected = std::regex_replace(c.message, std::regex("OUT"), output);
        EXPECT_EQ(run.bench.ui.Messages().back().rfind(expected, 0), 0u) << run.bench.ui.Messages().back();
        EXPECT_EQ(FolderNames(run.bench.dir.Path()), names);
        EXPECT_EQ(ReadFileBytes(output), c.outcome == Outcome::Done ? CRawBench::Slice(card, 2048, 5000) : B("older"));
    }
}

// ---- compare: the report as it goes, the count said --------------------------------------------

// Every byte of 512 KB differs: the report, eighty times the range, goes to
// disk as it is found, under a ceiling that holding it whole would break; the
// count is said, so that a script sees how many along with the failure.
TEST(RawCompareOnImage, TheReportGoesOutAsItIsFoundAndTheCountIsSaid)
{
    CRawBench run;
    ASSERT_TRUE(run.used);
    const std::string file = run.bench.dir.File("ones.bin");
    WriteFileBytes(file, Bytes(512 << 10, 0xFF));
    Outcome outcome;
    {
        CMemoryCeiling ceiling(uint64_t(24) << 20);
        ASSERT_TRUE(ceiling.Set());
        outcome = run.Raw(CompareRawCardData, 0, 512, file);
    }
    EXPECT_EQ(outcome, Outcome::Failed);
    EXPECT_TRUE(run.bench.ui.Messages().empty());
    ASSERT_FALSE(run.bench.ui.results.empty());
    EXPECT_EQ(run.bench.ui.results.back().rfind("524288 mismatches – report: ", 0), 0u) << run.bench.ui.results.back();
    ASSERT_EQ(run.bench.ui.documentsOpened.size(), 1u);
    const std::string report = run.bench.ui.documentsOpened[0];
    const std::string first = "Card Absolute $000000     Offset $000000     Card = 00 [ ]     File = FF [ ]\r\n";
    const std::string total = "\r\nTotal Mismatches = 524288\r\n";
    EXPECT_EQ(fs::file_size(report), (512u << 10) * first.size() + total.size());
    std::ifstream in(report, std::ios::binary);
    std::string line(first.size(), '\0');
    in.read(line.data(), std::streamsize(line.size()));
    EXPECT_EQ(line, first);
    in.seekg(-std::streamoff(total.size() + first.size()), std::ios::end);
    std::string end(first.size() + total.size(), '\0');
    in.read(end.data(), std::streamsize(end.size()));
    EXPECT_EQ(end, "Card Absolute $07FFFF     Offset $07FFFF     Card = 00 [ ]     File = FF [ ]\r\n" + total);
}

// A report that cannot be written stops the compare and says so; the last
// report stays as it was and nothing is left beside it.
TEST(RawCompareOnImage, AReportTheDiskCannotTakeLeavesTheLastOne)
{
    CRawBench run;
    ASSERT_TRUE(run.used);
    const std::string file = run.bench.dir.File("ones.bin");
    WriteFileBytes(file, Bytes(64 << 10, 0xFF));
    const std::string report = run.bench.dir.File("CardCompare.txt");
    WriteFileBytes(report, B("the last report"));
    const auto names = FolderNames(run.bench.dir.Path());
    Outcome outcome;
    {
        CFileSizeLimit limit(1 << 20);       // the report of 64 KB of differences is some 5 MB
        outcome = run.Raw(CompareRawCardData, 0, 64, file);
    }
    EXPECT_EQ(outcome, Outcome::Failed);
    ASSERT_EQ(run.bench.ui.Messages().size(), 1u);
    EXPECT_EQ(run.bench.ui.Messages()[0].rfind("Unable to write CardCompare.txt: cannot write " + report, 0), 0u)
        << run.bench.ui.Messages()[0];
    EXPECT_EQ(ReadFileBytes(report), B("the last report"));
    EXPECT_EQ(FolderNames(run.bench.dir.Path()), names);
}

// ---- a real full disk: a tmpfs too small for the image, where this test may mount one ----------

namespace {

std::string Run(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, p))
            out += line;
        if (::pclose(p) != 0)
            out.clear();
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// A tmpfs of `bytes`, unmounted when the test ends.
class CSmallDisk {
public:
    explicit CSmallDisk(uint64_t bytes)
    {
        char pattern[] = "/tmp/tarvic-full-XXXXXX";
        if (::geteuid() != 0 || !::mkdtemp(pattern))
            return;
        m_path = pattern;
        m_mounted = ::mount("tmpfs", m_path.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) == 0;
    }
    ~CSmallDisk()
    {
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
        if (!m_path.empty())
            ::rmdir(m_path.c_str());
    }
    bool Mounted() const { return m_mounted; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
    bool m_mounted = false;
};

// A loop device over `image`, writable, detached when the test ends; "" when
// none can be made here.
class CLoopDevice {
public:
    explicit CLoopDevice(const std::string& image) : device(Run("losetup --find --show '" + image + "'"))
    {
        // Some systems attach loop devices read-only.
        if (!device.empty() && std::system(("blockdev --setrw '" + device + "' 2>/dev/null").c_str()) != 0)
            device.clear();
    }
    ~CLoopDevice()
    {
        if (!device.empty())
            (void)!std::system(("losetup -d '" + device + "' 2>/dev/null").c_str());
    }
    std::string device;
};

}  // namespace

// 3 MB written to a card whose file system holds 1 MB: on an image there the
// writes themselves fail; through a loop device they land in its cache and
// only the flush finds out. Either way the command fails and the count it
// says is what is on the medium.
TEST(RawWriteOnAFullDisk, NothingCountsThatIsNotOnTheCard)
{
    for (const bool throughLoop : {false, true}) {
        SCOPED_TRACE(throughLoop ? "through a loop device" : "an image on the full disk");
        CSmallDisk disk(1 << 20);
        if (!disk.Mounted())
            GTEST_SKIP() << "no tmpfs can be mounted here (not root?)";
        const std::string image = disk.File("card.img");
        { std::ofstream create(image, std::ios::binary); }
        fs::resize_file(image, 3 << 20);
        CLoopDevice loop(throughLoop ? image : "");
        if (throughLoop && loop.device.empty())
            GTEST_SKIP() << "no loop device can be made here";

        CRawBench run;
        std::string why;
        ASSERT_TRUE(UseCardFile(run.bench.session, throughLoop ? loop.device : image, why)) << why;
        const std::string file = run.bench.dir.File("data.bin");
        const Bytes data = Pattern(3 << 20, 7);
        WriteFileBytes(file, data);
        run.bench.ui.answers.push_back(true);   // a device asks before a raw write
        EXPECT_EQ(run.Raw(WriteRawCardData, 0, 3072, file, true), Outcome::Failed);
        ASSERT_FALSE(run.bench.ui.Messages().empty());
        const std::string said = run.bench.ui.Messages().back();
        std::smatch count;
        ASSERT_TRUE(std::regex_search(said, count, std::regex("(\\d+) sectors of 6144 were written"))) << said;
        UseBoardCard(run.bench.session);
        const int64_t stored = std::stoll(count[1]);
        EXPECT_LT(stored, 6144);
        EXPECT_EQ(CRawBench::Slice(ReadFileBytes(image), 0, stored), CRawBench::Slice(data, 0, stored)) << said;
    }
}
