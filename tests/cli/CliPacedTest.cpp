// SPDX-License-Identifier: GPL-3.0-or-later
// Every command that sends a block or an image, against a board that takes
// the PC's bytes no faster than the line carries them (tarvic-sim --pace), at
// both line speeds. The pseudo-terminal queues some 20 KB at once, so a
// program that started its reply wait when write() returned would give up
// while the board is still receiving, and send again. Each command must
// succeed, put its data on the line once, and leave the board holding it.
//
// The rows spend their time waiting on the paced line, not on the processor,
// so several run at once; but not all of them: on a small machine that is
// busy besides, thirty programs at once can hold one of them up past the
// 300 ms in which the board gives up a half-received command.

#include "CliFixture.h"

#include "app/CompanionDlg.h"
#include "snapshot/formats/SnapFile.h"
#include "screen/commands/ScreenHandlers.h"

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

using ::testing::HasSubstr;

namespace {

// A run's own guard: a 128K snapshot at 19,200 baud is 70 s of line time.
constexpr int kPacedRunMs = 240000;

// Bytes no stretch of which repeats within a few megabytes, so that a
// sixteen-byte window found on the line tells how often the data was sent.
Bytes Noise(size_t n, uint32_t seed)
{
    Bytes out(n);
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& b : out) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return out;
}

// " 0A 1B ..." as the board's trace writes received bytes.
std::string TraceHex(const Bytes& bytes)
{
    static const char* const kDigits = "0123456789ABCDEF";
    std::string out = " ";
    for (uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
        out += ' ';
    }
    return out;
}

size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A .snap file: version byte, memory image, a register block with a stack
// pointer the capture would accept.
Bytes SnapFile(const Bytes& memory)
{
    Bytes regs(kSnapVersion, 0);
    regs[8] = 0x4A;                          // SP $7F4A
    regs[9] = 0x7F;
    regs[12] = 0x05;                         // interrupt mode 1, interrupts on
    return Bytes(1, kSnapVersion) + memory + regs;
}

struct Row {
    std::string name;
    std::vector<std::string> args;
    Bytes sent;                              // data that must reach the board ...
    size_t times;                            // ... this many times (0: not checked)
    std::string readBack;                    // a file the chain saved from the board: must equal `sent`
    std::string says;                        // in stdout
};

struct RowResult {
    CProcessResult run;
    std::string received;                    // every byte the board took, as hex
    std::string boardNotes;                  // what the board noted on the way
    bool boardReady = false;
};

// At most this many rows at a time: two for each processor.
class CRowSlots {
public:
    CRowSlots() : m_free(std::max(2u, 2 * std::thread::hardware_concurrency())) {}
    void Take()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_free > 0; });
        --m_free;
    }
    void Give()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_free;
        }
        m_changed.notify_one();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    unsigned m_free;
};

