// SPDX-License-Identifier: GPL-3.0-or-later
// Memory blocks between the board and the transfer buffer.

#include "link/MonitorProtocol.h"
#include "support/Bench.h"
#include "link/commands/LinkHandlers.h"

#include <gtest/gtest.h>

namespace {

// Builds the five bytes that follow a command letter: the bank, then address and length, each low
// byte first. Bank 0, address 16384 (0x4000) and length 6912 (0x1B00) give 00 00 40 00 1B. The
// mask sends a length of 65536 as 0, the only way it fits in two bytes.
Bytes Header(int bank, int address, int length)
{
    return B({bank}) + Le16(address) + Le16(length & 0xFFFF);
}

enum class Try { Good, BadSum, Short };      // how the board answers one 'T'

// Scripts one whole exchange for each entry of tries, in order: the prompt, the header for bank 0,
// and the framed reply. The address given here must match the one the test later passes to
// SetTransfer, or the header will not be the one expected.
void ScriptReceive(CScriptedBoard& board, const Bytes& data, int address, const std::vector<Try>& tries)
{
    // The sum covers the data alone, not the framing bytes, and keeps 16 bits. 300 bytes of 0xFF
    // add up to 76500 (0x12AD4), so 0x2AD4 goes on the line.
    const uint16_t sum = BlockSum(data.data(), data.size());
    for (Try t : tries) {
        board.Expect(B("T"), B("p"));
        // Flipping the lowest bit makes a sum that differs from the right one whatever the data
        // is.
        Bytes reply = B({0x11}) + data + Le16(t == Try::BadSum ? sum ^ 1 : sum) + B({0x22});
        // Only the closing 0x22 is dropped, so the data and its sum still arrive whole: 603 bytes
        // of 604 for a block of 600. Even so the try must fail as a communication error, not as a
        // bad sum.
        if (t == Try::Short)
            reply.resize(reply.size() - 1);
        board.Expect(Header(0, address, data.size()), reply);
        // The last try is followed by this exchange too when it fails, so three failed tries
        // script three of them.
        if (t != Try::Good)
            board.Expect(B({0}), B("?"));    // Resync between tries
    }
}

std::vector<Try> Times(int n, Try t) { return std::vector<Try>(n, t); }

}  // namespace

