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
    FlashSilent,  // flash-silent:N   the Nth loader erase or program never says it is done
    ShortRead,    // short-read:N     the Nth loader read sends one byte less
    BadAck,       // bad-ack:N        the Nth loader block or bank request is answered '#', not '*'
};

struct CFault {
    FaultKind kind;
    long count = 0;                          // N; unused for aa-after
    long byteIndex = -1;                     // K of drop-byte; -1: the middle byte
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
    bool FlashSilent(long flashCommand) const { return Find(FaultKind::FlashSilent, flashCommand); }
    bool ShortRead(long flashRead) const { return Find(FaultKind::ShortRead, flashRead); }
    bool BadAck(long acknowledge) const { return Find(FaultKind::BadAck, acknowledge); }
    std::optional<double> AaAfterSeconds() const;

private:
    const CFault* Find(FaultKind kind, long count) const;
    std::vector<CFault> m_faults;
};
