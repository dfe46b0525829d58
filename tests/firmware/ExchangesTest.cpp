// SPDX-License-Identifier: GPL-3.0-or-later
// The bank request (with the retries of its command step) and the FPGA
// loader's exchanges against a scripted board: the exact bytes on the line
// and what each way of answering means.

#include "firmware/commands/FirmwareSteps.h"
#include "firmware/exchanges/BankExchange.h"
#include "firmware/exchanges/Loader.h"
#include "link/MonitorProtocol.h"
#include "support/Bench.h"
#include "tests/firmware/FirmwareBench.h"

#include <gtest/gtest.h>

namespace {

constexpr uint8_t kIntroducer = 0xA5;        // the default of Tarvic.ini

// Builds the board's answer to a bank request: the bank's bytes, then its block sum as two bytes.
// A nonzero sumDelta spoils only the sum, and the mask keeps it within 16 bits, so 0xFFFF plus 1
// wraps to 0.
Bytes BankReply(const Bytes& bank, int sumDelta = 0)
{
    return bank + Le16((BlockSum(bank.data(), bank.size()) + sumDelta) & 0xFFFF);
}

// A bench on the fast clock, logged in, board script still open.
struct FwBench {
    explicit FwBench(uint8_t type) : bench(type), wall(LocalTime(2024, 1, 1, 0, 0, 0, 1))
    {
        bench.session.SetClocks(clock, wall);
    }
    // Kept apart from the constructor so that a test can script the board between the two.
    // Everything the board is to expect after the login must be queued before this call.
    void Start()
    {
        bench.Start();
        bench.LogInQuietly();
    }
    CBench bench;
    CFastClock clock;
    CTestWallClock wall;
};

}  // namespace

TEST(BankExchange, AnswersOfTheBoard)
{
    const Bytes bank = Pattern(kBankBytes, 3);
    // What the board does in one try: a whole reply, a reply one byte short, or a whole reply
    // whose sum is off by one.
    enum class Try { Good, Short, BadSum };
    struct Case {
        const char* name;
        uint8_t type;
        std::vector<Try> tries;
        CBankResult::Kind kind;
        // The pauses recorded by the fast clock in ms, one for each failed try. The third bad sum
        // is followed by a pause too, although no fourth request comes.
        std::vector<int> pauses;
        const char* statusHas;
    } cases[] = {
        {"type 0 waits for 'p' first", 0, {Try::Good}, CBankResult::Kind::Ok, {}, "Receiving Bank 65...  --> OK"},
        {"type 1 sends the request at once", 1, {Try::Good}, CBankResult::Kind::Ok, {}, " --> OK"},
        {"16,385 bytes, then a good try", 1, {Try::Short, Try::Good}, CBankResult::Kind::Ok, {500}, " --> OK"},
        {"bad sum three times", 1, {Try::BadSum, Try::BadSum, Try::BadSum}, CBankResult::Kind::ChecksumError,
         {500, 500, 500}, "\r\nCheckSum Error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FwBench fw(c.type);
        CScriptedBoard& board = fw.bench.board;
        std::vector<std::string> shortLines;
        // The whole conversation is scripted up front, one round per try, so an extra or a missing
        // request shows up as a mismatch.
        for (Try t : c.tries) {
            // Type 0 gets the letter alone and must answer 'p' before the bank byte follows. Type
            // 1 gets both bytes in one go.
            if (c.type == 0)
                board.Expect(B("I"), B("p")).Expect(B({0x65}), B("*"));
            else
                board.Expect(B("I") + B({0x65}), B("*"));
            Bytes reply = BankReply(bank, t == Try::BadSum ? 1 : 0);
            // Drops the second sum byte: 16,384 + 2 - 1 = 16,385 bytes, the count the status text
            // reports.
            if (t == Try::Short)
                reply.pop_back();
            board.Say(reply);
            // After a failed try the program sends a zero byte and needs the '?' back before it
            // asks again.
            if (t != Try::Good)
                board.Expect(B({0}), B("?"));    // Resync
        }
        fw.Start();
        // The filler value makes an untouched buffer recognizable, so the check below can tell a
        // failure that wrote nothing from one that left partial data.
        Bytes out(kBankBytes, 0xE5);
        const CBankResult r = FetchBank(fw.bench.session, 'I', 0x65, 0x65, out.data());
        const std::vector<std::string>& statuses = fw.bench.ui.statuses;
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(out, r.ok() ? bank : Bytes(kBankBytes, 0xE5));   // a failure leaves it alone
        EXPECT_EQ(fw.clock.pauses, c.pauses);
        ASSERT_FALSE(statuses.empty());
        EXPECT_NE(statuses.back().find(c.statusHas), std::string::npos) << statuses.back();
        // The short reply's message is looked up by position because the good try after it adds
        // later statuses. The check on the last status alone would miss it.
        if (c.tries.front() == Try::Short) {
            EXPECT_EQ(statuses[1], "Receiving Bank 65... \r\nReceived just 16385 bytes.");
        }
        EXPECT_EQ(board.Unmet(), "");
    }
}

TEST(BankExchange, ABoardSilentAfterAShortReplyGetsNoMoreTries)
{
    FwBench fw(1);
    Bytes reply = BankReply(Pattern(kBankBytes, 3));
    reply.pop_back();
    // No answer to the zero bytes is scripted here, unlike in AnswersOfTheBoard, so the line can't
    // be brought back in step.
    fw.bench.board.Expect(B("I") + B({0x65}), B("*")).Say(reply);   // the fillers after it go unanswered
    fw.Start();
    Bytes out(kBankBytes);
    const CBankResult r = FetchBank(fw.bench.session, 'I', 0x65, 0x65, out.data());
    EXPECT_EQ(r.kind, CBankResult::Kind::ShortReply);
    EXPECT_EQ(fw.clock.pauses, std::vector<int>{500});   // one recovery, given up: no second pause
    const Bytes sent = fw.bench.board.Received();
    // Guards the iterators below, which step past the two request bytes, and proves that at least
    // one filler was sent.
    ASSERT_GT(sent.size(), 2u);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 2), B("I") + B({0x65}));
    // Compared with zeros of the same length, so the number of fillers is left open while a second
    // 'I' among them would fail.
    EXPECT_EQ(Bytes(sent.begin() + 2, sent.end()), Bytes(sent.size() - 2, 0));   // fillers only, no second request
}