TEST(ReceiveBlock, AnswersOfTheBoard)
{
    // The two ways to fail have results of their own: an incomplete reply ends as Failed, a
    // complete one with a wrong sum as BadData. Either is tried three times before its single
    // message box.
    struct Case {
        const char* name;
        Bytes data;
        std::vector<Try> tries;
        BlockRun result;
        std::vector<std::string> boxes;
    } cases[] = {
        {"good block lands at the offset", Pattern(6912), {Try::Good}, BlockRun::Done, {}},
        {"sum over 0xFFFF compared in 16 bits", Bytes(300, 0xFF), {Try::Good}, BlockRun::Done, {}},
        {"one bad sum, then a good try", Pattern(600), {Try::BadSum, Try::Good}, BlockRun::Done, {}},
        {"one byte short on every try", Pattern(600), Times(3, Try::Short), BlockRun::Failed, {"Communication Error."}},
        {"bad sum on every try", Pattern(600), Times(3, Try::BadSum), BlockRun::BadData, {"CheckSum Error."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBench bench;
        ScriptReceive(bench.board, c.data, 16384, c.tries);
        bench.Start();
        bench.LogInQuietly();
        bench.SetTransfer(16384, c.data.size(), 100);
        std::string status;
        EXPECT_EQ(ReceiveBlock(bench.session, status), c.result);
        EXPECT_EQ(bench.ui.Messages(), c.boxes);
        // Buffer bytes that nobody wrote read as kFill, so after a failed receive the whole range
        // must still hold it.
        const Bytes expected = c.result == BlockRun::Done ? c.data : Bytes(c.data.size(), CBench::kFill);
        EXPECT_EQ(bench.Buffer(100, c.data.size()), expected);   // a failed receive leaves it alone
        // The byte just before the offset guards against a block stored too early, for instance
        // with its framing byte in front.
        EXPECT_EQ(bench.Buffer(99, 1), Bytes{CBench::kFill});
        // An empty text means the script was played to its end, which also checks the number of
        // tries: giving up after the first of three bad sums would leave two tries unmet.
        EXPECT_EQ(bench.board.Unmet(), "");
        if (c.result == BlockRun::Done) {
            EXPECT_EQ(status.substr(status.size() - 4), "[OK]");
        } else {
            EXPECT_EQ(status, "");               // emptied after the failed try
        }
    }
}

// A short reply says how much came; a try that finds two things wrong tells
// both in the status text, in the order they came, and the last one in its
// message box.
TEST(ReceiveBlock, ShortReplySaysHowMuchCame)
{
    // The count told leaves out the four framing bytes, one before the data, two of sum and one
    // after: the 10 bytes that arrive are told as 10 - 4 = 6.
    const struct {
        const char* prompt;
        const char* status;
    } cases[] = {
        {"p", "Receiving 6912 Bytes... \r\nReceived just 6 bytes."},
        {"x", "Receiving 6912 Bytes... \r\nNo Reply or Sync Error.\r\nReceived just 6 bytes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prompt);
        CBench bench;
        for (int i = 0; i < 3; ++i) {
            // The header is expected even after the wrong prompt 'x'. That is how a single try can
            // find two faults, first the prompt and then the short reply.
            bench.board.Expect(B("T"), B(c.prompt)).Expect(Header(0, 16384, 6912), Pattern(10));
            bench.board.Expect(B({0}), B("?"));
        }
        bench.Start();
        bench.LogInQuietly();
        bench.SetTransfer(16384, 6912, 0);
        std::string status;
        EXPECT_EQ(ReceiveBlock(bench.session, status), BlockRun::Failed);
        // The text is taken from what was shown, because the caller's status string is emptied
        // after a failure. It holds the last try only; the texts of three tries do not pile up.
        EXPECT_EQ(bench.ui.statuses.back(), c.status);
        EXPECT_EQ(bench.ui.Messages(), std::vector<std::string>{"Communication Error."});
        EXPECT_EQ(bench.board.Unmet(), "");
    }
}

// "RX block" draws the view from the buffer only when the block came: a
// failed receive changed nothing there, and the view keeps what it shows
// (an imported picture, say).
TEST(RxBlock, TheViewIsDrawnOnlyWhenTheBlockCame)
{
    // ReceiveBlock tells the two failures apart, as Failed and BadData, but the handler must
    // answer Outcome::Failed to both and draw nothing.
    struct Case {
        const char* name;
        std::vector<Try> tries;
        Outcome outcome;
        int viewsDrawn;
    } cases[] = {
        {"received", {Try::Good}, Outcome::Done, 1},
        {"short on every try", Times(3, Try::Short), Outcome::Failed, 0},
        {"bad sum on every try", Times(3, Try::BadSum), Outcome::Failed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBench bench;
        const Bytes data = Pattern(6912);
        ScriptReceive(bench.board, data, 16384, c.tries);
        bench.Start();
        bench.LogInQuietly();
        bench.SetTransfer(16384, 6912, 0);
        // Counting from here keeps any view drawn during the setup out of the comparison.
        const int viewsBefore = bench.ui.viewsShown;
        EXPECT_EQ(OnRxBlock(bench.session), c.outcome);
        EXPECT_EQ(bench.ui.viewsShown - viewsBefore, c.viewsDrawn);
        EXPECT_EQ(bench.Buffer(0, 6912), c.outcome == Outcome::Done ? data : Bytes(6912, CBench::kFill));
        EXPECT_EQ(bench.board.Unmet(), "");
    }
}

// A block cannot be stopped halfway: a stop asked while it was on the line
// takes effect once it is through (nothing more is done, and it says so); a
// stop asked after its last byte had come finds the command done.
TEST(RxBlock, AStopAskedAfterTheBlockCameFindsItDone)
{
    struct Case {
        const char* name;
        bool askedDuringTheBlock;
        Outcome outcome;
        bool cancelledLine;
    } cases[] = {
        {"asked while the block was on the line", true, Outcome::Cancelled, true},
        {"asked once its [OK] was shown", false, Outcome::Done, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBench bench;
        ScriptReceive(bench.board, Pattern(6912), 16384, {Try::Good});
        bench.Start();
        bench.LogInQuietly();
        bench.SetTransfer(16384, 6912, 0);
        bench.ui.stopAsOfBlockEnd = true;
        // In the first case the stop is wanted from the very first question, so it is pending
        // during the whole block. In the second it turns true only once the latest status holds
        // "[OK]". The test for an empty list comes first because nothing may have been shown yet
        // when this is asked.
        bench.ui.cancel = [&] {
            const std::vector<std::string>& shown = bench.ui.statuses;
            const bool through = !shown.empty() && shown.back().find("[OK]") != std::string::npos;
            return c.askedDuringTheBlock || through;
        };
        EXPECT_EQ(OnRxBlock(bench.session), c.outcome);
        EXPECT_EQ(bench.session.Controls().status.find("Cancelled:") != std::string::npos, c.cancelledLine)
            << bench.session.Controls().status;
        EXPECT_EQ(bench.Buffer(0, 6912), Pattern(6912));   // whole either way
        EXPECT_EQ(bench.board.Unmet(), "");
    }
}

TEST(SendBlock, HeaderDataAndSumOnTheLine)
{
    CBench bench;
    const Bytes data = Pattern(6912);
    // The header is spelled out byte by byte instead of built with Header, so the byte order is
    // checked on its own. Unlike a received block, a sent one has no framing bytes: the sum
    // follows the data directly.
    bench.board.Expect(B("R"), B("p")).Expect(B({0x00, 0x00, 0x40, 0x00, 0x1B}), B("*"))
        .Expect(data + Le16(BlockSum(data.data(), data.size())), B("*"));
    bench.Start();
    bench.LogInQuietly();
    std::copy(data.begin(), data.end(), bench.session.Transfer().buffer.begin());
    bench.session.Transfer().bank = 0;
    // Starts from a value other than the block's address, so the "16384" expected below can only
    // have been written by the send.
    bench.session.Controls().jumpAddress = "0";
    bench.SetTransfer(16384, 6912, 0);
    EXPECT_EQ(OnTxBlock(bench.session), Outcome::Done);
    EXPECT_EQ(bench.board.Unmet(), "");
    EXPECT_TRUE(bench.ui.Messages().empty());
    EXPECT_EQ(bench.session.Controls().status, "Sending 6912 Bytes... [OK]");
    EXPECT_EQ(bench.session.Controls().jumpAddress, "16384");
    EXPECT_EQ(bench.session.Transfer().reloadAddress, 16384);
}

TEST(SendBlock, FailuresOfTheBoard)
{
    const Bytes data = Pattern(100);
    // Bank, address and length here must agree with the transfer set up in the loop below, since
    // the board compares the header byte by byte.
    const Bytes header = Header(0, 32768, 100);
    const Bytes body = data + Le16(BlockSum(data.data(), data.size()));
    // Each script is a plain function pointer, so its lambda can capture nothing; the letter,
    // header and body reach it as parameters instead.
    struct Case {
        const char* name;
        uint8_t letter;
        void (*script)(CScriptedBoard&, uint8_t, const Bytes&, const Bytes&);
        BlockRun result;
        const char* box;
        const char* lastLine;
    } cases[] = {
        {"unknown command: one try, no resync", 'R',
         [](CScriptedBoard& b, uint8_t l, const Bytes&, const Bytes&) { b.Expect(B({l}), B("?")); },
         BlockRun::Failed, "Command Not Recognized.", "\r\nUnknown Command."},
        {"no flash ROM: no further try", 'F',
         [](CScriptedBoard& b, uint8_t l, const Bytes& h, const Bytes&) {
             // '#' in answer to the header ends the command after one try, though the line is
             // still resynchronised. The same '#' after the data, in a later case, is an ordinary
             // wrong reply and is tried again.
             b.Expect(B({l}), B("p")).Expect(h, B("#")).Expect(B({0}), B("?"));
         },
         BlockRun::Failed, "No Flashrom Installed.", "\r\nNo Flashrom Installed."},
        {"no acknowledge after the header", 'R',
         [](CScriptedBoard& b, uint8_t l, const Bytes& h, const Bytes&) {
             // The body is never expected here: without '*' after the header, the data must not be
             // sent.
             for (int i = 0; i < 3; ++i)
                 b.Expect(B({l}), B("p")).Expect(h, B("x")).Expect(B({0}), B("?"));
         },
         BlockRun::Failed, "Sync Error.", "\r\nSync Error."},
        {"wrong reply after the data", 'R',
         [](CScriptedBoard& b, uint8_t l, const Bytes& h, const Bytes& d) {
             // A wrong answer once the data is out counts as BadData, not Failed. The message box
             // has no full stop while the status line has one, and both texts are compared
             // exactly.
             for (int i = 0; i < 3; ++i)
                 b.Expect(B({l}), B("p")).Expect(h, B("*")).Expect(d, B("#")).Expect(B({0}), B("?"));
         },
         BlockRun::BadData, "Communication Error", "\r\nCommunication Error."},
        {"second try good", 'R',
         [](CScriptedBoard& b, uint8_t l, const Bytes& h, const Bytes& d) {
             // A failure followed by a good try leaves no trace for the user: the result is Done
             // and no box is shown.
             b.Expect(B({l}), B("p")).Expect(h, B("*")).Expect(d, B("#")).Expect(B({0}), B("?"));
             b.Expect(B({l}), B("p")).Expect(h, B("*")).Expect(d, B("*"));
         },
         BlockRun::Done, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBench bench;
        c.script(bench.board, c.letter, header, body);
        bench.Start();
        bench.LogInQuietly();
        // The data sits at offset 500, not at the start of the buffer, so a send that ignored the
        // offset would put other bytes on the line.
        std::copy(data.begin(), data.end(), bench.session.Transfer().buffer.begin() + 500);
        bench.SetTransfer(32768, 100, 500);
        bench.session.Transfer().bank = 0;
        std::string status;
        // The log-in has already been made, and true is passed; the test that passes false expects
        // the log-in exchange on the line before the block.
        EXPECT_EQ(SendBlock(bench.session, status, true, c.letter), c.result);
        EXPECT_EQ(bench.ui.Messages(),
                  c.result != BlockRun::Done ? std::vector<std::string>{c.box} : std::vector<std::string>{});
        EXPECT_EQ(bench.board.Unmet(), "");
        const std::string& shown = bench.ui.statuses.back();
        // Only the end of the text is compared. For the good case lastLine is empty, so this
        // compares two empty strings and leaves the status unchecked.
        EXPECT_EQ(shown.substr(shown.size() - std::string(c.lastLine).size()), c.lastLine);
    }
}

TEST(SendBlock, NoPromptThreeTimes)
{
    CBench bench;
    // The board ignores 'R' but answers the resync, and this sign of life is what earns the second
    // and third try.
    for (int i = 0; i < 3; ++i)
        bench.board.Expect(B("R")).Expect(B({0}), B("?"));
    bench.Start();
    bench.LogInQuietly();
    bench.SetTransfer(16384, 10, 0);
    std::string status;
    EXPECT_EQ(SendBlock(bench.session, status, true, 'R'), BlockRun::Failed);
    EXPECT_EQ(bench.ui.Messages(), std::vector<std::string>{"No Reply or Sync Error."});
    EXPECT_EQ(bench.board.Unmet(), "");
}

TEST(SendBlock, KeepsTheBankAcrossItsLogIn)
{
    CBench bench;
    // The log-in runs inside SendBlock, after the bank was chosen. The answer to 'S' begins with
    // 7, so if the log-in replaced the chosen bank 3 with that value, the header would no longer
    // match. The buffer was never filled, hence four kFill bytes and a sum of four times kFill.
    bench.board.Expect(B("U"), B("*")).ExpectSecret(bench.LoginSequence(), B("*"))
        .Expect(B("S"), B({0x07, 0, 0, 0, 0, '*'}))
        .Expect(B("R"), B("p")).Expect(Header(3, 49152, 4), B("*")).Expect(Bytes(4, CBench::kFill) + Le16(4 * CBench::kFill), B("*"));
    bench.Start();
    bench.SetTransfer(49152, 4, 0);
    bench.session.Transfer().bank = 3;
    std::string status;
    EXPECT_EQ(SendBlock(bench.session, status, false, 'R'), BlockRun::Done);
    EXPECT_EQ(bench.board.Unmet(), "");
}

TEST(TransferButtons, RefuseBadLengthsAndRangesBeforeSending)
{
    // The lengths are ones that would look valid if cut to 16 bits: 65581 would become 45, 65537
    // would become 1 and -1 would become 65535. They must be refused before any such cut. A buffer
    // range is judged by its end as well as its start: 517395 + 6912 = 524307 is too far.
    struct Case {
        const char* length;
        const char* offset;
        const char* boxStart;
    } cases[] = {
        {"0", "0", "Please specify a Block Length > 0"},
        {"65581", "0", "Block Length too big"},
        {"-1", "0", "Block Length too big"},
        {"65537", "0", "Block Length too big: a block header"},
        {"100", "-1", "Buffer Address -1 with Length 100 lies outside"},
        {"6912", "517395", "Buffer Address 517395 with Length 6912 lies outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.length) + " at " + c.offset);
        CBench bench;
        bench.Start();
        bench.LogInQuietly();
        bench.session.Controls().length = c.length;
        bench.session.Controls().bufferAddress = c.offset;
        EXPECT_EQ(OnTxBlock(bench.session), Outcome::Refused);
        EXPECT_EQ(OnRxBlock(bench.session), Outcome::Refused);
        // One box from each of the two handlers. With no box at all the loop below would check
        // nothing, so the count comes first.
        ASSERT_EQ(bench.ui.Messages().size(), 2u);
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means the message begins with boxStart; the rest of its text is free.
        for (const std::string& m : bench.ui.Messages())
            EXPECT_EQ(m.rfind(c.boxStart, 0), 0u) << m;
        EXPECT_EQ(bench.board.Unmet(), "");  // nothing reached the board
    }
}

TEST(TransferButtons, AddressIsCutTo16Bits)
{
    CBench bench;
    // 70000 - 65536 = 4464 is the address expected in the header. With a single byte of data, the
    // sum is that byte itself.
    bench.board.Expect(B("R"), B("p")).Expect(Header(0, 4464, 1), B("*")).Expect(B({CBench::kFill}) + Le16(CBench::kFill), B("*"));
    bench.Start();
    bench.LogInQuietly();
    bench.session.Controls().zxAddress = "70000";
    bench.session.Controls().length = "1";
    EXPECT_EQ(OnTxBlock(bench.session), Outcome::Done);
    // The cut address is also written back to its field, so the user sees where the block really
    // went.
    EXPECT_EQ(bench.session.Controls().zxAddress, "4464");
    EXPECT_EQ(bench.board.Unmet(), "");
}

TEST(TransferButtons, JumpLeavesTheMonitor)
{
    CBench bench;
    // 4660 is 0x1234, sent low byte first. No answer is scripted: a jump counts as done once the
    // line has taken its three bytes.
    bench.board.Expect(B({'J', 0x34, 0x12}));
    bench.Start();
    bench.LogInQuietly();
    bench.session.Controls().jumpAddress = "4660";
    EXPECT_EQ(OnJump(bench.session), Outcome::Done);
    // After the jump the monitor no longer runs, so the session must count as logged out and the
    // button must offer the log-in again.
    EXPECT_FALSE(bench.session.Link().loggedIn);
    EXPECT_EQ(bench.session.Controls().logInButton, "Log IN");
    EXPECT_EQ(bench.ui.Messages(), std::vector<std::string>{"JP Command sent."});
    EXPECT_EQ(bench.board.Unmet(), "");
}

TEST(TransferFields, PresetsAndKeepAddress)
{
    using P = Preset;
    // Presets that name an area set its length too, while the two plain addresses leave the length
    // as it was. The offset is always rewritten: to the address when keep is ticked, to 0
    // otherwise.
    struct Case {
        P preset;
        bool keep;
        const char *address, *length, *offset;
    } cases[] = {
        {P::RomSpace, false, "0", "16384", "0"},
        {P::Area0x8000, false, "32768", "32768", "0"},
        {P::Area48K, false, "16384", "49152", "0"},
        {P::Upper16K, false, "49152", "16384", "0"},
        {P::Addr30000, false, "30000", "123", "0"},
        {P::Screen, true, "16384", "6912", "16384"},
        {P::Addr40000, true, "40000", "123", "40000"},
    };
    for (const Case& c : cases) {
        CBench bench;
        bench.Start();
        // No preset writes 123 or 77, so these values show which fields were touched: 123 survives
        // with the plain addresses, 77 in no case.
        bench.session.Controls().length = "123";
        bench.session.Controls().bufferAddress = "77";
        bench.session.Controls().keepAddress = c.keep;
        const int viewsBefore = bench.ui.viewsShown;
        EXPECT_EQ(OnPreset(bench.session, c.preset), Outcome::Done);
        EXPECT_EQ(bench.session.Controls().zxAddress, c.address);
        EXPECT_EQ(bench.session.Controls().length, c.length);
        EXPECT_EQ(bench.session.Controls().bufferAddress, c.offset);
        EXPECT_EQ(bench.session.Transfer().bufferOffset, std::stoi(c.offset));
        EXPECT_GT(bench.ui.viewsShown, viewsBefore);   // the view follows the offset
    }
}

TEST(TransferFields, KeepAddressFollowsZxAddress)
{
    CBench bench;
    bench.Start();
    // A reference, so the checks below see what the handlers write. The test plays the window's
    // part: it changes a field itself, then calls the handler for that change.
    CMainControls& c = bench.session.Controls();
    c.zxAddress = "30000";
    c.keepAddress = true;
    EXPECT_EQ(OnKeepAddress(bench.session), Outcome::Done);
    EXPECT_EQ(c.bufferAddress, "30000");
    c.zxAddress = "1234";
    OnChangeZxAddress(bench.session);
    EXPECT_EQ(c.bufferAddress, "1234");
    c.bufferAddress = "99";                  // typed while ticked: set back
    OnChangeBufferAddress(bench.session);
    EXPECT_EQ(c.bufferAddress, "1234");
    // The number used by transfers must follow the text field; the typed 99 may remain in neither.
    EXPECT_EQ(bench.session.Transfer().bufferOffset, 1234);
}
