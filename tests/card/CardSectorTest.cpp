// SPDX-License-Identifier: GPL-3.0-or-later
// The card's sector exchanges against a scripted board: the bytes on the
// line, the attempts, the Resync between them and the one message.

#include "card/commands/CardHandlers.h"
#include "link/MonitorProtocol.h"
#include "support/Bench.h"

#include <gtest/gtest.h>

namespace {

// These tests play the board's side of the line from a script and check what the sector reads,
// sector writes and the store search make of its answers. Each run takes a fresh bench, queues the
// expected bytes and their replies attempt by attempt, then starts, logs in and calls the handler.
// The outcome is judged by the returned result, the messages shown and the script having nothing
// unmet. The script helpers add the Resync that follows a failed attempt, so a test lists only how
// the attempts go.
Bytes Address(int64_t sector)
{
    // High byte first: 0x123456 goes out as 12 34 56. The block sums go the other way round, low
    // byte first.
    return B({int(sector >> 16) & 0xFF, int(sector >> 8) & 0xFF, int(sector) & 0xFF});
}

// How the board answers one attempt of 'Z'.
enum class Rd { Good, BadSum, Short, NotStar, Hash, Refuse, Silent, Gone };

// Queues one attempt, so a caller with three tries calls it three times, in the order the attempts
// are to happen.
void ScriptRead(CScriptedBoard& board, int64_t sector, const Bytes& data, Rd how)
{
    if (how == Rd::Gone) {
        // The Resync's two fillers hear nothing either (the test clock
        // passes its two seconds of silence).
        board.Expect(B("Z"));
        board.Expect(B({0}));
        board.Expect(B({0}));
        return;
    }
    // Unlike Gone, the first filler is answered here, so one is enough to end the Resync and the
    // handler may ask again.
    if (how == Rd::Silent) {
        board.Expect(B("Z"));
        board.Expect(B({0}), B("?"));
        return;
    }
    // The '?' is an answer to the letter itself: no address follows, and one Resync ends the
    // exchange.
    if (how == Rd::Refuse) {
        board.Expect(B("Z"), B("?"));
        board.Expect(B({0}), B("?"));
        return;
    }
    board.Expect(B("Z"), B("*"));
    // The sum is kept in 16 bits: 512 bytes of 0xFF add up to 0x1FE00, of which 0xFE00 is sent.
    const uint16_t sum = BlockSum(data.data(), data.size());
    // A full reply is 515 bytes: the '*', 512 of data and two of sum. BadSum flips one bit of the
    // sum, so it mismatches whatever the data holds.
    Bytes reply = B("*") + data + Le16(how == Rd::BadSum ? sum ^ 0x0100 : sum);
    if (how == Rd::Short)
        reply.resize(reply.size() - 1);
    // The sum covers the data only, so it stays right when the lead byte is changed.
    if (how == Rd::NotStar)
        reply[0] = 'X';
    if (how == Rd::Hash)
        reply = B("#");
    board.Expect(Address(sector), reply);
    if (how != Rd::Good)
        board.Expect(B({0}), B("?"));        // Resync after the failed attempt
}

// NoAnswer and WrongAnswer fail at the letter 'X', before any data is sent; NoAck and BadAck fail
// after the whole block has gone out.
enum class Wr { Good, NoAnswer, WrongAnswer, NoAck, BadAck };

void ScriptWrite(CScriptedBoard& board, int64_t sector, const Bytes& data, Wr how)
{
    if (how == Wr::NoAnswer) {
        board.Expect(B("X"));
        board.Expect(B({0}), B("?"));
        return;
    }
    if (how == Wr::WrongAnswer) {
        board.Expect(B("X"), B("!"));
        board.Expect(B({0}), B("?"));
        return;
    }
    board.Expect(B("X"), B("*"));
    // The address follows the data here, and the sum is taken over both: 515 bytes, then two of
    // sum.
    Bytes out = data + Address(sector);
    out = out + Le16(BlockSum(out.data(), out.size()));
    // The empty reply stands for NoAck: the board takes the block and says nothing.
    board.Expect(out, how == Wr::Good ? B("*") : how == Wr::BadAck ? B("#") : Bytes{});
    if (how != Wr::Good)
        board.Expect(B({0}), B("?"));
}

template <class T>
std::vector<T> Times(int n, T t) { return std::vector<T>(n, t); }

}  // namespace

