// SPDX-License-Identifier: GPL-3.0-or-later
// tarvic-cli's words (options, commands, their arguments, "+" chains) as a
// shell would pass them: parsing only, nothing runs. The input is the words
// separated by NUL bytes, as /proc/<pid>/cmdline holds them.

#include "cli/Chain.h"

#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back().push_back(static_cast<char>(data[i]));
    }

    CGlobalOptions options;
    std::vector<CPlannedCommand> plan;
    std::ostringstream errors;
    try {
        const size_t first = ParseGlobalOptions(words, options);
        const bool planned = PlanChain(words, first, plan, errors);
        // A refused chain says why; an accepted one plans every command it names.
        if (!planned && errors.str().empty())
            std::abort();
        if (planned && first < words.size()) {
            size_t separators = 0;
            for (size_t i = first; i < words.size(); ++i)
                separators += words[i] == kChainSeparator;
            if (plan.size() != separators + 1)
                std::abort();
        }
    } catch (const CUsageError& e) {
        if (!*e.what())
            std::abort();
    }
    return 0;
}
