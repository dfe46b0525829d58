// SPDX-License-Identifier: GPL-3.0-or-later
// Every board command of tarvic-cli against every fault the simulated board
// can inject. Each row must end soundly: a message, a non-zero exit, no run
// past the wall-time guard, no half-written file, and a board that answers
// `registers` from a fresh run of the program on the same line afterwards.
//
// The rows are the product of two tables: the commands (what they send and
// which files they write) and the faults (which counts of the board's events
// they hit, given where the command's own exchanges start). One gtest row per
// pair, so ctest runs them side by side.
//
// The card commands run against a card laid out by the harness (a store at
// 0 MB with two items, their backups, and a raw area); their faults hit a
// chosen sector exchange of the command's body rather than the search for the
// store that every card command begins with.

#include "CliFixture.h"

#include "app/CompanionDlg.h"
#include "card/formats/CardLayout.h"
#include "screen/commands/ScreenHandlers.h"

#include <algorithm>
#include <functional>

using ::testing::HasSubstr;

namespace {

// Far above the ten seconds a dead board may take to be reported, plus the
// shut-down; a row that reaches it has hung. A card run gives a sector that
// answers '#' up only after thirty tries of about a second each.
constexpr int kGuardMs = 40000;
constexpr int kCardGuardMs = 75000;

// What the log-in of a fresh run costs on the board's counters: 'U' is a
// command; the '*' to 'U' and the '*' to the sequence are replies; no block.
// Most commands then read the registers ('S': one command, one reply), and a
// failure there is only reported: the command goes on.
constexpr long kLoginCommands = 1;
constexpr long kLoginReplies = 2;

// What a command does on the line, for the faults that need it.
enum Does : unsigned {
    kMonitor = 1u << 0,       // logs in and talks to the monitor
    kBlockIn = 1u << 1,       // a block with a sum from the board ('T', 'Q')
    kBlockOut = 1u << 2,      // a block with a sum to the board ('R', 'E', 'F', 'W')
    kBank = 1u << 3,          // bank requests ('I')
    kLoaderWrite = 1u << 4,   // loader blocks, erases and programs
    kLoaderRead = 1u << 5,    // loader reads
    kIsLogin = 1u << 6,       // its own exchange is the log-in: the faults start there
    kPlainLogin = 1u << 7,    // its log-in reads no registers
    kLoaderFlash = 1u << 8,   // loader erases and programs
    kCardRead = 1u << 9,      // card sector reads: its `read` names the one the faults hit
    kCardWrite = 1u << 10,    // card sector writes: its `write` names the one the faults hit
    kCardLie = 1u << 11,      // only the lying write: a chain whose later command can catch it
    kBoot = 1u << 12,         // the loader's boot command after its block
};
constexpr unsigned kCard = kCardRead | kCardWrite;

// One card sector exchange of a command: the how-manieth of its 'Z' and 'X'
// exchanges together (they are the command's only blocks), the how-manieth
// read or write among its kind, the absolute sector it names, and how many
// tries the program gives it (3 attempts of one sector operation; ten such
// calls for a data sector of a slot run or a picture; eleven for a run's FAT
// sector). The counts are those of a run without failures, from its start.
struct CCardExchange {
    long exchange = 0;
    long nth = 0;
    long sector = 0;
    long tries = 0;
};

// What the output file is when the run ends.
constexpr size_t kReport = SIZE_MAX;         // a report: whole, or saying where it stopped

struct CCommand {
    const char* name;
    std::vector<std::string> args;           // after --hardware 1 (files in the start directory)
    unsigned does;
    const char* output;                      // the file it writes, or ""
    size_t outputSize;                       // that file's size when complete, or kReport
    CCardExchange read = {};                 // with kCardRead
    CCardExchange write = {};                // with kCardWrite or kCardLie
    long band = 0;                           // the sector a bad band covers
    // What the command says when a fault in its `read` or `write` fails it.
    const char* readFails = "";
    const char* writeFails = "";
    // What shows when a write the card acknowledged but never stored is
    // caught; nullptr where nothing in the command reads the sector back,
    // so that the lie goes unnoticed and the run ends done.
    const char* lieCaught = nullptr;
    // What the command says in place of readFails / writeFails when the line
    // hung up in that exchange, where it differs: a slot run stops there and
    // names the sector, instead of going on past a failed item.
    const char* lineGoneReadFails = nullptr;
    const char* lineGoneWriteFails = nullptr;
};

const std::vector<CCommand>& Commands()
{
    static const std::vector<CCommand> commands = {
        {"login", {"login"}, kMonitor | kIsLogin, "", 0},
        {"registers", {"registers"}, kMonitor | kIsLogin, "", 0},
        {"update", {"update", "7FFD", "0x10"}, kMonitor | kPlainLogin, "", 0},
        {"rx", {"rx", "16384", "6912", "+", "save-block", "rx.bin", "0", "6912"}, kMonitor | kBlockIn, "rx.bin", 6912},
        {"tx", {"load-block", "data.bin", "0", "6912", "+", "tx", "16384", "6912"}, kMonitor | kBlockOut, "", 0},
        // 'J' has no answer: only its log-in can show a fault.
        {"jump", {"jump", "32768"}, kMonitor | kIsLogin, "", 0},
        {"snap16", {"snap16", "s16.snap"}, kMonitor | kBlockIn, "s16.snap", 1 + 16384 + 18},
        {"snap48", {"snap48", "s48.snap"}, kMonitor | kBlockIn, "s48.snap", 1 + 49152 + 18},
        {"snap128", {"snap128", "s128.snap"}, kMonitor | kBlockIn, "s128.snap", 1 + 131072 + 18},
        {"upload_snap", {"upload-snap", "up.snap"}, kMonitor | kBlockOut, "", 0},
        {"upload_rom16", {"upload-rom16", "a.rom"}, kMonitor | kBlockOut, "", 0},
        {"upload_rom32", {"upload-rom32", "a.rom", "a.rom"}, kMonitor | kBlockOut, "", 0},
        {"upload_rom64", {"upload-rom64", "rom64.rom"}, kMonitor | kBlockOut, "", 0},
        {"flash_rom", {"flash-rom", "a.rom", "4"}, kMonitor | kBlockOut, "", 0},
        {"flash_bootrom", {"--yes", "flash-bootrom", "a.rom"}, kMonitor | kBlockOut, "", 0},
        {"get_rom_bank", {"get-rom-bank", "3"}, kMonitor | kBank, "", 0},
        {"dump_ram_chip", {"dump-ram-chip"}, kMonitor | kBank, "", 0},
        {"dump_rom_chip", {"dump-rom-chip"}, kMonitor | kBank, "", 0},
        {"fpga_bootload", {"fpga-bootload", "boot.bin"}, kLoaderWrite | kBoot, "", 0},
        {"fpga_reload", {"fpga-bootload", "boot.bin", "+", "fpga-reload"}, kLoaderWrite | kBoot, "", 0},
        {"bit_program", {"--yes", "bit-program", "core.bit", "--verify"}, kLoaderWrite | kLoaderFlash | kLoaderRead,
         "", 0},
        {"bit_compare", {"bit-compare", "core.bit"}, kLoaderRead, "", 0},
        // Programmed without a read-back: the compare that follows is the check.
        {"bit_program_compare", {"--yes", "bit-program", "core.bit", "+", "bit-compare", "core.bit"},
         kLoaderWrite | kLoaderFlash | kLoaderRead, "", 0},
        {"spi_bootrom", {"--yes", "spi-bootrom", "a.rom", "--verify"}, kLoaderWrite | kLoaderFlash | kLoaderRead, "", 0},
        {"rtc_set", {"--yes", "rtc-set"}, kMonitor, "", 0},

        // The card (see MakeCard). Every card command first finds the store:
        // reads 1 (and for the slot runs 2 and 3: the signature and the
        // header sector) are that search; the faults go to the body.
        {"fat", {"fat", "0"}, kCardRead, "MMCSector.bin", 512, {2, 2, 0, 3}, {}, 0, "Error reading data."},
        // Nothing reads the entry back: a lying write goes unseen.
        {"fat_set", {"fat-set", "6", "--name", "Pal", "--type", "1"}, kCardRead | kCardWrite, "MMCSector.bin", 512,
         {2, 2, 0, 3}, {3, 1, 0, 3}, 0, "Error reading data.", "Error writing data."},
        // Reads 4 (slot 3's FAT sector) and 5..36 (its data, 1792..1823); then
        // the header, a new next slot: reads 37 and 38, write 1 (exchange 39).
        {"backup", {"backup", "3", "3", "--next", "9"}, kCardRead | kCardWrite, "mmc-backup/[0003] Jet (16K).mmc",
         64 + 32 * 512, {7, 7, 1794, 30}, {39, 1, 0, 3}, 1794, "1 Items failed: see the log.",
         "could not be stored on the card", nullptr,
         "Card sector 1794 (slot 3) could not be read.\nThe line on COM1 hung up"},
        // Read 4: slot 5's FAT sector; write 1 its entry, writes 2..33 the
        // data (2304..2335). A restore alone reads nothing back: the chain
        // with a verify below catches the lying write.
        {"restore", {"restore", "5", "5"}, kCardRead | kCardWrite, "", 0, {4, 4, 0, 33}, {8, 4, 2306, 30}, 2306,
         "Error reading FAT data", "1 Items failed: see the log.", nullptr, nullptr,
         "Card sector 2306 (slot 5) could not be written.\nThe line on COM1 hung up"},
        // Reads 5..36: slot 4's data (2048..2079); a verify writes nothing.
        {"verify", {"verify", "4", "4"}, kCardRead, "", 0, {7, 7, 2050, 30}, {}, 2050,
         "1 Items could not be read from the card", "could not be stored on the card", nullptr,
         "Card sector 2050 (slot 4) could not be read.\nThe line on COM1 hung up"},
        {"restore_verify", {"restore", "5", "5", "+", "verify", "5", "5"}, kCardLie, "", 0, {}, {8, 4, 2306, 1}, 0,
         "", "", "0 Items OK, 0 Bad FAT, 1 Bad Data."},
        // With --verify each written sector is read back: the restore alone
        // catches the lying write (its fourth: the third data sector).
        {"restore_read_back", {"restore", "5", "5", "--verify"}, kCardLie, "", 0, {}, {0, 4, 2306, 1}, 0, "", "",
         "1 Items failed: see the log."},
        // The raw area: sectors 8192..8199 (4 MB, 4 KB), absolute.
        {"raw_read", {"raw-read", "out.bin", "4M", "4K"}, kCardRead, "out.bin", 4096, {3, 3, 8194, 3}, {}, 8194,
         "out.bin was not written."},
        // Alone it reads nothing back; followed by a compare, the lie shows.
        {"raw_write", {"raw-write", "new.bin", "4M", "4K"}, kCardWrite, "", 0, {}, {3, 3, 8194, 3}, 8194, "",
         "Error Writing to SD/MMC."},
        {"raw_write_read_back", {"raw-write", "new.bin", "4M", "4K", "--verify"}, kCardLie, "", 0, {},
         {0, 3, 8194, 1}, 0, "", "", "read back different from what was written"},
        {"raw_compare", {"raw-compare", "old.bin", "4M", "4K"}, kCardRead, "CardCompare.txt", kReport,
         {3, 3, 8194, 3}, {}, 8194, "Error reading SD/MMC. File Closed."},
        {"raw_write_compare", {"raw-write", "new.bin", "4M", "4K", "+", "raw-compare", "new.bin", "4M", "4K"},
         kCardLie, "", 0, {}, {3, 3, 8194, 1}, 0, "", "", "Total Mismatches = 512"},
        // Read 3: slot 40's FAT sector (5); write 1 its entry, writes 2..86 the
        // picture (11264..11348).
        {"image_seq", {"load-image", "pics/a.bmp", "+", "image-seq", "40"}, kCardRead | kCardWrite, "", 0,
         {3, 3, 5, 3}, {7, 4, 11266, 30}, 11266, "The FAT entry of slot 40 could not be written",
         "could not be written after"},
    };
    return commands;
}

// "kind:N" for N = first .. first + count - 1: a fault that every try of the
// exchange meets.
std::vector<std::string> Faults(const std::string& kind, long first, long count)
{
    std::vector<std::string> specs;
    for (long n = first; n < first + count; ++n)
        specs.insert(specs.end(), {"--fault", kind + ":" + std::to_string(n)});
    return specs;
}

// The first count of the command's own exchanges.
long AfterLogin(const CCommand& c, long loginCount)
{
    if (c.does & kIsLogin)
        return 1;
    return loginCount + ((c.does & kPlainLogin) ? 1 : 2);
}

// The card exchange that a line fault hits: the command's read where it
// has one, else its write.
const CCardExchange& CardTarget(const CCommand& c)
{
    return (c.does & kCardRead) ? c.read : c.write;
}

// Each card exchange before it is one command letter and two replies
// ('*' to the letter, then the sector or the write's '*').
long CardCommandCount(const CCommand& c)
{
    return AfterLogin(c, kLoginCommands) + CardTarget(c).exchange - 1;
}
long CardLastReplyCount(const CCommand& c)
{
    return AfterLogin(c, kLoginReplies) + 2 * (CardTarget(c).exchange - 1) + 1;
}


enum class Ending {
    Fails,        // the command must fail
    MayRecover,   // one fault the program's next try gets past: the command may end done, its output whole
    Lie,          // a write the card dropped: caught where the command has `lieCaught`, unseen elsewhere
};

// Which of a card command's exchanges the fault hits.
enum class Hits { Target, Read, Write, Band };

struct CFaultKind {
    const char* name;
    unsigned needs;                          // the command must do one of these
    Ending ending;
    const char* says;                        // a part of the message that must show, or ""
    std::function<std::vector<std::string>(const CCommand&)> specs;
    Hits hits = Hits::Target;
    bool takesTheLine = false;               // the line hangs up: nothing comes back over it
};

// What a card command that a fault failed must say.
const char* FailureText(const CCommand& c, const CFaultKind& f)
{
    bool read = (c.does & kCardRead) != 0;   // the target: its read where it has one
    if (f.hits == Hits::Read || f.hits == Hits::Write)
        read = f.hits == Hits::Read;
    if (f.hits == Hits::Band)
        read = c.band == 0 || c.band == c.read.sector;
    const char* lineGone = read ? c.lineGoneReadFails : c.lineGoneWriteFails;
    if (f.takesTheLine && lineGone)
        return lineGone;
    return read ? c.readFails : c.writeFails;
}

const std::vector<CFaultKind>& FaultKinds()
{
    static const std::vector<CFaultKind> kinds = {
        // The monitor's faults start with the command's first exchange after
        // the log-in; on a card command, with its chosen sector exchange.
        {"drop_byte", kMonitor | kCard, Ending::MayRecover, "",
         [](const CCommand& c) {
             // Of a card exchange, the sector (or the write's '*'): the middle byte.
             return Faults("drop-byte", (c.does & kCard) ? CardLastReplyCount(c) : AfterLogin(c, kLoginReplies), 1);
         }},
        {"silent", kMonitor | kCard, Ending::MayRecover, "",
         [](const CCommand& c) {
             return Faults("silent", (c.does & kCard) ? CardCommandCount(c) : AfterLogin(c, kLoginCommands), 1);
         }},
        {"lone_aa", kMonitor | kCard, Ending::MayRecover, "",
         [](const CCommand& c) {
             std::vector<std::string> s =
                 Faults("silent", (c.does & kCard) ? CardCommandCount(c) : AfterLogin(c, kLoginCommands), 1);
             s.insert(s.end(), {"--fault", "aa-after:0.3"});
             return s;
         }},
        // On the card: the sector the PC writes, refused with '#' on every try.
        {"bad_sum", kBlockIn | kBlockOut | kCardWrite, Ending::Fails, "",
         [](const CCommand& c) {
             return (c.does & kCardWrite) ? Faults("bad-sum", c.write.exchange, c.write.tries)
                                          : Faults("bad-sum", 1, 3);
         },
         Hits::Write},
        // On the card: in the middle of the sector the board sends.
        {"hangup", kBlockIn | kBlockOut | kCardRead, Ending::Fails, "",
         [](const CCommand& c) { return Faults("hangup", (c.does & kCardRead) ? c.read.exchange : 1, 1); },
         Hits::Read, true},
        {"bank_hash", kBank, Ending::Fails, "", [](const CCommand&) { return Faults("bad-ack", 1, 3); }},
        {"loader_hash", kLoaderWrite, Ending::Fails, "", [](const CCommand&) { return Faults("bad-ack", 1, 3); }},
        {"flash_silent", kLoaderFlash, Ending::Fails, "",
         [](const CCommand&) { return Faults("flash-silent", 1, 1); }},
        // A program the flash answers as done but never stores: the read-back catches it.
        {"lying_write", kLoaderFlash, Ending::Fails, "at offset",
         [](const CCommand&) { return Faults("lost-program", 1, 1); }},
        {"short_read", kLoaderRead, Ending::Fails, "", [](const CCommand&) { return Faults("short-read", 1, 3); }},
        {"loader_silent", kLoaderWrite | kLoaderRead, Ending::Fails, "",
         [](const CCommand&) { return Faults("silent", 1, 1); }},
        // The 'U' of the boot command after the block: the block never starts.
        {"boot_silent", kBoot, Ending::Fails, "the block was not started",
         [](const CCommand&) { return Faults("silent", 2, 1); }},

        // The card's own faults.
        {"hangup_out", kCardWrite, Ending::Fails, "",
         [](const CCommand& c) { return Faults("hangup", c.write.exchange, 1); }, Hits::Write, true},
        {"card_hash", kCardRead, Ending::Fails, "",
         [](const CCommand& c) { return Faults("card-fail", c.read.nth, c.read.tries); }, Hits::Read},
        {"card_bad_sum", kCardRead, Ending::Fails, "",
         [](const CCommand& c) { return Faults("card-bad-sum", c.read.nth, c.read.tries); }, Hits::Read},
        {"card_band", kCard, Ending::Fails, "",
         [](const CCommand& c) {
             const std::string band = std::to_string(c.band ? c.band : CardTarget(c).sector);
             return std::vector<std::string>{"--fault", "card-band:" + band + "-" + band};
         },
         Hits::Band},
        {"card_lie", kCardWrite | kCardLie, Ending::Lie, "",
         [](const CCommand& c) { return Faults("card-lie", c.write.nth, 1); }},
    };
    return kinds;
}

struct CRow {
    const CCommand* command;
    const CFaultKind* fault;
};

std::vector<CRow> Rows()
{
    std::vector<CRow> rows;
    for (const CCommand& c : Commands())
        for (const CFaultKind& f : FaultKinds())
            if (c.does & f.needs)
                rows.push_back({&c, &f});
    return rows;
}

void PrintTo(const CRow& row, std::ostream* os)
{
    *os << row.command->name << " / " << row.fault->name;
}

std::string RowName(const ::testing::TestParamInfo<CRow>& info)
{
    return std::string(info.param.command->name) + "_" + info.param.fault->name;
}

// Files a writer leaves beside its target while it writes ("mmc-backup" included).
std::vector<std::string> LeftOvers(const std::string& dir)
{
    std::vector<std::string> found;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.find(".part") != std::string::npos || name.find(".new") != std::string::npos)
            found.push_back(name);
    }
    return found;
}

