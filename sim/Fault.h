// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Faults injected on purpose, for reliability tests of the program. Each
// --fault option adds one; several may be given. Counts start at 1.

#include <optional>
#include <string>
#include <vector>

enum class FaultKind {
    DropByte,     // drop-byte:N[@K]  leave out byte K (default: the middle one) of the Nth reply
    BadSum,       // bad-sum:N        the Nth block's checksum is wrong
    Silent,       // silent:N         the Nth command is swallowed without an answer
    CardFail,     // card-fail:N      the Nth card read answers '#'
    AaAfter,      // aa-after:S       a lone 0xAA after S seconds idle while logged in
    Hangup,       // hangup:N         the line is closed in the middle of the Nth block
    CardBand,     // card-band:A-B    card sectors A..B always fail: '#' to reads and writes
    CardLie,      // card-lie:N       the Nth card write is acknowledged but not stored
    CardBadSum,   // card-bad-sum:N   the Nth card read is sent with a wrong checksum
    FlashSilent,  // flash-silent:N   the Nth loader erase or program never says it is done
    ShortRead,    // short-read:N     the Nth loader read sends one byte less
    BadAck,       // bad-ack:N        the Nth loader block or bank request is answered '#', not '*'
    LostProgram,  // lost-program:N   the Nth loader program answers as done but stores nothing
};

struct CFault {
    FaultKind kind;
    long count = 0;                          // N; unused for aa-after
    long byteIndex = -1;                     // K of drop-byte; -1: the middle byte
    long last = 0;                           // B of card-band (A is in count)
    double seconds = 0;                      // S of aa-after
};

// Reads one SPEC; on failure `why` says what is wrong with it.
std::optional<CFault> ParseFault(const std::string& spec, std::string& why);

class CFaults {
public:
    void Add(const CFault& fault) { m_faults.push_back(fault); }

    // Each question names the running count of its kind of event.
    const CFault* DropByte(long reply) const { return Find(FaultKind::DropByte, reply); }
    bool BadSum(long block) const { return Find(FaultKind::BadSum, block); }
    bool Silent(long command) const { return Find(FaultKind::Silent, command); }
    bool CardFail(long cardRead) const { return Find(FaultKind::CardFail, cardRead); }
    bool Hangup(long block) const { return Find(FaultKind::Hangup, block); }
    bool CardLie(long cardWrite) const { return Find(FaultKind::CardLie, cardWrite); }
    bool CardBadSum(long cardRead) const { return Find(FaultKind::CardBadSum, cardRead); }
    // True when `sector` lies in a band of sectors that always fail.
    bool CardBadSector(long sector) const;
    bool FlashSilent(long flashCommand) const { return Find(FaultKind::FlashSilent, flashCommand); }
    bool ShortRead(long flashRead) const { return Find(FaultKind::ShortRead, flashRead); }
    bool BadAck(long acknowledge) const { return Find(FaultKind::BadAck, acknowledge); }
    bool LostProgram(long program) const { return Find(FaultKind::LostProgram, program); }
    std::optional<double> AaAfterSeconds() const;

private:
    const CFault* Find(FaultKind kind, long count) const;
    std::vector<CFault> m_faults;
};
