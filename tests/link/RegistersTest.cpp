// SPDX-License-Identifier: GPL-3.0-or-later
// The register request, the panel and the five writes.

#include "support/Bench.h"
#include "link/commands/LinkHandlers.h"

#include <gtest/gtest.h>

// A type 0 board answers 'S' with five register bytes and a closing '*'. The first is $7FFD, so
// 0x07 gives RAM bank 7 in the low three bits and, with bit 3 clear, screen 0.
TEST(Registers, SixByteReplyFillsThePanel)
{
    CBench bench(0);
    bench.board.Expect(B("S"), B({0x07, 0x00, 0x00, 0x00, 0x00, '*'}));
    bench.Start();
    EXPECT_EQ(RequestRegisters(bench.session), Outcome::Done);
    const CMainControls& c = bench.session.Controls();
    EXPECT_EQ(bench.session.Link().regs.ramBank, 7);
    EXPECT_EQ(c.ramBankText, "7");
    EXPECT_EQ(c.screen, 0);
    EXPECT_EQ(c.current7FFD, "$07");
    EXPECT_EQ(c.current24DF, "$00");
    EXPECT_EQ(c.memoryMapBank, "Ram_Bank 7");
    // Reading the registers also moves the transfer settings to the RAM bank the board has paged
    // in.
    EXPECT_EQ(bench.session.Transfer().bank, 7);
    EXPECT_TRUE(bench.ui.Messages().empty());
}

TEST(Registers, DerivedValues)
{
    // Type 2 sends one more register, $64DF, ahead of the '*', so a good reply is seven bytes
    // long.
    CBench bench(2);
    // $7FFD, $24DF, $34DF, $1FFD, $54DF, $64DF, '*'
    bench.board.Expect(B("S"), B({0x10, 0x2A, 0x80, 0x04, 0x65, 0x02, '*'}));
    bench.Start();
    EXPECT_EQ(RequestRegisters(bench.session), Outcome::Done);
    // The ROM bank is put together from three registers: bits 3 and up of $24DF (0x2A) give 5,
    // worth 5 * 4 = 20, bit 2 of $1FFD (0x04) adds 2 and bit 4 of $7FFD (0x10) adds 1, which makes
    // 23, or $17.
    EXPECT_EQ(bench.session.Link().regs.romBank, 23);
    EXPECT_EQ(bench.session.Controls().romBankText, "$ 17");
    // The low three bits of the same 0x2A are the clock index, here 2.
    EXPECT_EQ(bench.session.Link().regs.clockIndex, 2);
    EXPECT_EQ(bench.session.Controls().clockText, "14MHz");
    EXPECT_EQ(bench.session.Controls().value64DF, "$02");
    // "Fastpage on $C000" and "FastPage" both set: (0x65 & 0x3F) + 32 * 2
    EXPECT_EQ(bench.session.Controls().memoryMapBank, "FastPage $101");
    EXPECT_TRUE(bench.session.Controls().ddrMsbEnabled);
    EXPECT_FALSE(bench.session.Controls().flashWriteEnabled);
}

