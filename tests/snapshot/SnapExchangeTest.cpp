// SPDX-License-Identifier: GPL-3.0-or-later
// Capture and upload against a scripted board: the bytes on the line, the
// checks of the register block, and the files written and read.

#include "link/MonitorProtocol.h"
#include "snapshot/commands/SnapFileChoice.h"
#include "snapshot/formats/SnapFile.h"
#include "support/Bench.h"
#include "snapshot/commands/SnapshotHandlers.h"
#include "link/commands/LinkHandlers.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// The five bytes that follow 'T' or 'R': the bank, then address and length, low byte first. A 48K
// block at 16384 in bank 0 gives 00 00 40 00 C0.
Bytes Header(int bank, int address, int length)
{
    return B({bank}) + Le16(address) + Le16(length & 0xFFFF);
}

// An 18-byte register block with SP, $7FFD and flags where they belong and a
// pattern elsewhere, so a byte out of place shows.
Bytes RegisterBlock(unsigned sp, uint8_t reg7FFD, uint8_t flags)
{
    Bytes block = Pattern(18, 5);
    // SP is stored low byte first: $7F00 becomes 00 7F.
    block[0] = sp & 0xFF;
    block[1] = sp >> 8;
    block[11] = reg7FFD;
    block[12] = flags;
    return block;
}

// The board's answer to 'Q': the block, the sum of its nine words, '*'.
Bytes RegisterReply(const Bytes& block)
{
    // This makes 21 bytes: the block at 0 to 17, the sum at 18 and 19, and '*' at 20. The damaged
    // replies below are built on these positions.
    return block + Le16(WordSum(block.data(), 18)) + B("*");
}

// One good 'T' exchange for `data` read at `address` with bank byte `bank`.
void ScriptReceive(CScriptedBoard& board, int bank, int address, const Bytes& data)
{
    // Two steps: the board answers the letter with 'p', then the header with $11, the data, a
    // 16-bit sum and $22. Expectations are queued in the order the bytes must cross the line.
    board.Expect(B("T"), B("p"));
    board.Expect(Header(bank, address, data.size()),
                 B({0x11}) + data + Le16(BlockSum(data.data(), data.size())) + B({0x22}));
}

// One good 'R' exchange.
void ScriptSend(CScriptedBoard& board, int bank, int address, const Bytes& data)
{
    // Sending has three steps, each waiting for its own answer: the letter for 'p', the header for
    // '*', and the data with its sum for a second '*'.
    board.Expect(B("R"), B("p"));
    board.Expect(Header(bank, address, data.size()), B("*"));
    board.Expect(data + Le16(BlockSum(data.data(), data.size())), B("*"));
}

// Copies n bytes starting at from. Nothing checks the range, so from + n must not exceed the size
// of bytes.
Bytes Slice(const Bytes& bytes, size_t from, size_t n)
{
    return Bytes(bytes.begin() + from, bytes.begin() + from + n);
}

}  // namespace

// ---- The register request ---------------------------------------------------

