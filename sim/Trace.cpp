// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/Trace.h"

#include <algorithm>
#include <csignal>
#include <pthread.h>

namespace {
// Turns line traffic and notes into time-stamped text and passes it to a writer thread. Received,
// Sent and Note format on the caller's thread and append through Line to m_pending, which WriteOut
// swaps out under the mutex and writes with the lock released. Without an open file they write
// nothing. The state for held notes has no lock, so those calls belong on one thread.
constexpr const char* kHidden = "<login>";
constexpr char kHex[] = "0123456789ABCDEF";
}

CTrace::CTrace() : m_start(std::chrono::steady_clock::now()) {}

CTrace::~CTrace()
{
    Close();
}

// The writer thread takes no signal: SIGINT and SIGTERM must reach the
// board's loop, which ends the run in order.
bool CTrace::Open(const std::string& path)
{
    m_file = std::fopen(path.c_str(), "w");
    if (!m_file)
        return false;
    std::fputs("# seconds since start; rx: PC to board, tx: board to PC, hexadecimal\n", m_file);
    std::fflush(m_file);
    // A new thread inherits the signal mask of its creator, so everything is blocked just before
    // the start and the caller's mask is put back after it.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    m_writer = std::thread(&CTrace::WriteOut, this);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return true;
}

void CTrace::Close()
{
    // Not joinable if Open never succeeded or Close has already run, so the destructor may follow
    // an explicit Close.
    if (m_writer.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closing = true;
        }
        m_wake.notify_one();
        // The writer uses m_file until it returns, so the join has to come before fclose.
        m_writer.join();
    }
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

// Takes what the loop has made in one piece and writes it, flushed, so a test
// can read the file while the simulator still runs.
void CTrace::WriteOut()
{
    std::string writing;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_closing || !m_pending.empty(); });
            // Lines still pending when m_closing is set get one more pass through the loop before
            // this is reached.
            if (m_pending.empty())
                return;                      // closing, and everything is out
            writing.swap(m_pending);
        }
        std::fwrite(writing.data(), 1, writing.size(), m_file);
        std::fflush(m_file);
        // Without this the next swap would put the old lines back into m_pending, and they would
        // be written twice.
        writing.clear();
    }
}

void CTrace::Received(const uint8_t* data, size_t n, std::vector<bool> secret)
{
    // Ends the hold that BeginBurst started. The held notes go out after the rx line, stamped with
    // the time of writing, not of the event.
    m_holding = false;
    const std::vector<std::string> notes = std::move(m_heldNotes);
    m_heldNotes.clear();
    if (!m_file)
        return;
    secret.resize(n, false);
    HideSequence(data, n, secret);
    std::string body;
    for (size_t i = 0; i < n; ++i) {
        if (secret[i]) {
            // Only the first byte of a hidden run adds the marker: 55, two secret bytes, 0D gives
            // "55 <login> 0D".
            if (i == 0 || !secret[i - 1])
                body += std::string(body.empty() ? "" : " ") + kHidden;
            continue;
        }
        if (!body.empty())
            body += ' ';
        body += kHex[data[i] >> 4];
        body += kHex[data[i] & 15];
    }
    if (n > 0)
        Line("rx", body);
    for (const std::string& note : notes)
        Line("note", note);
}

void CTrace::Sent(const uint8_t* data, size_t n)
{
    if (!m_file || n == 0)
        return;
    std::string body;
    body.reserve(n * 3);
    for (size_t i = 0; i < n; ++i) {
        if (i)
            body += ' ';
        body += kHex[data[i] >> 4];
        body += kHex[data[i] & 15];
    }
    Line("tx", body);
}

void CTrace::Note(const std::string& text)
{
    if (!m_file)
        return;
    if (m_holding)
        m_heldNotes.push_back(text);
    else
        Line("note", text);
}

void CTrace::Line(const char* direction, const std::string& body)
{
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%.6f ", seconds);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.append(stamp).append(direction).append(1, ' ').append(body).append(1, '\n');
    }
    // Notified after the lock is released, so the woken writer need not wait for this thread to
    // let go of the mutex.
    m_wake.notify_one();
}

void CTrace::HideSequence(const uint8_t* data, size_t n, std::vector<bool>& secret) const
{
    const size_t len = m_secret.size();
    // Written as a sum because n - len would wrap around for a burst shorter than the sequence.
    // Matches only add marks; those the monitor set stay.
    for (size_t i = 0; i + len <= n; ++i)
        if (std::equal(m_secret.begin(), m_secret.end(), data + i))
            std::fill_n(secret.begin() + i, len, true);
}