TEST(BankExchange, RefusalsAreNotRetried)
{
    // Answers that end the request at the first try. Each kind is also checked through the text
    // that BankProblem gives for it.
    struct Case {
        const char* name;
        uint8_t type;
        Bytes afterLetter;                   // type 0: the answer to the letter
        Bytes afterRequest;
        CBankResult::Kind kind;
        const char* message;
    } cases[] = {
        {"'?' to the request", 1, {}, B("?"), CBankResult::Kind::NotRecognized, "Command was Not Recognized."},
        {"no 'p' on type 0", 0, B("?"), {}, CBankResult::Kind::NotRecognized, "Command was Not Recognized."},
        {"'#' instead of '*'", 1, {}, B("#"), CBankResult::Kind::NoAcknowledge, "Communication error"},
        {"no answer to the request", 1, {}, {}, CBankResult::Kind::NoAcknowledge, "Communication error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FwBench fw(c.type);
        // Type 0 is refused after the letter, so only the letter is scripted. Type 1 has already
        // sent the bank byte by the time the answer comes.
        if (c.type == 0)
            fw.bench.board.Expect(B("I"), c.afterLetter);   // the request byte never follows
        else
            fw.bench.board.Expect(B("I") + B({0x40}), c.afterRequest);
        fw.Start();
        Bytes out(kBankBytes);
        const CBankResult r = FetchBank(fw.bench.session, 'I', 0x40, 0x40, out.data());
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_STREQ(BankProblem(r), c.message);
        // Each failed try in AnswersOfTheBoard leaves a 500 ms pause, so an empty list here means
        // that no retry was begun.
        EXPECT_TRUE(fw.clock.pauses.empty());
        EXPECT_EQ(fw.bench.board.Unmet(), "");
    }
}

TEST(Loader, HandshakeAndIntroducer)
{
    {
        SCOPED_TRACE("'*' to U: the introducer and the letter follow");
        FwBench fw(1);
        fw.bench.board.Expect(B("U"), B("*")).ExpectSecret(B({kIntroducer}) + B("b"));
        fw.Start();
        EXPECT_EQ(FpgaCommand(LoaderOf(fw.bench.session), 'b').kind, CHandshakeResult::Kind::Ok);
        EXPECT_EQ(fw.bench.board.Unmet(), "");
    }
    using Handshake = CHandshakeResult::Kind;
    // "#*" is refused although a '*' follows: the acknowledge has to come first. An empty answer
    // is told apart from a wrong one.
    const std::pair<Bytes, Handshake> refusals[] = {
        {B("?"), Handshake::WrongReply}, {B(""), Handshake::NoReply}, {B("#*"), Handshake::WrongReply}};
    for (const auto& [answer, handshake] : refusals) {
        SCOPED_TRACE("U answered " + Hex(answer));
        FwBench fw(1);
        fw.bench.board.Expect(B("U"), answer);
        fw.Start();
        EXPECT_EQ(FpgaCommand(LoaderOf(fw.bench.session), 'b').kind, handshake);
        EXPECT_EQ(fw.bench.board.Unmet(), "");
        EXPECT_EQ(fw.bench.board.Received(), B("U"));   // no introducer went out
    }
}

TEST(Loader, BlockAndFlashCommands)
{
    const Bytes block = Pattern(Loader::kBlockSize, 9);
    // Scripts the opening that the loader commands below share: 'U' answered by '*', then the
    // introducer and the command's letter. What follows it is the command's own part.
    auto open = [](CScriptedBoard& board, char letter) {
        board.Expect(B("U"), B("*")).ExpectSecret(B({kIntroducer}) + B({letter}));
    };
    struct BlockCase {
        const char* name;
        Bytes answer;
        CFpgaBlockResult::Kind result;
    } blockCases[] = {
        {"'*' after the sum", B("*"), CFpgaBlockResult::Kind::Ok},
        {"no answer", {}, CFpgaBlockResult::Kind::NoReply},
        {"'#' after the sum", B("#"), CFpgaBlockResult::Kind::BadAcknowledge},
    };
    for (const BlockCase& c : blockCases) {
        SCOPED_TRACE(c.name);
        FwBench fw(1);
        open(fw.bench.board, 'g');
        // The sum covers the block alone, without the handshake bytes, and goes out right behind
        // it. The acknowledge is expected only after both.
        fw.bench.board.Expect(block + Le16(BlockSum(block.data(), block.size())), c.answer);
        fw.Start();
        EXPECT_EQ(SendLoaderBlock(LoaderOf(fw.bench.session), block.data(), Loader::kBlockSize).kind, c.result);
        EXPECT_EQ(fw.bench.board.Unmet(), "");
    }

    for (uint8_t type : {1, 3}) {
        SCOPED_TRACE("erase on type " + std::to_string(type));
        FwBench fw(type);
        open(fw.bench.board, 'e');
        fw.bench.board.Expect(B({0x07}), B("*"));
        fw.Start();
        EXPECT_EQ(EraseSector(LoaderOf(fw.bench.session), fw.clock, type, 7).kind, CFlashWaitResult::Kind::Ok);
        // Only type 3 adds a fixed 3,000 ms pause to the erase; type 1 just waits for the '*'. The
        // pause is recorded, not sat through.
        EXPECT_EQ(fw.clock.pauses, type == 3 ? std::vector<int>{3000} : std::vector<int>{});
        EXPECT_EQ(fw.bench.board.Unmet(), "");
    }
    {
        SCOPED_TRACE("program says nothing within 10 s");
        FwBench fw(1);
        open(fw.bench.board, 'p');
        fw.bench.board.Expect(B({0x01, 0x40}));   // page high byte first
        fw.Start();
        // The time limit is measured on the clock the session was given, because its waits run on
        // that clock and not in real time.
        const int64_t from = fw.clock.NowMs();
        EXPECT_EQ(ProgramPages(LoaderOf(fw.bench.session), 0x0140).kind, CFlashWaitResult::Kind::TimedOut);
        EXPECT_GE(fw.clock.NowMs() - from, 10000);
        EXPECT_EQ(fw.bench.board.Unmet(), "");
    }
    {
        SCOPED_TRACE("read one byte short");
        FwBench fw(1);
        open(fw.bench.board, 'r');
        fw.bench.board.Expect(B({0x0F, 0x00}), Bytes(block.begin(), block.end() - 1));
        fw.Start();
        Bytes out(Loader::kBlockSize, 0x11);
        const CFlashReadResult read = ReadPages(LoaderOf(fw.bench.session), 0x0F00, out.data());
        // A short read is not fixed to one result kind here. It must differ from a failed
        // handshake, and the caller learns of the shortfall from the received count.
        EXPECT_NE(read.kind, CFlashReadResult::Kind::NoHandshake);
        EXPECT_EQ(read.received, Loader::kBlockSize - 1);
        // The bytes that did arrive are delivered in place. The last one is left out because
        // nothing came in for it.
        EXPECT_EQ(Bytes(out.begin(), out.end() - 1), Bytes(block.begin(), block.end() - 1));
        EXPECT_EQ(fw.bench.board.Unmet(), "");
    }
}
