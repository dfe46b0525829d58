// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Values that belong to the board's firmware and must match it, read from the
// optional text file Tarvic.ini in the start directory.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct CBoardSettings {
    std::array<uint8_t, 4> loginSequence = {0x4C, 0x4F, 0x47, 0x4E};
    uint8_t fpgaIntroducer = 0xA5;
};

// Reads `path` into `settings`. A missing file keeps the defaults silently;
// one that is not a regular file or cannot be read keeps them with a problem
// text saying why; a
// line that cannot be read keeps the default of its key and adds one problem
// text naming the file and the line. Values never appear in a problem text.
void LoadBoardSettings(const std::string& path, CBoardSettings& settings,
                       std::vector<std::string>& problems);

constexpr const char* kSettingsFileName = "Tarvic.ini";
