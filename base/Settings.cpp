// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Settings.h"

#include "base/Files.h"

#include <cctype>
#include <sstream>

namespace {

// Turns the "key = value" lines of a small text file into fields of a CBoardSettings that already
// holds its defaults. LoadBoardSettings strips comments and blanks from each line and passes the
// value to ParseHexBytes. A field is assigned only once its whole value has parsed, so a bad line
// changes nothing. Problems are collected in the caller's list and do not stop the lines after
// them.
constexpr size_t kSettingsFileLimit = 65536;   // far more than any real Tarvic.ini

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// Reads exactly `count` hexadecimal bytes separated by blanks.
bool ParseHexBytes(const std::string& text, uint8_t* out, size_t count)
{
    std::istringstream in(text);
    std::string word;
    size_t n = 0;
    while (in >> word) {
        // The count is checked before the write, so `out` is never overrun, and two digits at most
        // keep each word within 0..255: "4C" and "5" pass, "0x4C" does not. A refusal can leave
        // `out` partly filled, which is why the caller parses into a temporary.
        if (n == count || word.size() > 2)
            return false;
        for (char c : word)
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return false;
        out[n++] = static_cast<uint8_t>(std::stoul(word, nullptr, 16));
    }
    return n == count;
}

}  // namespace

void LoadBoardSettings(const std::string& path, CBoardSettings& settings,
                       std::vector<std::string>& problems)
{
    // Asked first because ReadFileStart would fail on a missing file and add a problem text.
    if (KindOfPath(path) == PathKind::Missing)
        return;                              // no file: the defaults stand
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadFileStart(path, kSettingsFileLimit, bytes, why)) {
        problems.push_back(why + ": the defaults stay in force.");
        return;
    }
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Trim also drops the '\r' that getline leaves on a "\r\n" line.
        const std::string text = Trim(line.substr(0, line.find('#')));
        if (text.empty())
            continue;
        const size_t eq = text.find('=');
        const std::string key = eq == std::string::npos ? text : Trim(text.substr(0, eq));
        const std::string value = eq == std::string::npos ? "" : Trim(text.substr(eq + 1));
        // Stays false for an unknown key or a line without '=', so a misspelt key is reported too.
        bool ok = false;
        if (eq != std::string::npos && key == "LoginSequence") {
            std::array<uint8_t, 4> bytes{};
            ok = ParseHexBytes(value, bytes.data(), bytes.size());
            if (ok)
                settings.loginSequence = bytes;
        } else if (eq != std::string::npos && key == "FpgaIntroducer") {
            uint8_t byte = 0;
            ok = ParseHexBytes(value, &byte, 1);
            if (ok)
                settings.fpgaIntroducer = byte;
        }
        // The value is never quoted back: it may be the log-in sequence.
        if (!ok)
            problems.push_back(path + ", line " + std::to_string(number) +
                               ": not understood; the default stays in force.");
    }
}
