// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/Options.h"

#include <cstdlib>

// Turns the command line into a filled CSimOptions. ParseOptions splits each argument into a name
// and a value, and the readers in the unnamed namespace accept a value only when its whole text
// parses and lies in range. Options not given keep the defaults of the struct. The first bad
// argument ends the parse with a message in `why`, which main prints ahead of this usage text.
const char* const kUsage =
    "usage: tarvic-sim [--dir DIR] [--port N] [--hardware T] [--card FILE] [--card-mb M]\n"
    "                  [--format-card OFFSET_MB] [--pace] [--fault SPEC]... [--trace FILE]\n"
    "                  [--sp HEX] [--flags HEX] [--no-flash] [--fill-pattern]\n"
    "                  [--load FILE@ADDR[:BANK]]... [--rtc S:M:H:W:D:MO:Y] [--hold-short-replies MS]\n"
    "faults: drop-byte:N[@K] bad-sum:N silent:N card-fail:N aa-after:SECONDS hangup:N\n"
    "        flash-silent:N short-read:N bad-ack:N lost-program:N\n"
    "        card-band:FIRST-LAST card-lie:N card-bad-sum:N\n";

namespace {
// Text left over after the number, such as the k in 12k, leaves `end` short of the terminator and
// is refused. A number too large for a long comes back from strtol as LONG_MAX, which the upper
// bound of every caller rejects. `value` is written even on failure, so use it only after true.
bool ReadNumber(const std::string& text, int base, long low, long high, long& value)
{
    std::string digits = text;
    // One leading $ is dropped, so $7F4A reads as 7F4A; a lone $ leaves nothing and fails the
    // empty test below.
    if (base == 16 && !digits.empty() && digits[0] == '$')
        digits.erase(0, 1);
    char* end = nullptr;
    value = std::strtol(digits.c_str(), &end, base);
    return !digits.empty() && *end == '\0' && value >= low && value <= high;
}

// FILE@ADDR[:BANK], the address in hexadecimal like every address here.
bool ReadLoad(const std::string& text, CLoadOption& load)
{
    const size_t at = text.rfind('@');
    if (at == std::string::npos || at == 0)
        return false;
    load.path = text.substr(0, at);
    std::string where = text.substr(at + 1);
    long bank = 0;
    // The bank has to be cut off before the address is read, since ReadNumber refuses trailing
    // text. Without a colon the bank stays 0.
    const size_t colon = where.find(':');
    if (colon != std::string::npos) {
        if (!ReadNumber(where.substr(colon + 1), 10, 0, 31, bank))
            return false;
        where.erase(colon);
    }
    long address = 0;
    if (!ReadNumber(where, 16, 0, 0xFFFF, address))
        return false;
    load.address = static_cast<uint16_t>(address);
    load.bank = static_cast<uint8_t>(bank);
    return true;
}

// Seven decimal bytes of the clock record, separated by ':'.
bool ReadClockRecord(const std::string& text, std::array<uint8_t, 7>& record)
{
    size_t from = 0;
    for (size_t i = 0; i < record.size(); ++i) {
        const size_t colon = text.find(':', from);
        const bool last = i + 1 == record.size();
        // Field count check: with six fields the colon is missing too early, and with eight one
        // still follows the seventh.
        if ((colon == std::string::npos) != last)
            return false;
        long value = 0;
        if (!ReadNumber(text.substr(from, last ? std::string::npos : colon - from), 10, 0, 255, value))
            return false;
        record[i] = static_cast<uint8_t>(value);
        from = colon + 1;
    }
    return true;
}
}

bool ParseOptions(int argc, char** argv, CSimOptions& o, bool& help, std::string& why)
{
    help = false;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::string value;
        const size_t eq = name.find('=');
        if (eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.erase(eq);
        }
        // These take no value, so the argument after them must stay in place to be parsed as an
        // option of its own.
        const bool flag = name == "--pace" || name == "--no-flash" || name == "--fill-pattern" ||
                          name == "--help" || name == "-h";
        if (!flag && eq == std::string::npos) {
            if (i + 1 >= argc) {
                why = name + " needs a value";
                return false;
            }
            // Stepping i here keeps the value from being parsed as the next option.
            value = argv[++i];
        }

        long n = 0;
        bool good = true;
        // In the numeric branches the comma expression stores n only after the range test has
        // passed, and yields true whatever n is, so --hardware 0 counts as good. --format-card
        // also wants a multiple of 256: 512 passes, 300 does not.
        if (name == "--help" || name == "-h")
            help = true;
        else if (name == "--pace")
            o.pace = true;
        else if (name == "--no-flash")
            o.flashFitted = false;
        else if (name == "--fill-pattern")
            o.fillPattern = true;
        else if (name == "--dir")
            o.dir = value;
        else if (name == "--card")
            o.cardPath = value;
        else if (name == "--trace")
            o.tracePath = value;
        else if (name == "--port")
            good = ReadNumber(value, 10, 1, 32, n) && (o.port = n, true);
        else if (name == "--hardware")
            good = ReadNumber(value, 10, 0, 3, n) && (o.hardware = n, true);
        else if (name == "--card-mb")
            good = ReadNumber(value, 10, 1, 8192, n) && (o.cardMb = n, true);
        else if (name == "--format-card")
            good = ReadNumber(value, 10, 0, 768, n) && n % 256 == 0 && (o.formatCardMb = n, true);
        else if (name == "--hold-short-replies")
            good = ReadNumber(value, 10, 0, 1000, n) && (o.holdShortRepliesMs = n, true);
        else if (name == "--sp")
            good = ReadNumber(value, 16, 0, 0xFFFF, n) && (o.sp = n, true);
        else if (name == "--flags")
            good = ReadNumber(value, 16, 0, 0xFF, n) && (o.flags = n, true);
        else if (name == "--rtc") {
            std::array<uint8_t, 7> record{};
            good = ReadClockRecord(value, record);
            if (good)
                o.rtc = record;
        } else if (name == "--load") {
            CLoadOption load;
            good = ReadLoad(value, load);
            if (good)
                o.loads.push_back(load);
        } else if (name == "--fault") {
            // ParseFault gives its own reason in `why`, so this branch returns at once instead of
            // falling through to the general message below.
            const std::optional<CFault> fault = ParseFault(value, why);
            if (!fault) {
                why = "--fault " + value + ": " + why;
                return false;
            }
            o.faults.Add(*fault);
        } else {
            why = "unknown option " + name;
            return false;
        }
        if (!good) {
            why = "bad value for " + name + ": '" + value + "'";
            return false;
        }
    }
    return true;
}
