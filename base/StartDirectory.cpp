// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/StartDirectory.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

// Moves the process into a chosen directory, which is then the base of every relative path;
// EnterStartDirectory expands a leading "~" through ExpandHome, creates what is missing and then
// changes directory.
std::string ExpandHome(const std::string& dir)
{
    const char* home = std::getenv("HOME");
    // "~name" comes back unchanged, as does everything when HOME is unset or empty.
    if (!home || !*home || dir.empty() || dir[0] != '~' || (dir.size() > 1 && dir[1] != '/'))
        return dir;
    return home + dir.substr(1);
}

bool EnterStartDirectory(const std::string& dir, std::string& why)
{
    const fs::path path = ExpandHome(dir);
    std::error_code ec;
    fs::create_directories(path, ec);        // one that exists is fine
    if (ec) {
        why = path.string() + ": " + ec.message();
        return false;
    }
    fs::current_path(path, ec);
    if (ec) {
        why = path.string() + ": " + ec.message();
        return false;
    }
    return true;
}