RowResult RunRow(const CStartDir& dir, int hardware, const Row& row)
{
    RowResult result;
    const std::string type = std::to_string(hardware);
    CSimBoard board(dir, {"--pace", "--hardware", type, "--format-card", "0"});
    result.boardReady = board.Ready();
    if (!result.boardReady)
        return result;
    std::vector<std::string> argv = {TARVIC_CLI_PATH, "--hardware", type, "--yes"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    result.run = RunProcess(argv, dir.Path(), kPacedRunMs);
    result.received = board.ReceivedStream();
    result.boardNotes = board.Notes();
    return result;
}

// The files the rows send, made once for each line speed.
struct Payloads {
    explicit Payloads(int hardware)
        : block(Noise(hardware == 0 ? 16384 : 49152, 1)), rom16(Noise(16384, 2)), rom16b(Noise(16384, 3)),
          rom64(Noise(65536, 4)), mem48(Noise(49152, 5)), mem128(Noise(131072, 6)), raw(Noise(8192, 7)),
          boot(Noise(16384, 8)), bit(ReadBytes(std::string(TARVIC_TESTDATA) + "/xc3s50an.bit"))
    {
    }

    void WriteInto(const CStartDir& dir) const
    {
        WriteBytes(dir.File("block.bin"), block);
        WriteBytes(dir.File("rom16.rom"), rom16);
        WriteBytes(dir.File("rom16b.rom"), rom16b);
        WriteBytes(dir.File("rom64.rom"), rom64);
        WriteBytes(dir.File("s48.snap"), SnapFile(mem48));
        WriteBytes(dir.File("s128.snap"), SnapFile(mem128));
        WriteBytes(dir.File("raw.bin"), raw);
        WriteBytes(dir.File("boot.bin"), boot);
        WriteBytes(dir.File("design.bit"), bit);
        fs::create_directory(dir.File("pics"));
        BitmapInfoHeader info;
        const std::vector<uint8_t> white(kViewImageSize, 0xFF);
        WriteBmpFile(dir.File("pics/a.bmp"), info, white.data());
    }

    Bytes block, rom16, rom16b, rom64, mem48, mem128, raw, boot, bit;
};

std::vector<Row> Rows(const Payloads& p)
{
    const std::string tx = std::to_string(p.block.size());
    return {
        {"tx", {"load-block", "block.bin", "0", "+", "tx", "16384", tx, "0", "+", "rx", "16384", tx, "+",
                "save-block", "back.bin", "0", tx}, p.block, 1, "back.bin", ""},
        {"reload-jp", {"load-block", "block.bin", "0", "+", "tx", "32768", "8192", "0", "+", "reload-jp"},
         Bytes(p.block.begin(), p.block.begin() + 8192), 2, "", ""},
        {"upload-snap 48K", {"upload-snap", "s48.snap"}, p.mem48, 1, "", ""},
        {"upload-snap 128K", {"upload-snap", "s128.snap"}, p.mem128, 1, "", ""},
        {"restore", {"fat-set", "3", "--name", "Jet", "--type", "2", "+", "backup", "3", "3", "+", "restore", "3",
                     "3", "+", "verify", "3", "3"}, {}, 0, "", "1 Items OK"},
        {"raw-write", {"raw-write", "raw.bin", "1M", "8K", "+", "raw-compare", "raw.bin", "1M", "8K"}, p.raw, 1,
         "", "No Mismatch."},
        {"image-seq", {"load-image", "pics/a.bmp", "+", "image-seq", "40", "+", "fat", "5"}, {}, 0, "",
         "Slot # 40  \"a.bmp\""},
        {"upload-rom16", {"upload-rom16", "rom16.rom"}, p.rom16, 1, "", ""},
        {"upload-rom32", {"upload-rom32", "rom16.rom", "rom16b.rom"}, p.rom16 + p.rom16b, 1, "", ""},
        {"upload-rom64", {"upload-rom64", "rom64.rom"}, p.rom64, 1, "", ""},
        {"flash-rom", {"flash-rom", "rom16.rom", "7", "+", "get-rom-bank", "7", "+", "save-block", "back.bin",
                       "0", "16384"}, p.rom16, 1, "back.bin", ""},
        {"flash-bootrom", {"flash-bootrom", "rom16.rom"}, p.rom16, 1, "", ""},
        {"fpga-bootload", {"fpga-bootload", "boot.bin", "+", "fpga-reload"}, p.boot, 2, "", ""},
        {"bit-program", {"bit-program", "design.bit"}, p.bit, 1, "", "54664 Bytes Programmed."},
        {"bit-program --verify", {"bit-program", "design.bit", "--verify"}, p.bit, 1, "",
         "54664 Bytes Programmed."},
        {"spi-bootrom", {"spi-bootrom", "rom16.rom", "--verify"}, p.rom16, 1, "", "16384 Bytes Programmed."},
    };
}

// What to look for on the line: sixteen bytes of the data that occur in it
// only once (a bitstream has long runs of the same bytes), from its middle
// on, where no header or sum of the exchange can make them up.
Bytes Window(const Bytes& sent)
{
    constexpr size_t kWidth = 16;
    for (size_t at = sent.size() / 2; at + kWidth <= sent.size(); at += 61) {
        const auto from = sent.begin() + at;
        if (std::search(sent.begin(), sent.end(), from, from + kWidth) == from &&
            std::search(from + 1, sent.end(), from, from + kWidth) == sent.end())
            return Bytes(from, from + kWidth);
    }
    return {};
}

class PacedLine : public ::testing::TestWithParam<int> {};

TEST_P(PacedLine, EverySendSucceedsOnceAndTheBoardHoldsIt)
{
    const int hardware = GetParam();
    const Payloads payloads(hardware);
    const std::vector<Row> rows = Rows(payloads);
    std::vector<std::unique_ptr<CStartDir>> dirs;
    CRowSlots slots;                         // outlives the rows' futures, which wait in their destructors
    std::vector<std::future<RowResult>> runs;
    for (const Row& row : rows) {
        dirs.push_back(std::make_unique<CStartDir>());
        payloads.WriteInto(*dirs.back());
        const CStartDir& dir = *dirs.back();
        runs.push_back(std::async(std::launch::async, [&slots, &dir, hardware, &row] {
            slots.Take();
            RowResult result = RunRow(dir, hardware, row);
            slots.Give();
            return result;
        }));
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const RowResult r = runs[i].get();
        ASSERT_TRUE(r.boardReady);
        EXPECT_EQ(r.run.exitCode, 0) << Shown(r.run) << "--- the board noted\n" << r.boardNotes;
        EXPECT_THAT(r.run.out, HasSubstr(row.says));
        if (row.times > 0) {
            ASSERT_FALSE(Window(row.sent).empty());
            EXPECT_EQ(Occurrences(r.received, TraceHex(Window(row.sent))), row.times);
        }
        if (!row.readBack.empty()) {
            EXPECT_EQ(ReadBytes(dirs[i]->File(row.readBack)), row.sent);
        }
    }
}

// Type 0 runs its line at 19,200 baud, the others at 115,200.
INSTANTIATE_TEST_SUITE_P(BothSpeeds, PacedLine, ::testing::Values(2, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("Baud19200") : std::string("Baud115200");
                         });

}  // namespace