// The length expected comes from the board type. Six bytes ending in '*' would do for type 0 but
// count as no reply on type 2, while a full-length reply without the '*' is an unexpected one.
TEST(Registers, BadRepliesLeaveThePanelAlone)
{
    struct Case {
        const char* name;
        uint8_t type;
        Bytes reply;
        const char* box;
    } cases[] = {
        {"type 2 waits for seven bytes", 2, B({1, 2, 3, 4, 5, '*'}), "Richiesta registri: Nessuna risposta."},
        {"silent", 0, {}, "Richiesta registri: Nessuna risposta."},
        {"no terminator", 0, B({1, 2, 3, 4, 5, 6}), "Richiesta registri: Risposta inattesa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBench bench(c.type);
        bench.board.Expect(B("S"), c.reply);
        bench.Start();
        EXPECT_EQ(RequestRegisters(bench.session), Outcome::Failed);
        EXPECT_EQ(bench.ui.Headlines(), std::vector<std::string>{c.box});
        // The likely cause: a board type that expects another reply.
        ASSERT_EQ(bench.ui.Messages().size(), 1u);
        EXPECT_NE(bench.ui.Messages()[0].find("\nCheck Options > Hardware"), std::string::npos);
        // Two of the replies start with 1, yet the register stays 0: nothing is stored until the
        // whole reply has been accepted.
        EXPECT_EQ(bench.session.Link().regs.reg7FFD, 0);
        EXPECT_EQ(bench.session.Controls().current7FFD, "$00");
    }
}

TEST(Registers, WriteReplies)
{
    const Bytes regs = B({0x03, 0, 0, 0, 0, '*'});
    struct Case {
        const char* name;
        Bytes reply;
        // A write-protected answer is followed by a register read just as an accepted one is,
        // although the update still fails. After the other three answers no 'S' is sent.
        bool rereads;
        std::vector<std::string> boxes;
    } cases[] = {
        {"written", B("*"), true, {}},
        {"write protected", B("$"), true, {"Register is Write Protected."}},
        {"not recognised", B("?"), false, {"The command was Not Recognized."}},
        {"silent", {}, false, {"Nessuna risposta."}},
        {"something else", B("x"), false, {"Unknown Response."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBench bench;
        bench.board.Expect(B({'G', 0xE3}), c.reply);
        if (c.rereads)
            bench.board.Expect(B("S"), regs);
        bench.Start();
        bench.LogInQuietly();
        bench.session.Link().regs.reg7FFD = 0xE3;     // the panel as read: bank 3, bits 6..7 set
        bench.session.Link().regs.ramBank = 3;
        // The update builds its byte from the check boxes as well as from the register fields, so
        // the panel has to be refreshed after reg7FFD is set. Otherwise the boxes would still show
        // the starting state and not what 0xE3 holds.
        RefreshRegisterPanel(bench.session);
        EXPECT_EQ(OnUpdate7FFD(bench.session), c.reply == B("*") ? Outcome::Done : Outcome::Failed);
        EXPECT_EQ(bench.ui.Headlines(), c.boxes);
        EXPECT_EQ(bench.board.Unmet(), "");
        if (c.reply == B("$")) {             // the remedy names the check box that locks
            ASSERT_EQ(bench.ui.Messages().size(), 1u);
            EXPECT_NE(bench.ui.Messages()[0].find("\n\"Non-standard regs LOCK\" is set"), std::string::npos);
        }
    }
}

TEST(Registers, UpdateValuesFromThePanel)
{
    struct Case {
        const char* name;
        // Edits the panel state as a user would before pressing the update. The lambdas capture
        // nothing, so they convert to plain function pointers.
        void (*edit)(CSession&);
        Outcome (*update)(CSession&);
        // The command letter, then the value built from the panel. For $24DF, clock 5 fills the
        // low three bits, ROM bank 23 gives 23 / 4 = 5 times 8, and the shadow read adds 128. The
        // bank's low two bits are not sent, as they belong to $7FFD and $1FFD.
        Bytes sent;
    } cases[] = {
        {"$1FFD", [](CSession& d) { d.Controls().d0SpecialMode = d.Controls().d2RomA15 = true; },
         &OnUpdate1FFD, B({'H', 0x05})},
        {"$24DF", [](CSession& d) { d.Link().regs.clockIndex = 5; d.Link().regs.romBank = 23; d.Controls().shadowRead = true; },
         &OnUpdate24DF, B({'C', 5 + 8 * 5 + 128})},
        {"$34DF", [](CSession& d) { d.Controls().mode128K = d.Controls().regsLock = d.Controls().fastpageC000 = true; },
         &OnUpdate34DF, B({'D', 1 + 64 + 128})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBench bench;
        bench.board.Expect(c.sent, B("*")).Expect(B("S"), B({0, 0, 0, 0, 0, '*'}));
        bench.Start();
        bench.LogInQuietly();
        c.edit(bench.session);
        EXPECT_EQ(c.update(bench.session), Outcome::Done);
        EXPECT_EQ(bench.board.Unmet(), "");
        EXPECT_TRUE(bench.ui.Messages().empty());
    }
}

TEST(Registers, Update54DFSendsBothValuesThenReadsTwice)
{
    CBench bench(2);
    // The board reports 0x45 where 0x65 was written, and the update is still Done: the outcome
    // does not depend on the value read back matching the one sent.
    const Bytes regs = B({0, 0, 0, 0, 0x45, 3, '*'});
    bench.board.Expect(B({'K', 0x40 + 0x20 + 5, 3}), B("*")).Expect(B("S"), regs).Expect(B("S"), regs);
    bench.Start();
    bench.LogInQuietly();
    bench.session.Link().regs.fastPageBank = 5;
    bench.session.Link().regs.ddrMsb = 3;
    bench.session.Controls().fastPage = true;
    bench.session.Controls().ramRom = 1;
    EXPECT_EQ(OnUpdate54DF(bench.session), Outcome::Done);
    EXPECT_EQ(bench.board.Unmet(), "");
}

// The bench is not logged in and the board expects nothing, so the refusal has to come before any
// log-in or write.
TEST(Registers, NothingToUpdateOn1FFD)
{
    CBench bench;
    bench.Start();
    EXPECT_EQ(OnUpdate1FFD(bench.session), Outcome::Refused);
    EXPECT_EQ(bench.ui.Messages(), std::vector<std::string>{"Nothing to Update"});
    // The flag lives in the session and outlasts the command, so a refusal must not leave it set
    // for the next one.
    EXPECT_FALSE(bench.session.Link().skipRegisterRequest);
    EXPECT_EQ(bench.board.Unmet(), "");
}

// A log-in normally ends with a register read, which would overwrite the bank and screen chosen
// here. None is expected between the sequence and the write, so 'G' carries the panel's 3 + 8 * 1
// = 0x0B, and the only 'S' comes after it.
TEST(Registers, UpdateThatLogsInWritesThePanelNotTheBoardsValues)
{
    CBench bench;
    bench.board.Expect(B("U"), B("*")).ExpectSecret(bench.LoginSequence(), B("*"))
        .Expect(B({'G', 0x0B}), B("*")).Expect(B("S"), B({0x0B, 0, 0, 0, 0, '*'}));
    bench.Start();
    bench.session.Link().regs.ramBank = 3;
    bench.session.Controls().screen = 1;
    EXPECT_EQ(OnUpdate7FFD(bench.session), Outcome::Done);
    EXPECT_TRUE(bench.session.Link().loggedIn);
    EXPECT_EQ(bench.board.Unmet(), "");
}

TEST(Registers, UpDownControls)
{
    CBench bench;
    bench.Start();
    CCompanionDlg& d = bench.session;
    d.Link().regs.romBank = 27;
    // A negative delta raises the value. The ROM bank moves in steps of four, which keeps its low
    // two bits, and a step that would leave the range 0 to 31 is not taken: 27 goes to 31 and
    // stays there, and 3 stays 3 on the way down.
    OnRomBankSpin(d, -1);
    EXPECT_EQ(d.Link().regs.romBank, 31);
    OnRomBankSpin(d, -1);
    EXPECT_EQ(d.Link().regs.romBank, 31);
    d.Link().regs.romBank = 3;
    OnRomBankSpin(d, +1);
    EXPECT_EQ(d.Link().regs.romBank, 3);

    // The RAM bank moves by the whole delta and stops at the ends without wrapping: 0 goes to 3,
    // then 3 + 9 is held at 7, and 7 - 9 at 0.
    OnRamBankSpin(d, -3);                     // an accelerated arrow
    EXPECT_EQ(d.Link().regs.ramBank, 3);
    OnRamBankSpin(d, -9);
    EXPECT_EQ(d.Link().regs.ramBank, 7);
    OnRamBankSpin(d, +9);
    EXPECT_EQ(d.Link().regs.ramBank, 0);

    d.Link().regs.clockIndex = 7;
    // Index 7 is the last clock and 0 the lowest $64DF value, so both arrows here push against an
    // end and change nothing.
    OnClockSpin(d, -1);
    EXPECT_EQ(d.Controls().clockText, "42MHz/100");
    OnDdrMsbSpin(d, +1);
    EXPECT_EQ(d.Link().regs.ddrMsb, 0);

    // A tick not yet written goes back to the register's value.
    d.Controls().lock = true;
    OnRamBankSpin(d, -1);
    EXPECT_FALSE(d.Controls().lock);
    EXPECT_EQ(bench.board.Unmet(), "");
}
