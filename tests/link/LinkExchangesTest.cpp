// SPDX-License-Identifier: GPL-3.0-or-later
// The log-in, log-out and resynchronising exchanges on their own: what each
// sends, and what it makes of the board's answers. The commands' messages
// and the log-in state are LogInTest's.

#include "link/exchanges/LogInExchange.h"
#include "link/exchanges/ResyncExchange.h"
#include "support/Bench.h"

#include <gtest/gtest.h>

TEST(LogInExchange, AnswerToU)
{
    const struct {
        Bytes answer;
        CLogInResult::Kind expected;
    } cases[] = {
        {B("*"), CLogInResult::Kind::Ok}, {B("?"), CLogInResult::Kind::AlreadyIn},
        {B("#"), CLogInResult::Kind::ResyncFirst},  {B("!"), CLogInResult::Kind::Other},
        {{}, CLogInResult::Kind::Silent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.answer.begin(), c.answer.end()));
        CBench bench;
        bench.board.Expect(B("U"), c.answer);
        bench.Start();
        EXPECT_EQ(SendLogIn(bench.session.Link().port).kind, c.expected);
        EXPECT_EQ(bench.board.Unmet(), "");
    }
}

// Only a log-out byte that brought nothing at all, on a line that is still
// there, is followed by the filler that tells a monitor that was not logged
// in from no board.
TEST(LogInExchange, LogOutAndItsProbe)
{
    const struct {
        const char* name;
        uint8_t mode;
        Bytes answer;
        bool probe;
        bool fillerSent;
        Bytes answerToFiller;
        CLogOutResult::Kind result;
    } cases[] = {
        {"acknowledged, with the interrupt mode", 2, B("*"), true, false, {}, CLogOutResult::Kind::Ok},
        {"silent, then '!' to the filler", 0, {}, true, true, B("!"), CLogOutResult::Kind::WasNotLoggedIn},
        {"silent, and silent to the filler", 0, {}, true, true, {}, CLogOutResult::Kind::Failed},
        {"silent, another byte to the filler", 1, {}, true, true, B("?"), CLogOutResult::Kind::Failed},
        {"silent, not asked to probe", 0, {}, false, false, {}, CLogOutResult::Kind::Failed},
        {"a wrong byte is no silence: no filler", 0, B("x"), true, false, {}, CLogOutResult::Kind::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBench bench;
        bench.board.Expect(B({0x1B + c.mode}), c.answer);
        if (c.fillerSent)
            bench.board.Expect(B({0}), c.answerToFiller);
        bench.Start();
        const CLogOutResult out = SendLogOut(bench.session.Link().port, c.mode, c.probe);
        EXPECT_EQ(out.kind, c.result);
        // The reply kept is the log-out byte's, never the filler's.
        EXPECT_EQ(out.reply.replied(), !c.answer.empty());
        if (!c.answer.empty()) {
            EXPECT_EQ(out.reply.byte, c.answer[0]);
        }
        EXPECT_EQ(bench.board.Unmet(), "");
    }
}

// A resynchronisation that a '!' interrupts goes on after the log-in with the
// fillers it has left, and the silence it counts runs from the last byte heard.
TEST(ResyncExchange, BudgetCarriesAcrossAnInterruption)
{
    CBench bench;
    bench.board.Expect(B({0}), B("x")).Expect(B({0}), B("!")).Expect(B({0}), B("?"));
    bench.Start();
    CSerialPort& port = bench.session.Link().port;
    CResyncBudget budget = StartResync(bench.clock);
    EXPECT_EQ(SendFillers(port, bench.clock, budget).kind, CFillerResult::Kind::NotLoggedIn);
    EXPECT_EQ(budget.fillersLeft, kResyncFillers - 2);
    EXPECT_EQ(SendFillers(port, bench.clock, budget).kind, CFillerResult::Kind::Ok);
    EXPECT_EQ(budget.fillersLeft, kResyncFillers - 3);
    EXPECT_EQ(bench.board.Unmet(), "");
}

TEST(ResyncExchange, WhereFillersEnd)
{
    const struct {
        const char* name;
        int fillersLeft;
        int heardMsAgo;                      // when the board was last heard, before the first filler
        std::vector<Bytes> answers;          // one a filler sent
        CFillerResult::Kind expected;
    } cases[] = {
        {"'?' at once", kResyncFillers, 0, {B("?")}, CFillerResult::Kind::Ok},
        {"other bytes, then '?'", kResyncFillers, 0, {B("x"), B({0xAA}), B("?")}, CFillerResult::Kind::Ok},
        {"two silent fillers make two seconds", kResyncFillers, 0, {{}, {}}, CFillerResult::Kind::Silent},
        {"a byte between silences starts the count again", kResyncFillers, 0,
         {{}, B("x"), {}, {}}, CFillerResult::Kind::Silent},
        {"silence counted from the byte heard before", kResyncFillers, 1500, {{}}, CFillerResult::Kind::Silent},
        {"the last filler allowed answered 'x'", 2, 0, {B("x"), B("x")}, CFillerResult::Kind::Unsettled},
        {"the last filler allowed unanswered, not yet silent", 1, 0, {{}}, CFillerResult::Kind::Unsettled},
        {"no filler left: nothing sent", 0, 0, {}, CFillerResult::Kind::Unsettled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBench bench;
        for (const Bytes& answer : c.answers)
            bench.board.Expect(B({0}), answer);
        bench.Start();
        CResyncBudget budget = StartResync(bench.clock);
        budget.fillersLeft = c.fillersLeft;
        budget.lastHeardMs -= c.heardMsAgo;
        EXPECT_EQ(SendFillers(bench.session.Link().port, bench.clock, budget).kind, c.expected);
        EXPECT_EQ(budget.fillersLeft, c.fillersLeft - static_cast<int>(c.answers.size()));
        EXPECT_EQ(bench.board.Unmet(), "");
    }
}
