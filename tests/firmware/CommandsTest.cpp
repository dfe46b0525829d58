// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware commands against a scripted board: sizes and messages, the
// bytes on the line, what is left in the buffer, and how each command ends.

#include "link/LongCommand.h"
#include "firmware/FirmwareState.h"
#include "firmware/commands/FirmwareHandlers.h"
#include "firmware/commands/FirmwareSteps.h"
#include "link/MonitorProtocol.h"
#include "support/Bench.h"
#include "tests/firmware/FirmwareBench.h"
#include "snapshot/dialogs/AddrLenDlg.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The byte in front of a loader command's letter; ExpectLoader puts it there once the loader has
// answered the 'U'.
constexpr uint8_t kIntroducer = 0xA5;
// Size of one flash or RAM bank, and also of the block the loader takes, so longer images are cut
// into pieces of this size and shorter loader blocks are filled up to it.
constexpr int kBank = 16384;

// The bench of these tests: a session with a scripted board, scripted answers to its dialogs, and
// two clocks the test controls. A test queues files, answers and board exchanges first, then calls
// Start, runs one handler on Dlg() and compares messages, buffer and Unmet(). The wall clock
// stands at 23:59:58 on 31 December 2023, a time SetRtc's expected record repeats field by field.
struct FwBench {
    explicit FwBench(uint8_t type) : bench(type), wall(LocalTime(2023, 12, 31, 23, 59, 58, 0))
    {
        // Done in the body because clock and wall are declared after bench and exist only once the
        // member initialisation is over.
        bench.session.SetClocks(clock, wall);
    }
    // Logging in this way leaves nothing in the board's Received(), so a test that starts logged
    // in can still demand that the command itself sent no byte. The loader tests pass false, since
    // the loader answers only a logged-out monitor.
    void Start(bool loggedIn = true)
    {
        bench.Start();
        if (loggedIn)
            bench.LogInQuietly();
    }
    // A file of these bytes in the start directory, queued for the next open dialog.
    std::string File(const std::string& name, const Bytes& bytes)
    {
        const std::string path = bench.dir.File(name);
        WriteFileBytes(path, bytes);
        return path;
    }
    // Paths are used in the order they were queued, one for each open dialog. An empty path plays
    // a cancelled dialog.
    void Open(const std::string& path) { bench.ui.openFiles.push_back(path); }
    CScriptedBoard& Board() { return bench.board; }
    CCompanionDlg& Dlg() { return bench.session; }
    std::vector<std::string> Messages() const { return bench.ui.Messages(); }

    CBench bench;
    CFastClock clock;
    CTestWallClock wall;
};

// One accepted 'R'/'E'/'F' block as SendBlock sends it.
void ExpectBlock(CScriptedBoard& board, char letter, int bank, int address, const Bytes& data)
{
    // Three exchanges: the letter, answered 'p'; bank, address and length, answered '*'; then the
    // data with its 16-bit sum, answered '*'. The length field has 16 bits, so 65,536 bytes are
    // announced as 0x10000 & 0xFFFF = 0.
    board.Expect(B({letter}), B("p"))
        .Expect(B({bank}) + Le16(address) + Le16(data.size() & 0xFFFF), B("*"))
        .Expect(data + Le16(BlockSum(data.data(), data.size())), B("*"));
}

// A loader command opens with 'U', which the board answers '*', and goes on with the introducer
// and the letter. The answer is scripted together with the arguments: with empty args it is not
// used, which suits 'b', where the boot command gets no reply of its own.
void ExpectLoader(CScriptedBoard& board, char letter, const Bytes& args = {}, const Bytes& answer = {})
{
    board.Expect(B("U"), B("*")).ExpectSecret(B({kIntroducer}) + B({letter}));
    if (!args.empty())
        board.Expect(args, answer);
}

// The 'g' command carries the block and its sum in one go, unlike ExpectBlock's three steps, and
// gets a single '*' for both.
void ExpectLoaderBlock(CScriptedBoard& board, const Bytes& block)
{
    ExpectLoader(board, 'g', block + Le16(BlockSum(block.data(), block.size())), B("*"));
}

// Plays OK in the bank dialog. The check runs while the command has the dialog open, so it can
// compare what is shown or change m_bank as a user would. It is optional, and is tested before the
// call because calling an empty std::function throws.
std::function<bool(CModalDlg&)> BankOk(std::function<void(CRomBankDlg&)> check = {})
{
    return AnswerAs<CRomBankDlg>([check](CRomBankDlg& bank) {
        if (check)
            check(bank);
        return true;
    });
}

// Plays OK in the address and length dialog, leaving its fields as the command filled them. The
// answer is true only if the dialog is a CAddrLenDlg.
std::function<bool(CModalDlg&)> RangeOk()
{
    return [](CModalDlg& d) { return As<CAddrLenDlg>(d) != nullptr; };
}

}  // namespace

