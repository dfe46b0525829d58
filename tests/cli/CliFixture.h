// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A temporary start directory, the simulated board serving COM1 there, and
// runs of the built tarvic-cli in it.

#include "support/Bytes.h"
#include "support/ProcessRunner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// An address-space limit (ulimit -v) and the address sanitizer do not go
// together: its shadow memory alone is terabytes of address space.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Generous: a run costs its waits plus the one-second pause of the shut-down.
constexpr int kCliTimeoutMs = 20000;
constexpr int kSimReadyMs = 5000;

class CStartDir {
public:
    CStartDir()
    {
        std::string pattern = (fs::temp_directory_path() / "tarvic-cli-XXXXXX").string();
        m_path = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~CStartDir()
    {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadText(const std::string& path)
{
    const Bytes b = ReadBytes(path);
    return std::string(b.begin(), b.end());
}

inline CProcessResult RunCli(const CStartDir& dir, std::vector<std::string> args)
{
    args.insert(args.begin(), TARVIC_CLI_PATH);
    return RunProcess(args, dir.Path(), kCliTimeoutMs);
}

// What a run printed, for failure messages.
inline std::string Shown(const CProcessResult& r)
{
    return "exit " + std::to_string(r.exitCode) + (r.timedOut ? " (timed out)" : "") +
           "\n--- stdout\n" + r.out + "--- stderr\n" + r.err;
}

// tarvic-sim on COM1 of the start directory (another port with "--port", N
// among `extra`), tracing into sim.trace there.
class CSimBoard {
public:
    explicit CSimBoard(const CStartDir& dir, std::vector<std::string> extra = {})
        : m_trace(dir.File("sim.trace"))
    {
        std::vector<std::string> argv = {TARVIC_SIM_PATH, "--dir", dir.Path(), "--trace", m_trace};
        argv.insert(argv.end(), extra.begin(), extra.end());
        m_ready = m_process.Start(argv, dir.Path()) &&
                  m_process.ReadLine(kSimReadyMs).value_or("").rfind("ready COM", 0) == 0;
    }
    bool Ready() const { return m_ready; }
    void Kill() { m_process.Kill(); }        // the board dies: no hang-up of its own making

    // The bytes the board received, one entry per burst ("55", "<login>", "47 15").
    std::vector<std::string> Received() const
    {
        std::vector<std::string> bursts;
        std::istringstream in(ReadText(m_trace));
        std::string time, dir;
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            if (words >> time >> dir && dir == "rx") {
                std::string body;
                std::getline(words >> std::ws, body);
                bursts.push_back(body);
            }
        }
        return bursts;
    }
    // What the board noted (exchanges dropped, sums wrong, faults made), one
    // line each with its time: what a failing test shows of the board's side.
    std::string Notes() const
    {
        std::string notes;
        std::istringstream in(ReadText(m_trace));
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string time, dir;
            if (words >> time >> dir && dir == "note")
                notes += line + "\n";
        }
        return notes;
    }
    // All of it as one stream, " 55 <login> 53 47 15 ", so that a search for
    // " 47 15 " does not depend on how the bytes were split into bursts.
    std::string ReceivedStream() const
    {
        std::string all = " ";
        for (const std::string& burst : Received())
            all += burst + " ";
        return all;
    }

private:
    std::string m_trace;
    CChildProcess m_process;
    bool m_ready = false;
};

// A card image of `mb` MB with an empty store at 0, made by the simulated
// board, which is gone when this returns: a --card-image run that opened a
// port would find nothing there.
inline bool MakeCardImage(const CStartDir& dir, const std::string& name, int mb = 300)
{
    CSimBoard board(dir, {"--card", dir.File(name), "--card-mb", std::to_string(mb), "--format-card", "0"});
    return board.Ready();
}
