// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The board's monitor firmware as the PC sees it on the serial line: a log-in
// state, a table of one-letter commands, and exchanges that wait for a known
// number of bytes. Bytes are taken one at a time, as they arrive; replies
// collect in an output queue that the caller sends on.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/Board.h"
#include "sim/Card.h"
#include "sim/Fault.h"
#include "sim/Firmware.h"
#include "sim/Loader.h"
#include "sim/Trace.h"

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

struct CMonitorSetup {
    std::array<uint8_t, 4> loginSequence{};
    uint8_t fpgaIntroducer = 0;
    bool flashFitted = true;                 // false: 'F' answers '#' to its header
    CCard* card = nullptr;                   // 'Z' and 'X'; none: they are unknown letters
    bool flashTimes = false;                 // the SPI flash takes a real chip's erase and program times
    std::optional<CRealTimeClock::Record> rtcStart;   // none: the host's local time
};

class CMonitor {
public:
    CMonitor(CBoard& board, const CMonitorSetup& setup, const CFaults& faults, CTrace& trace);

    void Take(uint8_t byte);
    // True when `byte`, taken next, would be read as part of the log-in sequence.
    bool IsSecret(uint8_t byte) const;
    Bytes TakeOutput()
    {
        m_loader.TakeDue(m_output);
        return std::move(m_output);
    }
    // The caller has just put bytes on the line: time-outs count from here.
    void Sent() { m_lastActivity = Clock::now(); }
    // Bytes from the PC wait to be read: the line is not silent, whenever the
    // board gets round to reading them.
    void Heard() { m_lastActivity = Clock::now(); }
    // The simulator was held up for `d` (descheduled, stopped): the line's
    // silence is counted without that time.
    void NotListening(Clock::duration d) { m_lastActivity = std::min(m_lastActivity + d, Clock::now()); }

    // When Tick next has work to do (a half-done exchange to drop, a 0xAA due).
    std::optional<Clock::time_point> NextDeadline() const;
    void Tick();

    bool WantsHangup() const { return m_wantHangup; }
    // A hang-up in the middle of a block from the PC: the line closes before
    // another byte is read (nothing of the board's is on its way).
    bool WantsHangupAtOnce() const { return m_wantHangup && m_hangupAtOnce; }
    // The line was closed (a client left, or a hang-up): a half-done exchange is dropped.
    void LineClosed();
    bool LoggedIn() const { return m_loggedIn; }

private:
    using Step = void (CMonitor::*)(const Bytes& args);
    struct CCommand {
        uint8_t letter;
        void (CMonitor::*run)(uint8_t letter);
    };
    static const CCommand kCommands[];

    // Exchange machinery
    void AtCommandLevel(uint8_t byte);
    void WhileLoggedOut(uint8_t byte);
    void Expect(size_t count, Step next);
    void ExpectBlock(size_t count, Step next);
    void Abandon();
    void Reply(Bytes bytes);
    void Reply(uint8_t byte) { Reply(Bytes{byte}); }
    void ReplyBlock(Bytes reply, size_t sumAt);
    bool BlockSumGood(const Bytes& args, size_t dataLength, uint16_t expected) const;
    void LeaveMonitor(const std::string& why);

    // Log-in and log-out
    void OnFirstAfterLogIn(const Bytes& args);
    void OnLogInRest(const Bytes& args);
    void OnLoaderLetter(const Bytes& args);
    void OnLoaderArgs(const Bytes& args);
    void LogOut(uint8_t letter);
    void AnswerUnknown(uint8_t letter);

    // Registers
    void ReadRegisters(uint8_t letter);
    void WriteRegister(uint8_t letter);
    void OnRegisterValue(const Bytes& args);
    bool WriteProtected(uint8_t letter) const;

    // Memory blocks
    void SendBlock(uint8_t letter);
    void OnSendHeader(const Bytes& args);
    void OnSendData(const Bytes& args);
    void ReceiveBlock(uint8_t letter);
    void OnReceiveHeader(const Bytes& args);
    void Jump(uint8_t letter);
    void OnJumpAddress(const Bytes& args);

    // Snapshots
    void GetZ80Registers(uint8_t letter);
    void PutZ80Registers(uint8_t letter);
    void OnZ80Registers(const Bytes& args);
    void PutInterruptData(uint8_t letter);
    void OnInterruptData(const Bytes& args);

    // Card sectors (sim/CardCommands.cpp)
    void CardRead(uint8_t letter);
    void OnCardReadAddress(const Bytes& args);
    void CardWrite(uint8_t letter);
    void OnCardWriteData(const Bytes& args);
    // Bank requests and the clock (Firmware.cpp)
    void RequestBank(uint8_t letter);
    void OnBankRequest(const Bytes& args);
    void SetClock(uint8_t letter);
    void OnClockRecord(const Bytes& args);
    void GetClock(uint8_t letter);

    CBoard& m_board;
    CMonitorSetup m_setup;
    const CFaults& m_faults;
    CTrace& m_trace;

    bool m_loggedIn = false;
    uint8_t m_interruptMode = 0;             // named by the last log-out byte

    // The exchange under way: bytes still awaited and where they go.
    size_t m_need = 0;
    Step m_next = nullptr;
    Bytes m_args;
    bool m_readingLogIn = false;
    bool m_loginFirstByte = false;
    uint8_t m_letter = 0;                    // the command letter of the exchange
    uint8_t m_bank = 0;                      // block header
    uint16_t m_address = 0;
    long m_length = 0;

    // Fault bookkeeping
    long m_commands = 0, m_replies = 0, m_blocks = 0;
    long m_cardReads = 0, m_cardWrites = 0;
    bool m_corruptIncoming = false;          // the block being received counts as a bad sum
    long m_hangupAt = -1;                    // hang up when this many bytes of it came
    bool m_wantHangup = false;
    bool m_hangupAtOnce = false;
    long m_acknowledges = 0;                 // bank requests, for bad-ack

    CLoader m_loader;
    CRealTimeClock m_rtc;

    Bytes m_output;
    Clock::time_point m_lastActivity;
};