TEST(RomUpload, SizesAndMessages)
{
    using Handler = Outcome (*)(CSession&);
    // The outcome is compared along with the boxes because the boxes alone do not tell a cancel
    // from a wrong size: a 16K upload shows the same text for both and ends as Cancelled in one
    // case and Refused in the other.
    struct Case {
        const char* name;
        Handler run;
        std::vector<int> sizes;              // one file per dialog; -1: cancel
        std::vector<std::string> boxes;
        Outcome outcome;
        // Only the sign steers the test: from 0 up, a block is expected and the state after the
        // upload is checked. The length on the line is worked out from the image in ExpectBlock.
        int sentLength;                      // 'E' length field; -1: nothing sent
    } cases[] = {
        {"16K: exactly 16,384", UploadRom16K, {16384}, {}, Outcome::Done, 16384},
        {"16K: 16,385", UploadRom16K, {16385}, {"File size should be 16.384 Bytes"}, Outcome::Refused, -1},
        {"16K: cancelled", UploadRom16K, {-1}, {"File size should be 16.384 Bytes"}, Outcome::Cancelled, -1},
        {"32K: 16,384 then 16,385", UploadRom32K, {16384, 16385},
         {"Please Select the 16K File to be Appended (ROM1)", "Total File size should be 32.768 Bytes"}, Outcome::Refused, -1},
        {"32K: 16,384 then cancel", UploadRom32K, {16384, -1},
         {"Please Select the 16K File to be Appended (ROM1)", "Total File size should be 32.768 Bytes"}, Outcome::Cancelled, -1},
        {"32K: two halves", UploadRom32K, {16384, 16384}, {"Please Select the 16K File to be Appended (ROM1)"}, Outcome::Done, 32768},
        {"32K: one image", UploadRom32K, {32768}, {}, Outcome::Done, 32768},
        {"32K: 20,000", UploadRom32K, {20000}, {"File size should be 16.384 or 32.768 Bytes"}, Outcome::Refused, -1},
        {"32K: cancelled", UploadRom32K, {-1}, {"File size should be 16.384 or 32.768 Bytes"}, Outcome::Cancelled, -1},
        {"64K: 65,536 goes out as length 0", UploadRom64K, {65536}, {}, Outcome::Done, 0},
        {"64K: 65,537", UploadRom64K, {65537}, {"File size should not exceed 65536 Bytes"}, Outcome::Refused, -1},
        {"64K: cancelled", UploadRom64K, {-1}, {}, Outcome::Cancelled, -1},
        {"64K: empty file", UploadRom64K, {0}, {}, Outcome::Refused, -1},
        {"boot ROM: 16,385", FlashBootrom, {16385}, {"File size should not exceed 16.384 Bytes"}, Outcome::Refused, -1},
        {"boot ROM: cancelled", FlashBootrom, {-1}, {}, Outcome::Cancelled, -1},
        {"flash: 65,537", FlashRom, {65537}, {"File too Big."}, Outcome::Refused, -1},
        {"flash: cancelled", FlashRom, {-1}, {}, Outcome::Cancelled, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FwBench fw(1);
        Bytes image;
        // The image grows in the order the files are chosen, so the 32K upload must send ROM0
        // followed by ROM1. Each part gets a different pattern, and halves sent in the wrong order
        // would not match.
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            if (c.sizes[i] < 0) {
                fw.Open("");
                continue;
            }
            const Bytes part = Pattern(c.sizes[i], 5 + i);
            image = image + part;
            fw.Open(fw.File("rom" + std::to_string(i) + ".rom", part));
        }
        if (c.sentLength >= 0)
            ExpectBlock(fw.Board(), 'E', 0, 0, image);
        fw.Start();
        EXPECT_EQ(c.run(fw.Dlg()), c.outcome);
        EXPECT_EQ(fw.Messages(), c.boxes);
        EXPECT_EQ(fw.Board().Unmet(), "");
        if (c.sentLength >= 0) {
            EXPECT_FALSE(fw.Dlg().Link().loggedIn);   // the board runs the new ROM
            // Only the last four characters are compared, so the status may say anything in front
            // of "[OK]".
            EXPECT_EQ(fw.Dlg().Controls().status.substr(fw.Dlg().Controls().status.size() - 4), "[OK]");
        }
    }
}

TEST(RomUpload, OpenRomFileReadsNoMoreThanTheRoom)
{
    FwBench fw(1);
    fw.Start();
    // Leaves 100 bytes of room, so of the 5,000 in the file exactly 100 are read. The cut is no
    // failure: the outcome is Done and the length tells the caller how much arrived.
    fw.Dlg().Transfer().bufferOffset = kTransferBufferSize - 100;
    fw.Open(fw.File("big.rom", Pattern(5000)));
    const CRomFileRead read = OpenRomFile(fw.Dlg());
    EXPECT_EQ(read.outcome, Outcome::Done);
    EXPECT_EQ(read.length, 100);
    EXPECT_EQ(fw.bench.ui.fileQueries.at(0).title, "Open Binary ROM file");
    EXPECT_EQ(fw.bench.ui.fileQueries.at(0).initialDir, "ROMS");
}

TEST(FlashRom, PiecesOnType0)
{
    {
        SCOPED_TRACE("20,000 bytes, bank 5 remembered: step 2, banks 4 and 5");
        FwBench fw(0);
        // 20,000 bytes make two pieces, 16,384 and 3,616. An image of two banks begins at an even
        // bank, so the remembered 5 becomes 4, and the range shown runs from 4 x 16384 = $10000 to
        // 6 x 16384 - 1 = $17FFF.
        const Bytes image = Pattern(20000, 2);
        fw.Open(fw.File("big.rom", image));
        fw.bench.ui.dialogs.push_back(BankOk([](CRomBankDlg& d) {
            EXPECT_EQ(d.m_bank, 4);
            EXPECT_EQ(d.m_step, 2);
            EXPECT_EQ(d.m_rangeText, "$10000 - $17FFF");
        }));
        // The first of the two pieces carries 1 in the address field and the last one 0. An image
        // of a single piece has 0 at once, as the next case shows.
        ExpectBlock(fw.Board(), 'F', 4, 1, Bytes(image.begin(), image.begin() + kBank));
        ExpectBlock(fw.Board(), 'F', 5, 0, Bytes(image.begin() + kBank, image.end()));
        fw.Start();
        // The bank dialog's state lives with the session between uses, so a test sets it here,
        // before the command opens the dialog.
        FirmwareState(fw.Dlg()).romBankDlg.m_bank = 5;   // as the last use left it
        EXPECT_EQ(FlashRom(fw.Dlg()), Outcome::Done);
        EXPECT_EQ(fw.Messages(), std::vector<std::string>{});
        // The offset moves on by a whole bank for each piece, also for the last one with its 3,616
        // bytes: 2 x 16384 = 32768, not 20000.
        EXPECT_EQ(fw.Dlg().Transfer().bufferOffset, 2 * kBank);   // left past the last piece
        EXPECT_EQ(fw.Board().Unmet(), "");
    }
    {
        SCOPED_TRACE("exactly 16,384 bytes: one piece, address field 0");
        FwBench fw(0);
        const Bytes image = Pattern(kBank, 3);
        fw.Open(fw.File("one.rom", image));
        fw.bench.ui.dialogs.push_back(BankOk());
        ExpectBlock(fw.Board(), 'F', 9, 0, image);
        fw.Start();
        // An image that fits one bank may go to an odd one: 9 stays 9 and is not rounded down to
        // 8.
        FirmwareState(fw.Dlg()).romBankDlg.m_bank = 9;
        EXPECT_EQ(FlashRom(fw.Dlg()), Outcome::Done);
        EXPECT_EQ(fw.Board().Unmet(), "");
    }
    {
        SCOPED_TRACE("a failed piece does not stop the next; the user is told which bank");
        FwBench fw(0);
        const Bytes image = Pattern(20000, 4);
        fw.Open(fw.File("big.rom", image));
        // The bank changed in the dialog wins over the one proposed, so the pieces go to banks 2
        // and 3.
        fw.bench.ui.dialogs.push_back(BankOk([](CRomBankDlg& d) { d.m_bank = 2; }));
        // The '#' comes in answer to the header, so the 16,384 data bytes of this piece must not
        // follow.
        fw.Board().Expect(B("F"), B("p")).Expect(B({2}) + Le16(1) + Le16(kBank), B("#"));
        fw.Board().Expect(B({0}), B("?"));   // Resync after the refusal
        ExpectBlock(fw.Board(), 'F', 3, 0, Bytes(image.begin() + kBank, image.end()));
        fw.Start();
        EXPECT_EQ(FlashRom(fw.Dlg()), Outcome::Failed);
        // The first box comes from the refused piece itself, the second sums up the run and names
        // the bank to be written again. One failed piece is enough to make the outcome Failed,
        // although bank 3 was written.
        EXPECT_EQ(fw.Messages(), (std::vector<std::string>{"No Flashrom Installed.",
                                                           "1 of 2 pieces were not written: flash bank 2."}));
        EXPECT_EQ(fw.Board().Unmet(), "");
    }
}