TEST(ReadCardSector, AnswersOfTheBoard)
{
    const Bytes zeros(512, 0);
    struct Case {
        const char* name;
        Bytes data;
        std::vector<Rd> tries;
        bool ok;
        std::vector<std::string> boxes;
    } cases[] = {
        {"a sector lands whole", Pattern(512), {Rd::Good}, true, {}},
        {"an all-zero sector sums to 0", zeros, {Rd::Good}, true, {}},
        {"sum over 0xFFFF compared in 16 bits", Bytes(512, 0xFF), {Rd::Good}, true, {}},
        {"one bad sum, then a good try", Pattern(512), {Rd::BadSum, Rd::Good}, true, {}},
        {"bad sum on every try", Pattern(512), Times(3, Rd::BadSum), false, {"CheckSum Error."}},
        {"short on every try", Pattern(512), Times(3, Rd::Short), false, {"No Reply"}},
        {"right sum, wrong lead byte", Pattern(512), Times(3, Rd::NotStar), false, {"Communication Error."}},
        {"'#' every time fails without a word", Pattern(512), Times(3, Rd::Hash), false, {}},
        {"no '*' to the letter: no further try", Pattern(512), {Rd::Refuse}, false,
         {"Communication Error or NO Card."}},
        // Silence may be a reply the line swallowed: asked again.
        {"silence to the letter is asked again", Pattern(512), {Rd::Silent, Rd::Good}, true, {}},
        {"silence to the letter every time", Pattern(512), Times(3, Rd::Silent), false,
         {"Communication Error or NO Card."}},
        {"the last try's failure is the one told", Pattern(512), {Rd::Hash, Rd::Hash, Rd::Short}, false,
         {"No Reply"}},
        // Nothing answers the Resync's fillers either: no further attempt.
        {"a board that falls silent is not asked again", Pattern(512), {Rd::Gone}, false,
         {"Communication Error or NO Card."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBench bench;
        for (Rd how : c.tries)
            ScriptRead(bench.board, 0x123456, c.data, how);
        bench.Start();
        bench.LogInQuietly();
        // Prefilled with a value other than zero, so that a failed read which cleared or partly
        // filled the buffer would show.
        Bytes out(512, 0xE5);
        const CSectorResult result = ReadCardSector(bench.session, 0x123456, out.data());
        EXPECT_EQ(result.ok(), c.ok);
        // The whole list is compared, so three failed attempts must still give a single message,
        // or none for '#'.
        EXPECT_EQ(bench.ui.Messages(), c.boxes);
        EXPECT_EQ(out, c.ok ? c.data : Bytes(512, 0xE5));   // a failed read leaves it alone
        EXPECT_EQ(bench.board.Unmet(), "");
    }
}

TEST(WriteCardSector, AnswersOfTheBoard)
{
    // Sector 0x123456 has three different address bytes, so a swapped order would show; 7 fills
    // only the last one.
    struct Case {
        const char* name;
        int64_t sector;
        Bytes data;
        std::vector<Wr> tries;
        bool ok;
        std::vector<std::string> boxes;
    } cases[] = {
        {"written and acknowledged", 0x123456, Pattern(512), {Wr::Good}, true, {}},
        {"a wrong answer to the letter is tried again", 7, Pattern(512), {Wr::WrongAnswer, Wr::Good}, true, {}},
        {"wrong answer every time", 7, Pattern(512), Times(3, Wr::WrongAnswer), false, {"Communication Error."}},
        {"no acknowledge every time", 7, Pattern(512), Times(3, Wr::NoAck), false, {"No Reply"}},
        {"'#' instead of the acknowledge", 7, Pattern(512), {Wr::BadAck, Wr::BadAck, Wr::BadAck}, false,
         {"Communication Error."}},
        // A '*' the line swallowed costs one attempt, not the sector.
        {"silence to the letter is asked again", 7, Pattern(512), {Wr::NoAnswer, Wr::Good}, true, {}},
        {"silence to the letter every time", 7, Pattern(512), Times(3, Wr::NoAnswer), false, {"No Reply"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBench bench;
        for (Wr how : c.tries)
            ScriptWrite(bench.board, c.sector, c.data, how);
        bench.Start();
        bench.LogInQuietly();
        EXPECT_EQ(WriteCardSector(bench.session, c.sector, c.data.data()).ok(), c.ok);
        EXPECT_EQ(bench.ui.Messages(), c.boxes);
        EXPECT_EQ(bench.board.Unmet(), "");
    }
}

TEST(WriteCardSector, SumCoversTheAddressBytes)
{
    // An all-zero sector written to sector 1 sums to 0x0001.
    CBench bench;
    // The bytes are spelled out instead of going through ScriptWrite, so the check does not lean
    // on BlockSum. A sum over the data alone would be 0x0000 and not match.
    bench.board.Expect(B("X"), B("*")).Expect(Bytes(512, 0) + B({0, 0, 1}) + B({0x01, 0x00}), B("*"));
    bench.Start();
    bench.LogInQuietly();
    const Bytes zeros(512, 0);
    EXPECT_TRUE(WriteCardSector(bench.session, 1, zeros.data()).ok());
    EXPECT_EQ(bench.board.Unmet(), "");
}

TEST(CardSectors, NumbersBeyond24BitsAreRefusedWithoutAByte)
{
    CBench bench;
    bench.Start();
    bench.LogInQuietly();
    Bytes data(512, 0);
    // The first number past the three address bytes, and one below zero. Cut to 24 bits they would
    // become sectors 0 and 0xFFFFFF.
    for (int64_t sector : {int64_t(0x1000000), int64_t(-1)}) {
        SCOPED_TRACE(sector);
        bench.ui.Clear();
        EXPECT_EQ(ReadCardSector(bench.session, sector, data.data()).kind, CSectorResult::Kind::OutOfRange);
        EXPECT_EQ(WriteCardSector(bench.session, sector, data.data()).kind, CSectorResult::Kind::OutOfRange);
        // One message from the read and one from the write. It is an ASSERT because the next line
        // indexes the list.
        ASSERT_EQ(bench.ui.Messages().size(), 2u);
        EXPECT_NE(bench.ui.Messages()[0].find("16,777,215"), std::string::npos);
    }
    EXPECT_EQ(bench.board.Unmet(), "");
    EXPECT_EQ(bench.board.Received(), Bytes{});
}

// A run's data sector is called again while it keeps failing, silently: the
// run tells the failure once, in its log and summary. Each call is up to
// three attempts with their Resyncs.
TEST(ReadDataSector, RepeatsSilentlyUntilItGoesOrCannot)
{
    // `tries` runs across calls: in the second case three bad sums use up the first call and the
    // good one belongs to the second.
    struct Case {
        const char* name;
        std::vector<Rd> tries;
        bool ok;
        int calls;
    } cases[] = {
        {"good at once", {Rd::Good}, true, 1},
        {"good in the second call", {Rd::BadSum, Rd::BadSum, Rd::BadSum, Rd::Good}, true, 2},
        {"a bad sum every time: ten calls", Times(3 * kSectorCalls, Rd::BadSum), false, kSectorCalls},
        {"no card: one call of one attempt", {Rd::Refuse}, false, 1},
        {"silence to the letter: one call of three attempts", Times(3, Rd::Silent), false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBench bench;
        for (Rd how : c.tries)
            ScriptRead(bench.board, 77, Pattern(512), how);
        bench.Start();
        bench.LogInQuietly();
        Bytes out(512, 0);
        const CSectorCalls read = ReadDataSector(bench.session, 77, out.data());
        EXPECT_EQ(read.ok(), c.ok);
        EXPECT_EQ(read.calls, c.calls);
        // The same failures put up a message when ReadCardSector is called directly.
        EXPECT_TRUE(bench.ui.Messages().empty());
        EXPECT_EQ(bench.board.Unmet(), "");
    }
}

TEST(LocateCardLayout, FindsTheSignatureAtEachStandardOffset)
{
    // The signature is 55 AA in the first two bytes of the sector after the offset, which is why
    // the reads are scripted at offset + 1.
    Bytes signature(512, 0);
    signature[0] = 0x55;
    signature[1] = 0xAA;
    const Bytes plain = Pattern(512);
    // In sectors of 512 bytes these are 0, 256 and 512 MB.
    for (int64_t at : {int64_t(0), int64_t(524288), int64_t(1048576)}) {
        SCOPED_TRACE(at);
        CBench bench;
        // Offsets are tried in rising order, so each earlier one needs its own good read without a
        // signature. For 1048576 the reads are sectors 1, 524289 and 1048577.
        for (int64_t p = 0; p < at; p += 524288)
            ScriptRead(bench.board, p + 1, plain, Rd::Good);
        ScriptRead(bench.board, at + 1, signature, Rd::Good);
        bench.Start();
        bench.LogInQuietly();
        const CStoreSearch search = LocateCardLayout(bench.session);
        EXPECT_EQ(search.kind, CStoreSearch::Kind::Found);
        // The base is the offset itself, not the sector that held the signature.
        EXPECT_EQ(search.base, at);
        EXPECT_EQ(bench.board.Unmet(), "");
        EXPECT_TRUE(bench.ui.Messages().empty());
    }
}

TEST(LocateCardLayout, EndsAtTheFirstReadThatFails)
{
    // Nothing at 0 MB, then the card ends: '#' on every attempt, silently.
    CBench bench;
    ScriptRead(bench.board, 1, Pattern(512), Rd::Good);
    // Three '#' replies use up the attempts of one read. Sector 1048577 is not scripted, as the
    // search must stop before the third offset.
    for (int i = 0; i < 3; ++i)
        ScriptRead(bench.board, 524289, Pattern(512), Rd::Hash);
    bench.Start();
    bench.LogInQuietly();
    EXPECT_EQ(LocateCardLayout(bench.session).kind, CStoreSearch::Kind::NotFound);
    EXPECT_TRUE(bench.ui.Messages().empty());
    EXPECT_EQ(bench.board.Unmet(), "");
}