TEST(GetZ80Registers, RepliesOfTheBoard)
{
    const Bytes good = RegisterBlock(0x7F00, 0x00, 0x05);
    // The low 16 bits of that total are $FFF7, and this is the sum the reply carries. Comparing
    // the full total with it would reject a good block.
    const Bytes allFF(18, 0xFF);             // nine words of 0xFFFF add to 0x8FFF7
    Bytes badTrail = RegisterReply(good);
    badTrail[20] = '#';
    Bytes badSum = RegisterReply(good);
    // Changing the lowest bit puts the transmitted sum off by one while the block itself stays
    // intact.
    badSum[18] ^= 1;
    Bytes shortReply = RegisterReply(good);
    shortReply.pop_back();

    struct Case {
        const char* name;
        Bytes reply;
        bool ok;
        Strings boxes;
        // The lone '?' adds no error line to the status text, unlike the other three failures,
        // which repeat the text of their box there.
        std::string status;
    } const cases[] = {
        {"good block", RegisterReply(good), true, {}, "Getting Z80 Registers... [OK]\r\n"},
        {"sum past 0xFFFF compared in 16 bits", RegisterReply(allFF), true, {},
         "Getting Z80 Registers... [OK]\r\n"},
        {"a lone '?'", B("?"), false, {"Command was Not Recognized."}, "Getting Z80 Registers... "},
        {"20 bytes", shortReply, false, {"No reply."}, "Getting Z80 Registers... \r\nNo reply."},
        {"no '*' at the end", badTrail, false, {"Communication Error."},
         "Getting Z80 Registers... \r\nCommunication Error."},
        {"wrong sum", badSum, false, {"CheckSum Error."}, "Getting Z80 Registers... \r\nCheckSum Error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBench bench;
        // The board's script is laid down before the bench starts and logs in, so the answer is
        // ready when the request goes out.
        bench.board.Expect(B("Q"), c.reply);
        bench.Start();
        bench.LogInQuietly();
        std::string status;
        const CZ80ReadResult read = GetZ80Registers(bench.session, status);
        EXPECT_EQ(read.ok(), c.ok);
        if (c.ok) {
            // The block is compared only after success; a failed read promises nothing about its
            // contents.
            EXPECT_EQ(Bytes(read.block, read.block + 18), Slice(c.reply, 0, 18));   // the block as checked
        }
        EXPECT_EQ(bench.ui.Messages(), c.boxes);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(bench.board.Unmet(), "");
    }
}

// A failed register request stops the capture before the buffer or a file.
TEST(Snapshot16K, FailedRegisterRequestTouchesNothing)
{
    CBench bench;
    bench.board.Expect(B("Q"), B("?"));
    bench.Start();
    bench.LogInQuietly();
    EXPECT_EQ(OnSnapshot16K(bench.session), Outcome::Failed);               // no file dialog is scripted: none may open
    EXPECT_EQ(bench.ui.Messages(), Strings{"Command was Not Recognized."});
    // In a 16K capture the register block belongs at buffer offset 16384, right behind the memory,
    // so untouched fill there shows that nothing was stored.
    EXPECT_EQ(bench.Buffer(16384, 18), Bytes(18, CBench::kFill));
    EXPECT_EQ(bench.board.Unmet(), "");
}

// ---- 16K and 48K capture ----------------------------------------------------

TEST(Snapshot16K48K, StackCheckFileLayoutAndLogoutMode)
{
    // The 16K area ends at $7FFF, so SP may be at most $8000, one past it. With interrupts on (bit
    // 2 of the flags), mode 2 leads to log out byte $1D and modes 0 and 1 to $1C; with interrupts
    // off the earlier mode stands.
    struct Case {
        const char* name;
        bool is48K;
        unsigned sp;
        uint8_t flags;
        uint8_t modeBefore;                  // m_logoutMode before the capture
        bool saved;
        uint8_t logoutByte;                  // what the next Log OUT sends
    } const cases[] = {
        {"16K, SP at the limit", false, 0x8000, 0x06, 0, true, 0x1D},          // INT on, IM 2
        {"16K, SP one above", false, 0x8001, 0x05, 0, false, 0x1C},            // refused, mode noted
        {"48K, SP at the top", true, 0xFFFF, 0x04, 0, true, 0x1C},             // INT on, IM 0
        {"48K, INT off keeps the mode", true, 0x6000, 0x02, 2, true, 0x1D},
        {"48K, 48K-mode bit already set", true, 0x6000, 0x0D, 0, true, 0x1C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBench bench;
        const int length = c.is48K ? 49152 : 16384;
        const Bytes memory = Pattern(length, 3);
        const Bytes regs = RegisterBlock(c.sp, 0x10, c.flags);
        bench.board.Expect(B("Q"), RegisterReply(regs));
        // A refusal comes straight after the register reply, so no memory transfer is scripted for
        // that case.
        if (c.saved)
            ScriptReceive(bench.board, 0, 16384, memory);
        // Queued last, because the log out at the end of the loop is the final exchange and shows
        // which interrupt mode the capture noted.
        bench.board.Expect(B({c.logoutByte}), B("*"));
        bench.Start();
        bench.LogInQuietly();
        // Set after the log in and before the capture, so the case with interrupts off has an
        // earlier value to keep.
        bench.session.Link().logoutMode = c.modeBefore;
        const std::string file = bench.dir.File("zx-data/game.snap");
        if (c.saved)
            bench.ui.saveFiles.push_back(file);

        EXPECT_EQ(c.is48K ? OnSnapshot48K(bench.session) : OnSnapshot16K(bench.session),
                  c.saved ? Outcome::Done : Outcome::Refused);

        // The controls show the capture's range even when it is refused, so these checks stand
        // outside the branch below.
        EXPECT_EQ(bench.session.Controls().zxAddress, "16384");
        EXPECT_EQ(bench.session.Controls().length, std::to_string(length));
        EXPECT_EQ(bench.session.Controls().bufferAddress, "0");
        if (c.saved) {
            EXPECT_EQ(bench.ui.Messages(), Strings{});
            Bytes savedRegs = regs;
            // Only bit 3 is added: flags $06 are saved as $0E, while $0D already has the bit and
            // stays as it is.
            savedRegs[12] |= 0x08;           // comes back in 48K mode
            EXPECT_EQ(ReadFileBytes(file), B({0x12}) + memory + savedRegs);
            EXPECT_EQ(bench.ui.fileQueries.back().title, "Save Snap File");
            EXPECT_EQ(bench.ui.fileQueries.back().initialDir, "zx-data");
            EXPECT_EQ(bench.session.Controls().status,
                      "Getting Z80 Registers... [OK]\r\nReceiving " + std::to_string(length) + " Bytes... [OK]");
        } else {
            EXPECT_EQ(bench.ui.Messages(),
                      Strings{"The Z80 SP Register points to $8001,\r\nwhich is above the saved memory area.\r\n"
                              "Uploading this SnapShot will crash the machine\r\nbecause the Stack will not be "
                              "restored.\r\n\r\nPlease perform a 48K SnapShot, or issue a\r\n'CLEAR 32599' then "
                              "reload the software."});
            EXPECT_FALSE(fs::exists(file));
            // 16402 bytes are the 16K of memory and its 18 register bytes; a refused capture
            // writes neither.
            EXPECT_EQ(bench.Buffer(0, 16402), Bytes(16402, CBench::kFill));
        }
        EXPECT_EQ(LogInOut(bench.session), Outcome::Done);                // Log OUT with the noted interrupt mode
        // Log OUT uses up the noted mode and sets it back to 0, so it cannot carry over into a
        // later session.
        EXPECT_EQ(bench.session.Link().logoutMode, 0);
        EXPECT_EQ(bench.board.Unmet(), "");
    }
}

// A file that cannot be written is reported, and none is left looking complete.
TEST(Snapshot16K48K, UnwritableFileIsReported)
{
    CBench bench;
    bench.board.Expect(B("Q"), RegisterReply(RegisterBlock(0x7000, 0, 0)));
    ScriptReceive(bench.board, 0, 16384, Pattern(16384));
    bench.Start();
    bench.LogInQuietly();
    fs::create_directory(bench.dir.File("zx-data/taken.snap"));   // a directory holds the name
    bench.ui.saveFiles.push_back(bench.dir.File("zx-data/taken.snap"));
    EXPECT_EQ(OnSnapshot16K(bench.session), Outcome::Failed);
    ASSERT_EQ(bench.ui.shown.size(), 1u);
    EXPECT_EQ(bench.ui.shown[0].text.rfind("The SnapShot was not saved (", 0), 0u) << bench.ui.shown[0].text;
    EXPECT_EQ(bench.ui.shown[0].icon, MsgIcon::Warning);
    EXPECT_TRUE(fs::is_directory(bench.dir.File("zx-data/taken.snap")));
    // The directory is the only entry, so no partial or temporary file was left next to it.
    EXPECT_EQ(std::distance(fs::directory_iterator(bench.dir.File("zx-data")), fs::directory_iterator{}), 1);
    EXPECT_EQ(bench.board.Unmet(), "");
}

// ---- 128K capture -----------------------------------------------------------

TEST(Snapshot128K, LockedPagingIsRefused)
{
    CBench bench;
    // Bit 5 of $7FFD locks paging until a reset, and $30 has it set. The banks could not be
    // switched in one after another, so the capture must stop here.
    bench.board.Expect(B("Q"), RegisterReply(RegisterBlock(0xC000, 0x30, 0x04)));
    bench.Start();
    bench.LogInQuietly();
    EXPECT_EQ(OnSnapshot128K(bench.session), Outcome::Refused);
    EXPECT_EQ(bench.ui.Messages(), Strings{"$7FFD register is LOCKED: $30.\n\r\nPlease perform a 48K snapshot."});
    // Flags $04 mean interrupts on in mode 0. That is noted as 1, which keeps it apart from the 0
    // that a log out leaves behind.
    EXPECT_EQ(bench.session.Link().logoutMode, 1);    // noted before the refusal
    EXPECT_EQ(bench.Buffer(131072, 18), Bytes(18, CBench::kFill));
    EXPECT_EQ(bench.board.Unmet(), "");
}

TEST(Snapshot128K, EightBanksAtC000AndTheBlockAsSent)
{
    CBench bench;
    const Bytes regs = RegisterBlock(0xD000, 0x10, 0x06);   // ROM A14 only: not locked
    bench.board.Expect(B("Q"), RegisterReply(regs));
    Bytes memory;
    // Each bank is read through the same window at $C000, and only the bank byte of the header
    // tells the eight requests apart. The file holds them in the order 0 to 7.
    for (int bank = 0; bank < 8; ++bank) {
        const Bytes data = Pattern(16384, 20 + bank);
        ScriptReceive(bench.board, bank, 49152, data);
        memory = memory + data;
    }
    bench.Start();
    bench.LogInQuietly();
    // The command changes the bank for each request, so it starts here from a value other than 0
    // to show that the user's choice comes back.
    bench.session.Transfer().bank = 5;
    const std::string file = bench.dir.File("zx-data/big.snap");
    bench.ui.saveFiles.push_back(file);
    EXPECT_EQ(OnSnapshot128K(bench.session), Outcome::Done);

    EXPECT_EQ(bench.ui.Messages(), Strings{});
    const Bytes saved = ReadFileBytes(file);
    // 1 + 8 * 16384 + 18 = 131091.
    ASSERT_EQ(saved.size(), 131091u);
    EXPECT_EQ(saved, B({0x12}) + memory + regs);   // byte 12 exactly as the board sent it
    EXPECT_EQ(bench.session.Transfer().bank, 5);     // given back
    // Unlike the bank, the buffer offset is not restored: it stays at the last block received.
    EXPECT_EQ(bench.session.Transfer().bufferOffset, 7 * 16384);
    EXPECT_EQ(bench.session.Controls().status, "Receiving 16384 Bytes... [OK]");
    EXPECT_EQ(bench.board.Unmet(), "");
}

// Cancel is taken between two banks, or after the last one: the banks begun
// are received whole, the board is asked for nothing more, no file is asked
// for, and the progress named each bank over the whole command.
TEST(Snapshot128K, CancelBetweenBanksWritesNoFile)
{
    const struct {
        const char* name;
        int banksReceived;                   // when the answer to "stop?" turns to yes
    } cases[] = {
        {"before the first bank", 0},
        {"after bank 3", 3},
        {"after the last bank, before the file", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBench bench;
        bench.board.Expect(B("Q"), RegisterReply(RegisterBlock(0xD000, 0x10, 0x06)));
        // Only the banks due before the cancel are scripted; the board expects no request for
        // another.
        for (int bank = 0; bank < c.banksReceived; ++bank)
            ScriptReceive(bench.board, bank, 49152, Pattern(16384, 20 + bank));
        bench.Start();
        bench.LogInQuietly();
        int banksSeen = 0;
        // Says yes on one poll only. With 3 banks the polls compare 0, 1 and 2 with 3 and go on,
        // and the fourth stops. This relies on one poll before each bank and one after the last,
        // so 8 means the ninth poll.
        bench.ui.cancel = [&] { return banksSeen++ == c.banksReceived; };
        EXPECT_EQ(OnSnapshot128K(bench.session), Outcome::Cancelled);

        EXPECT_EQ(bench.board.Unmet(), "");  // no bank after the cancel
        EXPECT_TRUE(bench.ui.saveFiles.empty());
        EXPECT_TRUE(bench.ui.fileQueries.empty());   // no save dialog
        EXPECT_EQ(bench.ui.Messages(), Strings{});
        EXPECT_EQ(bench.ui.longCommands, Strings{"128K SnapShot"});
        Strings parts;
        for (int bank = 1; bank <= std::min(c.banksReceived, 8); ++bank)
            parts.push_back("bank " + std::to_string(bank) + " of 8");
        Strings shown;
        // Empty part names are skipped. After three banks the list ends at "bank 3 of 8", because
        // the poll that cancels comes before the next bank is named.
        for (const std::string& part : bench.ui.parts)
            if (!part.empty())
                shown.push_back(part);
        EXPECT_EQ(shown, parts);
        EXPECT_NE(bench.session.Controls().status.find("Cancelled: no file was written."), std::string::npos);
        EXPECT_TRUE(bench.session.Link().loggedIn);  // the board is left logged in and in step
    }
}

// A 48K capture is one block: a Cancel during it takes effect when it is
// through, before the file is asked for.
TEST(Snapshot16K48K, CancelDuringTheBlockWritesNoFile)
{
    CBench bench;
    bench.board.Expect(B("Q"), RegisterReply(RegisterBlock(0x7F4A, 0x10, 0x05)));
    ScriptReceive(bench.board, 0, 16384, Pattern(49152, 3));
    bench.Start();
    bench.LogInQuietly();
    // The answer is yes from the very first poll, yet the whole block must still arrive; leaving a
    // transfer half way would put the program and the board out of step.
    bench.ui.cancel = [] { return true; };
    EXPECT_EQ(OnSnapshot48K(bench.session), Outcome::Cancelled);
    EXPECT_EQ(bench.board.Unmet(), "");
    EXPECT_TRUE(bench.ui.fileQueries.empty());
    EXPECT_EQ(bench.ui.longCommands, Strings{"48K SnapShot"});
}

// ---- Upload -----------------------------------------------------------------

namespace {

// The upload's whole conversation for a file whose rest after the version byte
// is `data`: registers, memory blocks, interrupt data.
void ScriptUpload(CScriptedBoard& board, const Bytes& data, int registersAt, bool is128K)
{
    const Bytes regs = Slice(data, registersAt, 18);
    // The 18 register bytes travel in two parts. The first 12 go ahead of the memory, followed by
    // the 16-bit sum of their six words.
    board.Expect(B("W") + Slice(regs, 0, 12) + Le16(WordSum(regs.data(), 12)), B("*"));
    if (is128K) {
        for (int bank = 0; bank < 8; ++bank)
            ScriptSend(board, bank, 49152, Slice(data, bank * 16384, 16384));
    } else {
        // A 16K or 48K file goes up as one block at 16384. Its bank byte is the low three bits of
        // $7FFD, so $17 sends it with bank 7.
        ScriptSend(board, regs[11] & 7, 16384, Slice(data, 0, registersAt));
    }
    // The last six register bytes go after all the memory and carry no checksum.
    board.Expect(B("P") + Slice(regs, 12, 6), B("*"));
}

// Data as it stands after the version byte: pattern everywhere except a chosen $7FFD value, which
// decides the bank. registersAt + 11 must lie inside the data.
Bytes SnapData(size_t dataBytes, int registersAt, uint8_t reg7FFD)
{
    Bytes data = Pattern(dataBytes, 9);
    data[registersAt + 11] = reg7FFD;
    return data;
}

}  // namespace

TEST(UploadSnapshot, RegisterChecksumIsTheSumOfSixWords)
{
    CBench bench;
    Bytes data = Pattern(16402, 9);
    // The six words are $0201, $0403 and so on up to $0C0B. Their low bytes add to 36 = $24 and
    // their high bytes to 42 = $2A, which gives the two sum bytes expected below.
    for (int i = 0; i < 12; ++i)
        data[16384 + i] = static_cast<uint8_t>(i + 1);
    // The '?' ends the upload right after the registers, so no memory has to be scripted to check
    // this sum.
    bench.board.Expect(B({'W', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0x24, 0x2A}), B("?"));
    bench.Start();
    bench.LogInQuietly();
    WriteFileBytes(bench.dir.File("w.snap"), B({18}) + data);
    bench.ui.openFiles.push_back(bench.dir.File("w.snap"));
    EXPECT_EQ(UploadSnapshot(bench.session), Outcome::Failed);
    EXPECT_EQ(bench.ui.Messages(), Strings{"The command was Not Recognized."});
    EXPECT_EQ(bench.session.Controls().status, "Sending Z80 Registers... \r\nUnknown Command.");
    EXPECT_EQ(bench.board.Unmet(), "");
}

// The length alone picks the kind: up to 16,500 data bytes is 16K, up to 49,200 is 48K, and more
// is 128K. The chosen kind then sets the smallest size accepted, so 16,501 bytes fail as a 48K
// file that needs 49,170.
TEST(UploadSnapshot, KindFromTheLengthAtTheBoundaries)
{
    struct Case {
        const char* name;
        size_t dataBytes;
        int registersAt;                     // -1: refused
        uint8_t reg7FFD;
        const char* zxAddress;
        const char* length;
        const char* refusal;
    } const cases[] = {
        {"16K capture", 16402, 16384, 0x00, "16384", "16384", ""},
        {"16,500 is still 16K", 16500, 16384, 0x00, "16384", "16384", ""},
        {"16,501 is a 48K too short", 16501, -1, 0, "", "", "a 48K SnapShot of version 18 needs 49170"},
        {"48K capture, bank byte from $7FFD", 49170, 49152, 0x17, "16384", "49152", ""},
        {"49,200 is still 48K", 49200, 49152, 0x00, "16384", "49152", ""},
        {"49,201 is a 128K too short", 49201, -1, 0, "", "", "a 128K SnapShot of version 18 needs 131090"},
        {"128K capture", 131090, 131072, 0x03, "49152", "16384", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBench bench;
        // For a refused file the $7FFD byte is simply put at offset 11, since its registers are
        // not looked at.
        const Bytes data = SnapData(c.dataBytes, c.registersAt < 0 ? 0 : c.registersAt, c.reg7FFD);
        if (c.registersAt >= 0)
            ScriptUpload(bench.board, data, c.registersAt, c.registersAt == 131072);
        bench.Start();
        bench.LogInQuietly();
        WriteFileBytes(bench.dir.File("u.snap"), B({18}) + data);
        bench.ui.openFiles.push_back(bench.dir.File("u.snap"));
        EXPECT_EQ(UploadSnapshot(bench.session), c.registersAt < 0 ? Outcome::Refused : Outcome::Done);

        if (c.registersAt < 0) {
            ASSERT_EQ(bench.ui.shown.size(), 1u);
            EXPECT_NE(bench.ui.shown[0].text.find(c.refusal), std::string::npos) << bench.ui.shown[0].text;
            EXPECT_NE(bench.ui.shown[0].text.find("Nothing was sent."), std::string::npos);
            EXPECT_TRUE(bench.session.Link().loggedIn);
            // The refusal comes before the file reaches the buffer and before a byte goes to the
            // board, so the user's memory block and the log in both survive.
            EXPECT_EQ(bench.Buffer(0, 100), Bytes(100, CBench::kFill));
            EXPECT_EQ(bench.board.Received(), Bytes{});
        } else {
            EXPECT_EQ(bench.ui.Messages(), Strings{});
            // A complete upload sets the machine running again, so the session is logged out on
            // this side too.
            EXPECT_FALSE(bench.session.Link().loggedIn);
            EXPECT_EQ(bench.session.Controls().logInButton, "Log IN");
            EXPECT_EQ(bench.session.Controls().zxAddress, c.zxAddress);
            EXPECT_EQ(bench.session.Controls().length, c.length);
            EXPECT_EQ(bench.session.Transfer().bank, c.reg7FFD & 7);
            // Bytes behind the register block are loaded as well: with 16,500 data bytes the last
            // 98 are in the buffer although they are not sent.
            EXPECT_EQ(bench.Buffer(0, c.dataBytes), data);
            const std::string tail = "Bytes... [OK]\r\nSending Interrupt Data... [OK]";
            const std::string& status = bench.session.Controls().status;
            // Checked first because the subtraction below would wrap around if the status were
            // shorter than the tail.
            ASSERT_GE(status.size(), tail.size());
            EXPECT_EQ(status.substr(status.size() - tail.size()), tail);
        }
        EXPECT_EQ(bench.board.Unmet(), "");
    }
}

TEST(UploadSnapshot, OlderVersionSendsItsMissingBytesAsZero)
{
    struct Case {
        uint8_t version;
        size_t dataBytes;
        int zeroFrom;                        // register bytes from here go out as 0
    } const cases[] = {
        {16, 16400, 16}, {15, 16399, 15}, {14, 16398, 14}, {17, 16402, 18}, {19, 16402, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.version));
        CBench bench;
        Bytes data = SnapData(c.dataBytes, 16384, 0x00);
        Bytes sent = data;
        // sent is the same data completed to 18 register bytes. For version 14, offsets 14 to 17
        // must go out as zero; for 17 and 19 the fill range is empty and the data goes out as it
        // is.
        sent.resize(16402);
        std::fill(sent.begin() + 16384 + c.zeroFrom, sent.end(), 0);
        ScriptUpload(bench.board, sent, 16384, false);
        bench.Start();
        bench.LogInQuietly();
        WriteFileBytes(bench.dir.File("old.snap"), B({c.version}) + data);
        bench.ui.openFiles.push_back(bench.dir.File("old.snap"));
        EXPECT_EQ(UploadSnapshot(bench.session), Outcome::Done);
        // The warning appears for both lower and higher version numbers, and the upload goes on
        // all the same.
        EXPECT_EQ(bench.ui.Messages(), Strings{kSnapVersionWarning});
        EXPECT_EQ(bench.board.Unmet(), "");
    }
}

TEST(UploadSnapshot, RegisterStepFailures)
{
    struct Case {
        const char* name;
        Bytes reply;
        std::string statusLine;
        std::string box;
    } const cases[] = {
        {"no reply", {}, "\r\nNo Reply.", "No Reply."},
        {"unknown command", B("?"), "\r\nUnknown Command.", "The command was Not Recognized."},
        {"any other byte", B("#"), "\r\nCheckSum Error.", "Communication Error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBench bench;
        const Bytes data = SnapData(16402, 16384, 0);
        bench.board.Expect(B("W") + Slice(data, 16384, 12) + Le16(WordSum(&data[16384], 12)), c.reply);
        bench.Start();
        bench.LogInQuietly();
        WriteFileBytes(bench.dir.File("r.snap"), B({18}) + data);
        bench.ui.openFiles.push_back(bench.dir.File("r.snap"));
        EXPECT_EQ(UploadSnapshot(bench.session), Outcome::Failed);
        EXPECT_EQ(bench.ui.Messages(), Strings{c.box});
        EXPECT_EQ(bench.session.Controls().status, "Sending Z80 Registers... " + c.statusLine);
        // The board has not left the monitor at this step, so the log in stays and the user can
        // try again.
        EXPECT_TRUE(bench.session.Link().loggedIn);
        EXPECT_EQ(bench.board.Unmet(), "");  // no memory and no interrupt data followed
    }
}

TEST(UploadSnapshot, FailedBankStopsTheUpload)
{
    CBench bench;
    // $7FFD is $04, so the snapshot's own bank 4 differs from both banks tried before the failure.
    const Bytes data = SnapData(131090, 131072, 0x04);
    const Bytes regs = Slice(data, 131072, 18);
    bench.board.Expect(B("W") + Slice(regs, 0, 12) + Le16(WordSum(regs.data(), 12)), B("*"));
    ScriptSend(bench.board, 0, 49152, Slice(data, 0, 16384));
    bench.board.Expect(B("R"), B("?"));      // bank 1 refused: no retry, nothing after it
    bench.Start();
    bench.LogInQuietly();
    WriteFileBytes(bench.dir.File("f.snap"), B({18}) + data);
    bench.ui.openFiles.push_back(bench.dir.File("f.snap"));
    EXPECT_EQ(UploadSnapshot(bench.session), Outcome::Failed);
    // Two boxes appear in order, the first for the refused block and the second for the upload as
    // a whole. The extra parentheses keep the comma inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(bench.ui.Messages(), (Strings{"Command Not Recognized.", "Errore di comunicazione."}));
    EXPECT_TRUE(bench.session.Link().loggedIn);
    EXPECT_EQ(bench.session.Transfer().bank, 4);     // back to the snapshot's bank
    EXPECT_EQ(bench.board.Unmet(), "");
}

TEST(UploadSnapshot, MissingInterruptAcknowledgeKeepsTheLogIn)
{
    CBench bench;
    const Bytes data = SnapData(16402, 16384, 0);
    const Bytes regs = Slice(data, 16384, 18);
    bench.board.Expect(B("W") + Slice(regs, 0, 12) + Le16(WordSum(regs.data(), 12)), B("*"));
    ScriptSend(bench.board, 0, 16384, Slice(data, 0, 16384));
    // Registers and memory have all been accepted by now; only the final step is answered with
    // '?', whose code $3F appears in the box.
    bench.board.Expect(B("P") + Slice(regs, 12, 6), B("?"));
    bench.Start();
    bench.LogInQuietly();
    WriteFileBytes(bench.dir.File("p.snap"), B({18}) + data);
    bench.ui.openFiles.push_back(bench.dir.File("p.snap"));
    EXPECT_EQ(UploadSnapshot(bench.session), Outcome::Failed);
    EXPECT_EQ(bench.ui.Messages(), Strings{"Out of Sync: $3f  [?]  was received.\r\n(Unrecognized Command)"});
    // Without the '*' there is no sign that the program was restarted, so the session must go on
    // treating the board as logged in.
    EXPECT_TRUE(bench.session.Link().loggedIn);
    EXPECT_EQ(bench.board.Unmet(), "");
}

TEST(UploadSnapshot, UnreadableFile)
{
    CBench bench;
    bench.Start();
    bench.LogInQuietly();
    bench.ui.openFiles.push_back(bench.dir.File("absent.snap"));
    // The file is opened before the first command goes out, so a wrong name costs nothing on the
    // line.
    EXPECT_EQ(UploadSnapshot(bench.session), Outcome::Failed);
    EXPECT_EQ(bench.ui.Messages(), Strings{"Unable to open file."});
    EXPECT_EQ(bench.board.Unmet(), "");
}
