// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Command-line options of tarvic-sim.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/Fault.h"

struct CLoadOption {                         // --load FILE@ADDR[:BANK]
    std::string path;
    uint16_t address = 0;
    uint8_t bank = 0;
};

struct CSimOptions {
    std::string dir = ".";
    int port = 1;
    int hardware = 0;                        // the program's own first start: type 0
    std::string cardPath;                    // empty: a temporary card
    long cardMb = 1024;
    long formatCardMb = -1;                  // -1: leave the card as it is
    bool pace = false;                       // both directions at line speed
    int holdShortRepliesMs = 0;              // a reply under 64 bytes leaves this much later
    CFaults faults;
    std::string tracePath;
    uint16_t sp = 0x7F4A;                    // below $8000, so a 16K snapshot passes
    uint8_t flags = 0x05;                    // IM 1, interrupts on
    bool flashFitted = true;
    bool fillPattern = false;
    std::vector<CLoadOption> loads;
    // --rtc S:M:H:W:D:MO:Y, the clock record the board's clock starts from
    // (kept as given, even where it names no real date); absent: the host's local time.
    std::optional<std::array<uint8_t, 7>> rtc;
};

// Reads argv into `options`. False with `why` set on a bad option; a request
// for help sets `help` and returns true.
bool ParseOptions(int argc, char** argv, CSimOptions& options, bool& help, std::string& why);

extern const char* const kUsage;