TEST(FlashRom, BootromBankQuestionAndType2Dialog)
{
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "bank 0 on type 0, Yes" : "bank 0 on type 0, No");
        FwBench fw(0);
        const Bytes image = Pattern(1000);
        fw.Open(fw.File("a.rom", image));
        fw.bench.ui.dialogs.push_back(BankOk());
        // Bank 0 on type 0 takes a Yes before it is written. With No there is no block in the
        // script, and the command ends as Cancelled.
        fw.bench.ui.answers.push_back(yes);
        if (yes)
            ExpectBlock(fw.Board(), 'F', 0, 0, image);
        fw.Start();
        EXPECT_EQ(FlashRom(fw.Dlg()), yes ? Outcome::Done : Outcome::Cancelled);
        EXPECT_EQ(fw.Board().Unmet(), "");
    }
    {
        SCOPED_TRACE("type 2 opens at bank 64 at least, shown as 0");
        FwBench fw(2);
        const Bytes image = Pattern(1000);
        fw.Open(fw.File("a.rom", image));
        // Bank 64 begins at 64 x 16384 = $100000. The text counts from there and shows 0, while
        // m_bank and the byte sent to the board stay at 64.
        fw.bench.ui.dialogs.push_back(BankOk([](CRomBankDlg& d) {
            EXPECT_EQ(d.m_bank, 64);
            EXPECT_EQ(d.m_bankText, "0");
            EXPECT_EQ(d.m_rangeText, "$100000 - $103FFF");
        }));
        ExpectBlock(fw.Board(), 'F', 64, 0, image);
        fw.Start();
        EXPECT_EQ(FlashRom(fw.Dlg()), Outcome::Done);
        EXPECT_EQ(fw.Board().Unmet(), "");
    }
}

TEST(FlashBootrom, SignaturePerTypeWithYesAndNo)
{
    const char* note = "A copy of the result screen may be downloaded\r\nfrom ZX-Quendor's Ram Bank 7 (screen2)\r\nafter Reset.";
    // The bank a boot ROM is written to, indexed by the hardware type; the user is not asked for
    // it.
    const int banks[4] = {0, 3, 60, 60};
    // The boxes after a successful write, by type again. Types 2 and 3 finish without one.
    const std::vector<std::string> after[4] = {{"Data sent Correctly."}, {note}, {}, {}};
    for (uint8_t type = 0; type < 4; ++type)
        for (int answer : {-1, 1, 0}) {              // -1: the file shows the signature, no question
            SCOPED_TRACE("type " + std::to_string(type) + " answer " + std::to_string(answer));
            FwBench fw(type);
            Bytes image = Pattern(600, 7);
            // Clears the first byte at both places where a signature is looked for, so the pattern
            // cannot hold one by chance and the question is sure to come. The image has 600 bytes,
            // which keeps offset 524 inside it.
            image[20] = image[524] = 0;
            if (answer < 0 && type == 0) {
                // Type 0 has its signature at offsets 524 and 525. The other types need three
                // bytes from offset 20 and the one at 256, so a file made for one kind is
                // questioned on the other.
                image[524] = 0xED;
                image[525] = 0x4D;
            } else if (answer < 0) {
                image[20] = 0xC9;
                image[21] = 0xED;
                image[22] = 0x45;
                image[256] = 0x02;
            }
            fw.Open(fw.File("boot.rom", image));
            if (answer >= 0)
                fw.bench.ui.answers.push_back(answer == 1);
            if (answer != 0)
                ExpectBlock(fw.Board(), 'F', banks[type], 0, image);
            fw.Start();
            EXPECT_EQ(FlashBootrom(fw.Dlg()), answer == 0 ? Outcome::Cancelled : Outcome::Done);
            EXPECT_EQ(fw.Messages(), answer == 0 ? std::vector<std::string>{} : after[type]);
            // An answer still queued would mean that the question was never asked.
            EXPECT_TRUE(fw.bench.ui.answers.empty());
            // Writing the flash leaves the monitor running, unlike the ROM uploads above, which
            // end the log-in.
            EXPECT_TRUE(fw.Dlg().Link().loggedIn);
            EXPECT_EQ(fw.Board().Unmet(), "");
        }
}

