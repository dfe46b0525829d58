// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// --dir DIR of tarvic and tarvic-cli: the program works in DIR instead of the
// current directory. The desktop entry starts the window with "--dir
// ~/Tarvic", so that Tarvic.cfg and the working folders do not land in the
// home folder itself.

#include <string>

// DIR with a leading "~" or "~/" read as $HOME (a desktop entry's command
// line is not expanded by a shell).
std::string ExpandHome(const std::string& dir);

// Makes DIR (with its parents, when missing) the current directory. False
// with the reason in `why` when that cannot be done.
bool EnterStartDirectory(const std::string& dir, std::string& why);
