// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/Fault.h"

#include <cstdlib>

namespace {
// Turns fault specs into records and answers, event by event, whether one of them strikes. Parsing
// splits a spec at its first colon, finds the name in a table and reads the value by the rules of
// its kind; on failure it gives a reason instead of a fault. The questions scan the stored list
// with a count or sector from the caller, who keeps the running counts. Asking changes nothing, so
// a fault is not used up.
struct CKindName {
    const char* name;
    FaultKind kind;
};

constexpr CKindName kKinds[] = {
    {"drop-byte", FaultKind::DropByte}, {"bad-sum", FaultKind::BadSum},
    {"silent", FaultKind::Silent},      {"card-fail", FaultKind::CardFail},
    {"aa-after", FaultKind::AaAfter},   {"hangup", FaultKind::Hangup},
    {"card-band", FaultKind::CardBand}, {"card-lie", FaultKind::CardLie},
    {"card-bad-sum", FaultKind::CardBadSum},
    {"flash-silent", FaultKind::FlashSilent}, {"short-read", FaultKind::ShortRead},
    {"bad-ack", FaultKind::BadAck},     {"lost-program", FaultKind::LostProgram},
};

// The whole text must be a number: "2x" leaves `end` at the x and is refused. Empty text needs its
// own test, because there `end` already points at the terminator.
bool ReadCount(const std::string& text, long& value)
{
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && value >= 1;
}
}

std::optional<CFault> ParseFault(const std::string& spec, std::string& why)
{
    const size_t colon = spec.find(':');
    const std::string name = spec.substr(0, colon);
    // A spec without a colon gets an empty value, which every kind below refuses, so a bare name
    // is never a fault.
    const std::string value = colon == std::string::npos ? "" : spec.substr(colon + 1);

    const CKindName* kind = nullptr;
    for (const CKindName& k : kKinds)
        if (name == k.name)
            kind = &k;
    if (!kind) {
        why = "unknown fault '" + name + "'";
        return std::nullopt;
    }

    CFault fault{kind->kind};
    if (fault.kind == FaultKind::AaAfter) {
        char* end = nullptr;
        fault.seconds = std::strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0' || fault.seconds <= 0) {
            why = "aa-after wants a number of seconds above 0, e.g. aa-after:2.5";
            return std::nullopt;
        }
        return fault;
    }

    if (fault.kind == FaultKind::CardBand) {
        const size_t dash = value.find('-');
        long first = -1, last = -1;
        char* end = nullptr;
        if (dash != std::string::npos) {
            const std::string head = value.substr(0, dash);
            first = std::strtol(head.c_str(), &end, 10);
            // Judged before the second strtol moves `end` on to the tail. A dash in front, as in
            // "-5-9", leaves no first number and fails here.
            const bool firstGood = dash > 0 && *end == '\0';
            const std::string tail = value.substr(dash + 1);
            last = std::strtol(tail.c_str(), &end, 10);
            if (!firstGood || tail.empty() || *end != '\0')
                first = -1;
        }
        // One check catches a missing dash, a bad number (first is -1) and a reversed band. Equal
        // ends pass: 5-5 is a band of one sector.
        if (first < 0 || last < first) {
            why = "card-band wants a first and a last sector, e.g. card-band:1280-1290";
            return std::nullopt;
        }
        fault.count = first;
        fault.last = last;
        return fault;
    }

    // For drop-byte the part from '@' on is cut off first: "3@0" leaves count "3" and byte index
    // 0. Without '@' the index stays -1, the middle byte.
    std::string count = value;
    if (fault.kind == FaultKind::DropByte) {
        const size_t at = value.find('@');
        if (at != std::string::npos) {
            count = value.substr(0, at);
            char* end = nullptr;
            const std::string index = value.substr(at + 1);
            fault.byteIndex = std::strtol(index.c_str(), &end, 10);
            if (index.empty() || *end != '\0' || fault.byteIndex < 0) {
                why = "drop-byte wants a byte index of 0 or more after '@', e.g. drop-byte:3@0";
                return std::nullopt;
            }
        }
    }
    if (!ReadCount(count, fault.count)) {
        why = name + " wants a count of 1 or more, e.g. " + name + ":2";
        return std::nullopt;
    }
    return fault;
}

// The earliest match in the list wins, so of two drop-byte faults for the same reply only the
// first takes effect.
const CFault* CFaults::Find(FaultKind kind, long count) const
{
    for (const CFault& f : m_faults)
        if (f.kind == kind && f.count == count)
            return &f;
    return nullptr;
}

// Both ends belong to the band: with 1280-1290, sector 1290 fails and 1291 does not.
bool CFaults::CardBadSector(long sector) const
{
    for (const CFault& f : m_faults)
        if (f.kind == FaultKind::CardBand && sector >= f.count && sector <= f.last)
            return true;
    return false;
}

// With several aa-after faults the first one added sets the time.
std::optional<double> CFaults::AaAfterSeconds() const
{
    for (const CFault& f : m_faults)
        if (f.kind == FaultKind::AaAfter)
            return f.seconds;
    return std::nullopt;
}
