// SPDX-License-Identifier: GPL-3.0-or-later
// Tarvic.ini of any content: the reader keeps a default for every line it
// cannot read and never shows a value.

#include "support/FuzzSupport.h"

#include "base/Settings.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteScratchFile(kSettingsFileName, data, size);
    CBoardSettings settings;
    std::vector<std::string> problems;
    LoadBoardSettings(path, settings, problems);
    return 0;
}