// ---- the card the card commands find ----

constexpr const char* kCardFile = "card.img";

void PutSectors(std::fstream& card, long sector, const Bytes& bytes)
{
    card.seekp(std::streamoff(sector) * Card::kSectorSize);
    card.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A 16K snapshot's entry of slot `slot`.
Bytes Entry16K(const std::string& name)
{
    Bytes entry(Card::kEntrySize, 0);
    FatEntry e(entry.data());
    e.SetType(1);
    e.SetNameAsTyped(name);
    return entry;
}

std::string MmcPath(int slot, Bytes entry)
{
    return "mmc-backup/" + MmcFileName(slot, entry.data());
}

// A store at 0 MB: slots 3 ("Jet") and 4 ("Ink") hold 16K items, slot 5 is
// free with a backup of "Ace" waiting to be restored, slot 4 has its backup;
// sectors 8192..8199 hold old.bin; new.bin differs from it in every byte. The
// simulator grows the file to its card size, sparse.
void MakeCard(const CStartDir& dir)
{
    std::fstream card(dir.File(kCardFile), std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
    Bytes fat(Card::kSectorSize, 0);
    const Bytes jet = Entry16K("Jet"), ink = Entry16K("Ink"), ace = Entry16K("Ace");
    std::copy(jet.begin(), jet.end(), fat.begin() + Card::EntryOffsetOf(3));
    std::copy(ink.begin(), ink.end(), fat.begin() + Card::EntryOffsetOf(4));
    PutSectors(card, 0, fat);
    PutSectors(card, Card::kSignatureSector, B({Card::kSignature[0], Card::kSignature[1]}));
    PutSectors(card, Card::FirstDataSectorOf(3), Pattern(16384, 3));
    PutSectors(card, Card::FirstDataSectorOf(4), Pattern(16384, 4));
    PutSectors(card, 8192, Pattern(4096, 7));
    PutSectors(card, Card::FirstDataSectorOf(41), Bytes(Card::kSectorSize, 0));   // the card's size so far

    fs::create_directory(dir.File("mmc-backup"));
    WriteBytes(dir.File(MmcPath(4, ink)), ink + Pattern(16384, 4));
    WriteBytes(dir.File(MmcPath(5, ace)), ace + Pattern(16384, 5));
    WriteBytes(dir.File("old.bin"), Pattern(4096, 7));
    Bytes changed = Pattern(4096, 7);
    for (uint8_t& b : changed)
        b ^= 0xFF;
    WriteBytes(dir.File("new.bin"), changed);

    fs::create_directory(dir.File("pics"));
    BitmapInfoHeader info;
    const std::vector<uint8_t> white(kViewImageSize, 0xFF);
    WriteBmpFile(dir.File("pics/a.bmp"), info, white.data());
}

// An output that a failed run left: a report must say where it stopped (or
// total what it found); any other file must be whole.
void ExpectWhole(const CStartDir& dir, const CCommand& command, const CProcessResult& r)
{
    const std::string path = dir.File(command.output);
    if (!fs::exists(path))
        return;
    if (command.outputSize != kReport) {
        EXPECT_EQ(fs::file_size(path), command.outputSize) << "half-written " << command.output << "\n" << Shown(r);
        return;
    }
    const std::string report = ReadText(path);
    if (r.exitCode != 0) {
        EXPECT_TRUE(report.find("Total Mismatches") != std::string::npos ||
                    report.find("stopped") != std::string::npos)
            << command.output << " looks complete after a failed run:\n" << report << Shown(r);
    }
}

// The board's own notes from its trace (log-in, faults, port closed), without
// the bytes, which would drown them.
std::string Notes(const std::string& trace)
{
    std::string notes;
    std::istringstream in(ReadText(trace));
    for (std::string line; std::getline(in, line);)
        if (line.find(" note ") != std::string::npos)
            notes += line + "\n";
    return notes;
}

CProcessResult RunGuarded(const CStartDir& dir, std::vector<std::string> args, int guardMs = kGuardMs)
{
    args.insert(args.begin(), {TARVIC_CLI_PATH, "--hardware", "1"});
    return RunProcess(args, dir.Path(), guardMs);
}

class CliFaultMatrix : public ::testing::TestWithParam<CRow> {};

TEST_P(CliFaultMatrix, EndsSoundly)
{
    const CCommand& command = *GetParam().command;
    const CFaultKind& fault = *GetParam().fault;
    CStartDir dir;
    WriteBytes(dir.File("data.bin"), Pattern(6912, 1));
    WriteBytes(dir.File("a.rom"), Pattern(16384, 2));
    WriteBytes(dir.File("rom64.rom"), Pattern(65536, 3));
    WriteBytes(dir.File("boot.bin"), Pattern(16384, 4));
    WriteBytes(dir.File("up.snap"), B({18}) + Pattern(49152, 5) +
                                        B({0x4A, 0x7F, 1, 2, 3, 4, 5, 6, 7, 8, 0x3F, 0x10, 0x05, 0, 0, 0, 0x1F, 2}));
    fs::copy_file(std::string(TARVIC_TESTDATA) + "/xc3s50an.bit", dir.File("core.bit"));

    const bool onCard = command.does & (kCard | kCardLie);
    std::vector<std::string> simArgs = {"--hardware", "1"};
    if (onCard) {                            // the card is laid out before the board starts
        MakeCard(dir);
        simArgs.insert(simArgs.end(), {"--card", dir.File(kCardFile)});
    }
    const std::vector<std::string> specs = fault.specs(command);
    simArgs.insert(simArgs.end(), specs.begin(), specs.end());
    CSimBoard board(dir, simArgs);
    ASSERT_TRUE(board.Ready());

    const CProcessResult r = RunGuarded(dir, command.args, onCard ? kCardGuardMs : kGuardMs);

    // What the run said, in the XML record of the row (--gtest_output=xml), for a review of the messages.
    RecordProperty("said", Shown(r));
    EXPECT_FALSE(r.timedOut) << Shown(r);
    EXPECT_THAT(Notes(dir.File("sim.trace")), HasSubstr("fault:")) << "the fault never hit the command";
    if (fault.ending == Ending::Lie && !command.lieCaught) {
        // Nothing in the command reads the sector back: the board's '*' is all it has.
        EXPECT_EQ(r.exitCode, 0) << Shown(r);
    } else if (fault.ending == Ending::Fails || fault.ending == Ending::Lie || r.exitCode != 0) {
        EXPECT_NE(r.exitCode, 0) << Shown(r);
        EXPECT_FALSE(r.out.empty()) << "no message\n" << Shown(r);
    }
    EXPECT_THAT(r.out, HasSubstr(fault.says)) << Shown(r);
    if (onCard && fault.ending != Ending::Lie && r.exitCode != 0) {
        EXPECT_THAT(r.out, HasSubstr(FailureText(command, fault))) << Shown(r);
    }
    if (fault.ending == Ending::Lie && command.lieCaught) {
        EXPECT_THAT(r.out + ReadText(dir.File("CardCompare.txt")), HasSubstr(command.lieCaught)) << Shown(r);
    }
    EXPECT_TRUE(LeftOvers(dir.Path()).empty()) << LeftOvers(dir.Path()).front();
    if (*command.output && r.exitCode == 0) {
        EXPECT_TRUE(fs::exists(dir.File(command.output))) << "done, yet no " << command.output;
    }
    if (*command.output)
        ExpectWhole(dir, command, r);

    const CProcessResult next = RunGuarded(dir, {"registers"});
    EXPECT_EQ(next.exitCode, 0) << "the board is out of step afterwards\n"
                                << Shown(next) << "--- what the board did\n" << Notes(dir.File("sim.trace"));
}

INSTANTIATE_TEST_SUITE_P(EveryCommandEveryFault, CliFaultMatrix, ::testing::ValuesIn(Rows()), RowName);

}  // namespace
