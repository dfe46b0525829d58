// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The --trace file: every byte on the line, one line per burst, e.g.
//   0.012034 rx 55
//   0.012101 tx 2A
//   0.013377 rx <login>
//   0.020400 note left the monitor, interrupt mode 2
// Time in seconds since the simulator started; rx is what the board received
// from the PC, tx what it sent. The log-in sequence never appears in the clear.
//
// The board's loop only formats the lines; a thread of the trace's own writes
// them to the file, so a slow disk or a reader that does not keep up never
// holds up the line. Lines reach the file moments after they happen, in
// order; all of them are there once the trace is closed.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CTrace {
public:
    CTrace();
    ~CTrace();
    CTrace(const CTrace&) = delete;
    CTrace& operator=(const CTrace&) = delete;

    bool Open(const std::string& path);
    // Writes out every line made so far and closes the file.
    void Close();
    // Bytes equal to this sequence are hidden even where the monitor did not
    // read them as a log-in (a client that sends it at the wrong moment).
    void SetSecret(const std::array<uint8_t, 4>& sequence) { m_secret = sequence; }

    // `secret[i]` marks bytes the monitor read as a log-in sequence; each run
    // of them is written as one <login>.
    // Notes made between BeginBurst and Received follow the burst's rx line,
    // so the file reads in the order things happened.
    void BeginBurst() { m_holding = true; }
    void Received(const uint8_t* data, size_t n, std::vector<bool> secret);
    void Sent(const uint8_t* data, size_t n);
    void Note(const std::string& text);

private:
    void Line(const char* direction, const std::string& body);
    void HideSequence(const uint8_t* data, size_t n, std::vector<bool>& secret) const;
    void WriteOut();

    std::FILE* m_file = nullptr;
    std::thread m_writer;
    std::mutex m_mutex;                      // guards the two below
    std::condition_variable m_wake;
    std::string m_pending;                   // lines made, not yet handed to the file
    bool m_closing = false;
    std::chrono::steady_clock::time_point m_start;
    std::array<uint8_t, 4> m_secret{};
    bool m_holding = false;
    std::vector<std::string> m_heldNotes;
};