TEST(GetRomBank, LetterAndRequestByType)
{
    struct Case {
        uint8_t type;
        int bank;
        Bytes sent;
        const char* status;
    } cases[] = {
        {1, 5, B("I") + B({0x65}), "Receiving Bank 5...  --> OK"},
        {2, 70, B("M") + B({0x46}), "Receiving Bank 46...  --> OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        FwBench fw(c.type);
        const Bytes bank = Pattern(kBank, 11);
        fw.bench.ui.dialogs.push_back(BankOk());
        fw.Board().Expect(c.sent, B("*") + bank + Le16(BlockSum(bank.data(), kBank)));
        fw.Start();
        FirmwareState(fw.Dlg()).romBankDlg.m_bank = c.bank;
        // Any value but 0 will do: the "0" found afterwards then proves that the command set the
        // field.
        fw.Dlg().Controls().bufferAddress = "777";
        EXPECT_EQ(GetRomBank(fw.Dlg()), Outcome::Done);
        EXPECT_EQ(fw.bench.Buffer(0, kBank), bank);
        EXPECT_EQ(fw.Dlg().Controls().status, c.status);
        EXPECT_EQ(fw.Dlg().Controls().bufferAddress, "0");
        EXPECT_EQ(fw.Dlg().Transfer().length, kBank);
        EXPECT_GE(fw.bench.ui.viewsShown, 1);
        EXPECT_EQ(fw.Board().Unmet(), "");
    }
}

TEST(ChipDump, FailedBanksKeepOldBytesAndAreNamed)
{
    // The ROM row expects 491520 = 30 x 16384 in the address field, the start of the last bank
    // that arrived, while the RAM row expects 0. Bank numbers in these boxes count from 0, so 31
    // is the last of the 32.
    struct Case {
        const char* name;
        bool rom;
        int failing;                         // bank that fails three times
        std::vector<std::string> boxes;
        const char* offsetField;
    } cases[] = {
        {"RAM chip, bank 10 fails", false, 10,
         {"1 of 32 banks still failed after three attempts: bank 10.\r\nThe buffer holds its old bytes there."}, "0"},
        {"ROM chip, the last bank fails", true, 31,
         {"Communication Error.",
          "1 of 32 banks still failed after three attempts: bank 31.\r\nThe buffer holds its old bytes there."},
         "491520"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FwBench fw(1);
        std::vector<Bytes> banks;
        for (int b = 0; b < 32; ++b) {
            banks.push_back(Pattern(kBank, 20 + b));
            // The request code is a base plus the bank: ROM bank 31 is 0x60 + 31 = 0x7F, RAM bank
            // 10 is 0x40 + 10 = 0x4A.
            const uint8_t code = static_cast<uint8_t>((c.rom ? 0x60 : 0x40) + b);
            const Bytes reply = B("*") + banks[b] + Le16(BlockSum(banks[b].data(), kBank));
            if (b == c.failing) {
                for (int t = 0; t < 3; ++t) {
                    // The reply lacks the last byte of its sum, so the bank counts as failed
                    // although all its data came. Each of the three attempts is followed by the 0
                    // that brings the line back into step, answered '?'.
                    fw.Board().Expect(B("I") + B({code}), Bytes(reply.begin(), reply.end() - 1));
                    fw.Board().Expect(B({0}), B("?"));
                }
            } else {
                fw.Board().Expect(B("I") + B({code}), reply);
            }
        }
        fw.Start();
        EXPECT_EQ(c.rom ? DumpRomChip(fw.Dlg()) : DumpRamChip(fw.Dlg()), Outcome::Failed);
        EXPECT_EQ(fw.Messages(), c.boxes);
        for (int b = 0; b < 32; ++b) {
            // The 16,384 bytes received in the failed attempts must not reach the buffer, where
            // they could be taken for a good bank.
            EXPECT_EQ(fw.bench.Buffer(b * kBank, kBank), b == c.failing ? Bytes(kBank, CBench::kFill) : banks[b]) << b;
        }
        EXPECT_EQ(fw.Dlg().Controls().bufferAddress, c.offsetField);
        if (!c.rom) {
            EXPECT_EQ(fw.Dlg().Transfer().length, 524288);
        }
        // 32 banks less the failing one.
        EXPECT_GE(fw.bench.ui.viewsShown, 31);   // each good bank shown as it arrives
        EXPECT_EQ(fw.Board().Unmet(), "");
    }
}

TEST(SerialBootLoad, PadsShortFilesAndBootsOnlyWhatWasLoaded)
{
    struct Case {
        const char* name;
        int size;                            // -1: the file dialog is cancelled
        std::vector<std::string> boxes;
        Outcome outcome;
    } cases[] = {
        {"10,000 bytes padded with 0xFF", 10000,
         {"10000 Bytes read at Address $0.", "File length should be 16384 bytes. Buffer padded."}, Outcome::Done},
        {"exactly 16,384 bytes", 16384, {"16384 Bytes read at Address $0."}, Outcome::Done},
        {"cancelled: nothing is booted", -1, {}, Outcome::Cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FwBench fw(1);
        fw.bench.ui.dialogs.push_back(RangeOk());
        // Filled with 0xFF first, then overlaid by the file: 10,000 bytes of it leave 6,384 of
        // padding. The loader takes whole blocks, so the sum covers the padding too.
        Bytes block(kBank, 0xFF);
        if (c.size >= 0) {
            const Bytes file = Pattern(c.size, 8);
            std::copy(file.begin(), file.end(), block.begin());
            fw.Open(fw.File("boot.bin", file));
            ExpectLoaderBlock(fw.Board(), block);
            ExpectLoader(fw.Board(), 'b');
        } else {
            fw.Open("");
        }
        // Starting logged out means that no log-out byte comes first: the first thing on the line
        // is the 'U' of the block.
        fw.Start(false);
        EXPECT_EQ(SerialBootLoad(fw.Dlg()), c.outcome);
        EXPECT_EQ(fw.Messages(), c.boxes);
        EXPECT_EQ(fw.Board().Unmet(), "");
        if (c.size < 0) {
            // A cancelled load must not fall through to the boot command, which would start
            // whatever the board held from before.
            EXPECT_EQ(fw.Board().Received(), Bytes{});
        }
    }
}

TEST(ReloadAndBoot, BeforeAnyLoadAndAfterARebuild)
{
    {
        SCOPED_TRACE("before any load");
        FwBench fw(1);
        fw.Start(false);
        // With no earlier load there is no file to go back to. The command fails before it turns
        // to the board.
        EXPECT_EQ(ReloadAndBoot(fw.Dlg()), Outcome::Failed);
        EXPECT_EQ(fw.Messages(), std::vector<std::string>{"Unable to open file."});
        EXPECT_EQ(fw.Board().Received(), Bytes{});
    }
    {
        SCOPED_TRACE("the rebuilt file is sent without dialogs");
        FwBench fw(1);
        const std::string path = fw.File("boot.bin", Pattern(kBank, 1));
        // One range dialog and one file are queued for two commands. SerialBootLoad uses both, so
        // the reload has to work from the path it remembered.
        fw.bench.ui.dialogs.push_back(RangeOk());
        fw.Open(path);
        ExpectLoaderBlock(fw.Board(), Pattern(kBank, 1));
        ExpectLoader(fw.Board(), 'b');
        const Bytes rebuilt = Pattern(kBank, 2);
        ExpectLoaderBlock(fw.Board(), rebuilt);
        ExpectLoader(fw.Board(), 'b');
        fw.Start(false);
        EXPECT_EQ(SerialBootLoad(fw.Dlg()), Outcome::Done);
        // Rewritten between the two commands: the reload must read the file again, as sending what
        // the buffer still holds would boot the old build.
        WriteFileBytes(path, rebuilt);
        EXPECT_EQ(ReloadAndBoot(fw.Dlg()), Outcome::Done);
        EXPECT_EQ(fw.Board().Unmet(), "");
    }
}

TEST(BitProgram, A65537ByteBitstreamInFivePieces)
{
    FwBench fw(1);
    // 65537 is 4 x 16384 + 1: the smallest stream that needs a fifth piece and a second flash
    // sector. The last block holds one byte of the stream and 16,383 of 0xFF.
    const Bytes stream = Pattern(65537, 6);
    fw.Open(fw.File("big.bit", BitBytes().Standard().Stream(stream)));
    for (int k = 0; k < 5; ++k) {
        Bytes block(kBank, 0xFF);
        const size_t from = size_t(k) * kBank;
        std::copy(stream.begin() + from, stream.begin() + std::min(stream.size(), from + kBank), block.begin());
        ExpectLoaderBlock(fw.Board(), block);
        // Four pieces fill one 64 KB sector, so an erase comes before pieces 0 and 4 only, for
        // sectors 0 and 1. Erasing before another piece would wipe those already programmed in the
        // same sector.
        if (k % 4 == 0)
            ExpectLoader(fw.Board(), 'e', B({k / 4}), B("*"));
        // Flash addresses go out as pages of 256 bytes, 64 to a piece, high byte first: piece 4
        // begins at page 256 and is sent as 1, 0.
        const int page = k * 64;
        ExpectLoader(fw.Board(), 'p', B({page >> 8, page & 0xFF}), B("*"));
    }
    fw.bench.ui.answers.push_back(true);
    fw.Start(false);
    EXPECT_EQ(ProgramBitFile(fw.Dlg()), Outcome::Done);
    EXPECT_EQ(fw.Messages(), (std::vector<std::string>{
                                 "This operation may take about 1 minute\r\nand the system will look hang.",
                                 "65537 Bytes Programmed."}));
    // The header is shown in the question asked before anything is erased.
    EXPECT_EQ(fw.bench.ui.questions,
              std::vector<std::string>{"design.ncd\r\n3s200an\r\n2024/01/02 - 03:04:05\r\n\r\nThe SPI flash will be "
                                       "erased from address 0 and programmed with these 65537 bytes.\r\n\r\nProceed?"});
    // The command leaves the buffer fields at the start with the length of one block, not at the
    // end of the stream.
    EXPECT_EQ(fw.Dlg().Transfer().bufferOffset, 0);
    EXPECT_EQ(fw.Dlg().Transfer().length, kBank);
    EXPECT_EQ(fw.Board().Unmet(), "");
}

TEST(BitProgram, RefusedFilesSendNothing)
{
    // The 13th byte is checked before the first box appears; the missing stream and the excessive
    // length are found after it, hence the extra box in those rows. $F0000 is 983040, so a stream
    // of 983041 bytes is too long by one.
    Bytes wrong13 = BitBytes().Standard().Stream(Pattern(100));
    wrong13[12] = 0x00;
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::string> boxes;
    } cases[] = {
        {"13th byte not 0x01", wrong13, {"Not a valid .bit file."}},
        {"no 'e' key", BitBytes().Standard(),
         {"This operation may take about 1 minute\r\nand the system will look hang.", "Not a valid .bit file."}},
        {"a bitstream that would reach the boot ROM at $F0000", BitBytes().Standard().Stream(Bytes(983041, 0x5A)),
         {"This operation may take about 1 minute\r\nand the system will look hang.",
          "The bitstream of 983041 bytes would reach the boot ROM firmware at $F0000 (room for 983040 bytes).\r\n"
          "Nothing was programmed."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FwBench fw(1);
        fw.Open(fw.File("x.bit", c.file));
        fw.Start(false);
        EXPECT_EQ(ProgramBitFile(fw.Dlg()), Outcome::Refused);
        EXPECT_EQ(fw.Messages(), c.boxes);
        EXPECT_EQ(fw.Board().Received(), Bytes{});
    }
}

TEST(BitCompare, ShortRepliesAndDifferences)
{
    // The flash holds both pieces, the second filled up with 0xFF behind its 100 bytes. The
    // spoiled copy differs in one bit of byte 50, inside the part that belongs to the stream.
    const Bytes first = Pattern(kBank, 1);
    const Bytes second = Pattern(100, 2);
    const Bytes stream = first + second;
    Bytes flashSecond(kBank, 0xFF);
    std::copy(second.begin(), second.end(), flashSecond.begin());
    Bytes spoiled = flashSecond;
    spoiled[50] ^= 0x10;
    // A difference is reported at the start of its piece: byte 50 of the second one gives offset
    // 16384. The comparison ends there, which is why the short first reply has no second one
    // scripted. A missing last byte counts only if the stream reaches it: with 100 bytes to
    // compare, it brings a warning and the run still succeeds.
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<Bytes> replies;          // to 'r' of page 0, 64, ...
        std::vector<std::string> boxes;      // after the summary
        Outcome outcome;
    } cases[] = {
        {"all alike", stream, {first, flashSecond}, {"16484 bytes successfully compared."}, Outcome::Done},
        {"second piece differs", stream, {first, spoiled}, {"Comparison failed at offset 16384"}, Outcome::Failed},
        {"a short reply compares its missing byte as different", stream,
         {Bytes(first.begin(), first.end() - 1)}, {"received 16383 bytes", "Comparison failed at offset 0"}, Outcome::Failed},
        {"a short reply past the file's bytes only warns", second, {Bytes(flashSecond.begin(), flashSecond.end() - 1)},
         {"received 16383 bytes", "100 bytes successfully compared."}, Outcome::Done},
        {"empty bitstream", {}, {}, {"0 bytes successfully compared."}, Outcome::Done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FwBench fw(1);
        fw.Open(fw.File("c.bit", BitBytes().Standard().Stream(c.stream)));
        for (size_t k = 0; k < c.replies.size(); ++k)
            ExpectLoader(fw.Board(), 'r', B({int(k * 64) >> 8, int(k * 64) & 0xFF}), c.replies[k]);
        fw.Start(false);
        EXPECT_EQ(CompareBitFile(fw.Dlg()), c.outcome);
        // The header's summary is the first box in each case, even for an empty stream.
        std::vector<std::string> boxes = {"design.ncd\r\n3s200an\r\n2024/01/02 - 03:04:05"};
        boxes.insert(boxes.end(), c.boxes.begin(), c.boxes.end());
        EXPECT_EQ(fw.Messages(), boxes);
        EXPECT_EQ(fw.Board().Unmet(), "");
    }
}

TEST(SpiBootrom, EraseFirstAndNeverForACancelledLoad)
{
    {
        SCOPED_TRACE("cancelled load: no erase of sector 15");
        FwBench fw(3);
        fw.bench.ui.dialogs.push_back(RangeOk());
        fw.Open("");
        fw.Start(false);
        EXPECT_EQ(ProgramSpiBootrom(fw.Dlg()), Outcome::Cancelled);
        EXPECT_EQ(fw.Board().Received(), Bytes{});
    }
    {
        SCOPED_TRACE("a short image: padded, erased, sent, programmed at page $0F00; type 3 pauses");
        FwBench fw(3);
        const Bytes image = Pattern(5000, 3);
        Bytes block(kBank, 0xFF);
        std::copy(image.begin(), image.end(), block.begin());
        fw.bench.ui.dialogs.push_back(RangeOk());
        fw.Open(fw.File("boot.rom", image));
        // Sector 15 begins at 15 x 65536 = $F0000, which is page $0F00 in the program step. Here
        // the erase goes ahead of the block, while the bitstream command sends its block first.
        ExpectLoader(fw.Board(), 'e', B({0x0F}), B("*"));
        ExpectLoaderBlock(fw.Board(), block);
        ExpectLoader(fw.Board(), 'p', B({0x0F, 0x00}), B("*"));
        fw.bench.ui.answers.push_back(true);
        fw.Start(false);
        EXPECT_EQ(ProgramSpiBootrom(fw.Dlg()), Outcome::Done);
        EXPECT_EQ(fw.Messages(), (std::vector<std::string>{"5000 Bytes read at Address $0.",
                                                           "File length should be 16384 bytes. Buffer padded.",
                                                           "16384 Bytes Programmed."}));
        // Exactly one pause of 3000, which the bench's clock notes down.
        EXPECT_EQ(fw.clock.pauses, std::vector<int>{3000});
        EXPECT_EQ(fw.Board().Unmet(), "");
    }
    {
        SCOPED_TRACE("erase never done");
        FwBench fw(1);
        fw.bench.ui.dialogs.push_back(RangeOk());
        fw.Open(fw.File("boot.rom", Pattern(kBank)));
        // The empty answer plays a board that never reports the erase as done. Neither the block
        // nor the program step is scripted after it, as the command has to stop there.
        ExpectLoader(fw.Board(), 'e', B({0x0F}), {});
        fw.bench.ui.answers.push_back(true);
        fw.Start(false);
        EXPECT_EQ(ProgramSpiBootrom(fw.Dlg()), Outcome::Failed);
        EXPECT_EQ(fw.Messages().back(), "Erase Command did not complete within 10 seconds");
        EXPECT_EQ(fw.Board().Unmet(), "");
    }
}

TEST(Rtc, SetSendsTheRecordOfThePcsTime)
{
    FwBench fw(1);
    fw.bench.ui.answers.push_back(true);
    // The wall clock's time as seconds, minutes, hour, then day, month and two-digit year:
    // 23:59:58 on 31/12/23. The 7 between hour and day fits the date, a Sunday.
    fw.Board().Expect(B("B"), B("*")).Expect(B({58, 59, 23, 7, 31, 12, 23}), B("*"));
    fw.Start();
    EXPECT_EQ(SetRtc(fw.Dlg()), Outcome::Done);
    EXPECT_EQ(fw.Messages(), std::vector<std::string>{"ZX-Quendor Date and Time has been Updated."});
    EXPECT_EQ(fw.Board().Unmet(), "");
}

TEST(Rtc, GetSetsThePcClockOnlyFromAGoodReply)
{
    const std::string refusedBox =
        "The PC clock was not changed: the system refused (Operation not permitted).\r\n"
        "Setting the clock needs the right to do so: run Tarvic as root, or give it the capability "
        "CAP_SYS_TIME (setcap cap_sys_time+ep on the program).";
    // A good reply is seven bytes of time and a closing '*'. 1, 2, 3 is 03:02:01 and 4, 6, 11 is 4
    // June 2011. The rows spoil one thing at a time: the end mark, the length, the month, or the
    // right to set the clock. In the failing ones the PC's year stays 2023.
    struct Case {
        const char* name;
        Bytes reply;
        std::string refusal;
        std::vector<std::string> boxes;
        Outcome outcome;
        int year;                            // the PC's year afterwards
    } cases[] = {
        {"year byte 11 is 2011", B({1, 2, 3, 5, 4, 6, 11, '*'}), "", {"Local Date and Time has been Updated."}, Outcome::Done, 2011},
        {"8 bytes ending '#'", B({1, 2, 3, 5, 4, 6, 11, '#'}), "", {"Communication Error."}, Outcome::Failed, 2023},
        {"7 bytes", B({1, 2, 3, 5, 4, 6, 11}), "", {"No Reply"}, Outcome::Failed, 2023},
        {"'?'", B("?"), "", {"Command was Not Recognized."}, Outcome::Failed, 2023},
        {"month 13 is refused before anything is set", B({1, 2, 3, 5, 4, 13, 11, '*'}), "",
         {"The board's clock sent a date and time that cannot be: the month is 13 (it must lie in 1..12).\r\n"
          "The PC clock was not changed; set the board's clock first (\"Set RTC Time/Date\")."},
         Outcome::Failed, 2023},
        {"the system refuses", B({1, 2, 3, 5, 4, 6, 11, '*'}), "Operation not permitted", {refusedBox}, Outcome::Failed, 2023},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FwBench fw(1);
        // A text here makes the clock refuse to be set and is quoted in the box; empty lets the
        // setting succeed.
        fw.wall.refusal = c.refusal;
        // The second answer is used only if the reply was good enough for both clocks to be shown.
        fw.bench.ui.answers = {true, true};  // receive; then set the PC clock
        fw.Board().Expect(B("A"), c.reply);
        fw.Start();
        EXPECT_EQ(GetRtc(fw.Dlg()), c.outcome);
        EXPECT_EQ(fw.Messages(), c.boxes);
        EXPECT_EQ(fw.wall.now.tm_year + 1900, c.year);
        if (c.outcome == Outcome::Done) {
            // Both clocks shown before the PC's is set.
            ASSERT_EQ(fw.bench.ui.questions.size(), 2u);
            const std::string clocks = "The ZX-Quendor's clock: 2011-06-04 03:02:01\r\nThe PC's clock:         ";
            // Compared up to the PC's own time, which follows and is left out of the test.
            EXPECT_EQ(fw.bench.ui.questions[1].substr(0, clocks.size()), clocks);
            EXPECT_NE(fw.bench.ui.questions[1].find("Set the PC clock to the ZX-Quendor's time?"), std::string::npos);
            EXPECT_EQ(fw.wall.now.tm_sec, 1);
            EXPECT_EQ(fw.wall.now.tm_hour, 3);
            EXPECT_EQ(fw.wall.now.tm_mday, 4);
            // struct tm counts months from 0, so June is 5, as it counts years from 1900 in the
            // check above.
            EXPECT_EQ(fw.wall.now.tm_mon, 5);
        }
        EXPECT_EQ(fw.Board().Unmet(), "");
    }
    // No to the first question: the board is not even asked for its time, and the PC clock is left
    // alone.
    FwBench no(1);
    no.bench.ui.answers.push_back(false);
    no.Start();
    EXPECT_EQ(GetRtc(no.Dlg()), Outcome::Cancelled);
    EXPECT_EQ(no.wall.setCalls, 0);
    EXPECT_EQ(no.Board().Received(), Bytes{});

    // No once both clocks are shown: the PC keeps its time.
    FwBench keep(1);
    keep.bench.ui.answers = {true, false};
    keep.Board().Expect(B("A"), B({1, 2, 3, 5, 4, 6, 11, '*'}));
    keep.Start();
    EXPECT_EQ(GetRtc(keep.Dlg()), Outcome::Cancelled);
    EXPECT_EQ(keep.wall.setCalls, 0);
    EXPECT_TRUE(keep.Messages().empty());
    EXPECT_EQ(keep.Board().Unmet(), "");
}

TEST(LongCommands, CancelBetweenPiecesAndBanks)
{
    {
        SCOPED_TRACE("bit-program: cancelled before piece 2, after piece 1's erase and program");
        FwBench fw(1);
        const Bytes stream = Pattern(65537, 6);
        fw.Open(fw.File("big.bit", BitBytes().Standard().Stream(stream)));
        ExpectLoaderBlock(fw.Board(), Bytes(stream.begin(), stream.begin() + kBank));
        ExpectLoader(fw.Board(), 'e', B({0}), B("*"));
        ExpectLoader(fw.Board(), 'p', B({0, 0}), B("*"));
        fw.bench.ui.answers.push_back(true);
        // Lets one piece through and cancels ahead of the next. Only piece 1 is scripted, with its
        // erase and program steps, so a complete piece has to be finished before the cancel is
        // obeyed.
        fw.bench.ui.cancelAfter = 1;
        fw.Start(false);
        EXPECT_EQ(ProgramBitFile(fw.Dlg()), Outcome::Cancelled);
        EXPECT_EQ(fw.Messages().back(),
                  "Programming stopped after 16384 bytes: the flash holds only part of the bitstream.");
        EXPECT_EQ(fw.bench.ui.parts, (std::vector<std::string>{"", "piece 1 of 5"}));
        EXPECT_EQ(fw.Board().Unmet(), "");
    }
    {
        SCOPED_TRACE("chip dump: cancelled before bank 3");
        FwBench fw(1);
        for (int b = 0; b < 2; ++b) {
            const Bytes bank = Pattern(kBank, b);
            fw.Board().Expect(B("I") + B({0x60 + b}), B("*") + bank + Le16(BlockSum(bank.data(), kBank)));
        }
        // Two banks arrive, with codes 0x60 and 0x61, and the third is never requested.
        fw.bench.ui.cancelAfter = 2;
        fw.Start();
        EXPECT_EQ(DumpRomChip(fw.Dlg()), Outcome::Cancelled);
        // This message counts banks from 1, so "bank 3" is index 2, the first one whose old bytes
        // are checked below. The list of failed banks in ChipDump counts from 0.
        EXPECT_EQ(fw.Messages(), std::vector<std::string>{
                                     "The dump stopped before bank 3 of 32: the banks from there on hold "
                                     "the buffer's old bytes."});
        EXPECT_EQ(fw.bench.Buffer(2 * kBank, kBank), Bytes(kBank, CBench::kFill));
        EXPECT_EQ(fw.Board().Unmet(), "");
    }
}

namespace {

constexpr const char* kBootromBlank =
    "The boot ROM sector of the SPI flash ($F0000) was erased and is now blank: program it again "
    "(\"SPI Flash $F0000 Bootrom Programming\") before the board is switched off.";

// A loader command with its files and answers scripted, and the board's side
// of it after the log-in state has been dealt with.
struct CLoaderRun {
    const char* name;
    Outcome (*run)(CSession&);
    // Queues files, answers and board exchanges in the order the command uses them. It must run
    // before Start and after anything expected ahead of the loader, such as the log-out.
    std::function<void(FwBench&)> script;
};

std::vector<CLoaderRun> LoaderRuns()
{
    return {
        {"fpga-bootload", SerialBootLoad,
         [](FwBench& fw) {
             fw.bench.ui.dialogs.push_back(RangeOk());
             fw.Open(fw.File("boot.bin", Pattern(kBank, 1)));
             ExpectLoaderBlock(fw.Board(), Pattern(kBank, 1));
             ExpectLoader(fw.Board(), 'b');
         }},
        {"bit-compare", CompareBitFile,
         [](FwBench& fw) {
             fw.Open(fw.File("c.bit", BitBytes().Standard().Stream(Pattern(100, 2))));
             // What the flash gives back for a stream of 100 bytes: the stream, then 0xFF up to
             // the full block. Only the first 100 bytes take part in the comparison.
             Bytes flash(kBank, 0xFF);
             const Bytes stream = Pattern(100, 2);
             std::copy(stream.begin(), stream.end(), flash.begin());
             ExpectLoader(fw.Board(), 'r', B({0, 0}), flash);
         }},
        {"bit-program", ProgramBitFile,
         [](FwBench& fw) {
             fw.Open(fw.File("p.bit", BitBytes().Standard().Stream(Pattern(100, 3))));
             fw.bench.ui.answers.push_back(true);
             Bytes block(kBank, 0xFF);
             const Bytes stream = Pattern(100, 3);
             std::copy(stream.begin(), stream.end(), block.begin());
             ExpectLoaderBlock(fw.Board(), block);
             ExpectLoader(fw.Board(), 'e', B({0}), B("*"));
             ExpectLoader(fw.Board(), 'p', B({0, 0}), B("*"));
         }},
        {"spi-bootrom", ProgramSpiBootrom,
         [](FwBench& fw) {
             fw.bench.ui.dialogs.push_back(RangeOk());
             fw.Open(fw.File("boot.rom", Pattern(kBank, 4)));
             fw.bench.ui.answers.push_back(true);
             ExpectLoader(fw.Board(), 'e', B({0x0F}), B("*"));
             ExpectLoaderBlock(fw.Board(), Pattern(kBank, 4));
             ExpectLoader(fw.Board(), 'p', B({0x0F, 0x00}), B("*"));
         }},
    };
}

}  // namespace

// The loader answers only while the monitor is logged out: a monitor the
// program holds logged in is logged out first, and the command then runs.
TEST(LoaderCommands, ALoggedInMonitorIsLoggedOutFirst)
{
    for (const CLoaderRun& r : LoaderRuns()) {
        SCOPED_TRACE(r.name);
        FwBench fw(1);
        // Scripted before the command's own exchanges, because the board must see the log-out
        // first. From then on the run is the same as from a logged-out start.
        fw.Board().Expect(B({0x1B}), B("*"));
        r.script(fw);
        fw.Start(true);
        EXPECT_EQ(r.run(fw.Dlg()), Outcome::Done);
        EXPECT_FALSE(fw.Dlg().Link().loggedIn);
        EXPECT_EQ(fw.Dlg().Controls().logInButton, "Log IN");
        EXPECT_EQ(fw.Board().Unmet(), "");
    }
    {
        SCOPED_TRACE("a log-out that goes unanswered: nothing goes to the loader");
        FwBench fw(1);
        // No answer is given, so the program cannot know whether the monitor let go of the line.
        // It has to stop, since the loader's bytes would otherwise reach a monitor that is still
        // logged in.
        fw.Board().Expect(B({0x1B}));
        fw.bench.ui.dialogs.push_back(RangeOk());
        fw.Open(fw.File("boot.bin", Pattern(kBank, 1)));
        fw.Start(true);
        EXPECT_EQ(SerialBootLoad(fw.Dlg()), Outcome::Failed);
        EXPECT_EQ(fw.bench.ui.Headlines().back(),
                  "The monitor did not log out, and the FPGA loader answers only while it is logged out: "
                  "nothing was sent to the loader.");
        EXPECT_EQ(fw.Board().Unmet(), "");
        // The log-out byte is all that was sent: no 'U' and no block.
        EXPECT_EQ(fw.Board().Received(), B({0x1B}));
    }
}

// What erases the flash asks first; No sends nothing at all.
TEST(LoaderCommands, NoToTheQuestionErasesNothing)
{
    struct Case {
        const char* name;
        Outcome (*run)(CSession&);
        // True for the command that reads its image through the address and length dialog, which
        // then needs an OK queued before the question can come.
        bool loadDialog;
        const char* file;
        Bytes bytes;
        const char* asks;
    } cases[] = {
        {"bit-program", ProgramBitFile, false, "p.bit", BitBytes().Standard().Stream(Pattern(100)),
         "design.ncd\r\n3s200an\r\n2024/01/02 - 03:04:05\r\n\r\nThe SPI flash will be erased"},
        {"spi-bootrom", ProgramSpiBootrom, true, "boot.rom", Pattern(kBank),
         "The boot ROM sector of the SPI flash ($F0000) will be erased and programmed with 16384 bytes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FwBench fw(1);
        if (c.loadDialog)
            fw.bench.ui.dialogs.push_back(RangeOk());
        fw.Open(fw.File(c.file, c.bytes));
        fw.bench.ui.answers.push_back(false);
        // Started logged in on purpose: had the log-out come before the question, its byte would
        // show up in Received().
        fw.Start(true);
        EXPECT_EQ(c.run(fw.Dlg()), Outcome::Cancelled);
        ASSERT_EQ(fw.bench.ui.questions.size(), 1u);
        // rfind from position 0 finds the text only at the very start, so this checks how the
        // question begins and leaves the rest open.
        EXPECT_EQ(fw.bench.ui.questions[0].rfind(c.asks, 0), 0u) << fw.bench.ui.questions[0];
        EXPECT_EQ(fw.Board().Received(), Bytes{});
        EXPECT_TRUE(fw.Dlg().Link().loggedIn);   // not even the log-out went
    }
}

// After the erase the board has no boot firmware until the program step is
// done: the block gets three tries, and a failure says the sector is blank.
TEST(SpiBootrom, AfterTheEraseTheBlockIsRetriedAndABlankSectorIsTold)
{
    const Bytes image = Pattern(kBank, 9);
    const Bytes sum = Le16(BlockSum(image.data(), kBank));
    struct Case {
        const char* name;
        // The block gets three tries in all, so two refusals still end in success, and the third
        // leaves the sector erased with nothing to program.
        int refusals;                        // '#' to the block this many times
        bool programAnswered;
        Outcome outcome;
        std::vector<std::string> after;      // the boxes after "16384 Bytes read at Address $0."
    } cases[] = {
        {"one refusal, then sent", 1, true, Outcome::Done, {"16384 Bytes Programmed."}},
        {"two refusals, then sent", 2, true, Outcome::Done, {"16384 Bytes Programmed."}},
        {"three refusals", 3, true, Outcome::Failed, {"Communication Error", kBootromBlank}},
        {"the program step never done", 0, false, Outcome::Failed,
         {"Program Command did not complete within 10 seconds", kBootromBlank}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FwBench fw(1);
        fw.bench.ui.dialogs.push_back(RangeOk());
        fw.Open(fw.File("boot.rom", image));
        fw.bench.ui.answers.push_back(true);
        ExpectLoader(fw.Board(), 'e', B({0x0F}), B("*"));
        // Each try is a complete loader command again, from 'U' to the sum; a refused block is not
        // continued. The erase above is scripted once, as the retries must not repeat it.
        for (int k = 0; k < c.refusals; ++k)
            ExpectLoader(fw.Board(), 'g', image + sum, B("#"));
        // After three refusals the script ends here: the program step must not run on a block the
        // loader never accepted. In the last row the block arrives at the first try, and it is the
        // program step that stays unanswered.
        if (c.refusals < 3) {
            ExpectLoaderBlock(fw.Board(), image);
            ExpectLoader(fw.Board(), 'p', B({0x0F, 0x00}), c.programAnswered ? B("*") : Bytes{});
        }
        fw.Start(false);
        EXPECT_EQ(ProgramSpiBootrom(fw.Dlg()), c.outcome);
        // The failing rows end with the blank-sector box after the cause, so the user learns both
        // what went wrong and what state the board is in.
        std::vector<std::string> boxes = {"16384 Bytes read at Address $0."};
        boxes.insert(boxes.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(fw.Messages(), boxes);
        EXPECT_EQ(fw.Board().Unmet(), "");
    }
}

// The boot command is answered by nothing but the '*' to its 'U': without
// that the block never started, and the command says so.
TEST(SerialBootLoad, AnUnansweredBootCommandFails)
{
    FwBench fw(1);
    fw.bench.ui.dialogs.push_back(RangeOk());
    fw.Open(fw.File("boot.bin", Pattern(kBank, 5)));
    ExpectLoaderBlock(fw.Board(), Pattern(kBank, 5));
    // The block before it was accepted; only this second 'U' stays without its '*'. The introducer
    // and 'b' are therefore not expected, and the outcome is Failed although the load itself went
    // through.
    fw.Board().Expect(B("U"));
    fw.Start(false);
    EXPECT_EQ(SerialBootLoad(fw.Dlg()), Outcome::Failed);
    EXPECT_EQ(fw.Messages(), (std::vector<std::string>{
                                 "16384 Bytes read at Address $0.",
                                 "The block was sent, but the loader did not answer the boot command: the block "
                                 "was not started."}));
    EXPECT_EQ(fw.Board().Unmet(), "");
}
