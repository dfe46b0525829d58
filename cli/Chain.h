// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The words of a tarvic-cli run: the options before the first command, then
// commands separated by a lone "+". Everything is checked here, before
// start-up, so that a usage error sends nothing at all to the board.

#include "cli/Commands.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct CGlobalOptions {
    std::optional<int> port;
    std::optional<uint8_t> hardware;
    bool assumeYes = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
    std::string traceFile;
    std::string cardImage;                   // --card-image: the card commands on this file or device (absolute)
    std::string startDir;                    // --dir; empty: the current directory
};

// The options that stand before the first command, as --help shows them.
struct CGlobalOptionSpec {
    const char* name;
    const char* value;                       // "" for a switch
    const char* what;
};
const std::vector<CGlobalOptionSpec>& GlobalOptions();

struct CPlannedCommand {
    std::string name;
    CommandRun run;
    bool withoutStartUp = false;             // see CArgs::RunsWithoutStartUp
    bool needsLine = true;
    bool withoutBoard = false;               // see CArgs::RunsWithoutBoard
    bool json = false;                       // see CArgs::JsonFlag
};

constexpr const char* kChainSeparator = "+";

// The options before the first command; returns the index of the command
// word. Throws CUsageError.
size_t ParseGlobalOptions(const std::vector<std::string>& words, CGlobalOptions& options);

// Checks every command of the chain from `first` on and fills `plan`. Each
// problem is written to `errors`; false when there was any.
bool PlanChain(const std::vector<std::string>& words, size_t first,
               std::vector<CPlannedCommand>& plan, std::ostream& errors);

void PrintUsage(std::ostream& out);
void PrintVersion(std::ostream& out);
