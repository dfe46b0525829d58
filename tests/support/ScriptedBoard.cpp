// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ScriptedBoard.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Plays a list of steps on the master side of a pseudo-terminal from a thread of its own. Expect,
// ExpectSecret and Say append steps without a lock, so they belong before Start, which launches
// Run. Run takes each step's bytes through ReadExactly, compares them and writes the reply. The
// first problem and the received bytes are shared under m_mutex with Unmet and Received; the
// atomics m_busy, m_done and m_stop carry the rest between the threads.
constexpr int kStepTimeoutMs = 8000;         // longer than any wait of the program
}

std::string Hex(const Bytes& bytes, size_t max)
{
    std::string out;
    char buf[4];
    for (size_t i = 0; i < bytes.size() && i < max; ++i) {
        // Two digits, the space and the terminating null fill buf exactly. The space follows the
        // last byte too: 1B 70 gives "1B 70 ".
        std::snprintf(buf, sizeof buf, "%02X ", bytes[i]);
        out += buf;
    }
    if (bytes.size() > max)
        out += "... (" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

CScriptedBoard::CScriptedBoard()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    m_slavePath = ::ptsname(m_master);
    m_slaveKeep = ::open(m_slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw mode is set before the program opens the line; with echo on, the board's own replies
    // would come back to the master as if the PC had sent them.
    termios tio{};
    ::tcgetattr(m_slaveKeep, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(m_slaveKeep, TCSANOW, &tio);
}

CScriptedBoard::~CScriptedBoard()
{
    // The thread uses both the steps and m_master, so it is joined before the descriptors close.
    // It is not joinable when Start was never called.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_slaveKeep);
    ::close(m_master);
}

CScriptedBoard& CScriptedBoard::Expect(const Bytes& bytes, const Bytes& reply, int delayMs)
{
    m_steps.push_back({bytes, reply, delayMs, false, false});
    return *this;
}

CScriptedBoard& CScriptedBoard::ExpectSecret(const Bytes& bytes, const Bytes& reply)
{
    m_steps.push_back({bytes, reply, 0, true, false});
    return *this;
}

CScriptedBoard& CScriptedBoard::Say(const Bytes& bytes, int delayMs)
{
    m_steps.push_back({{}, bytes, delayMs, false, true});
    return *this;
}

void CScriptedBoard::Start()
{
    m_thread = std::thread([this] { Run(); });
}

bool CScriptedBoard::ReadExactly(size_t n, Bytes& out, int timeoutMs, bool answerFollows)
{
    out.clear();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    uint8_t buf[4096];
    while (out.size() < n && !m_stop) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{m_master, POLLIN, 0};
        // Waits in slices of at most 50 ms, so that m_stop is noticed long before the step's
        // time-out.
        if (::poll(&p, 1, static_cast<int>(std::min<long long>(left, 50))) <= 0)
            continue;
        int waiting = 0;
        // Set before the read empties the line, or Busy would see neither waiting bytes nor the
        // flag. With n = 3 and one byte already taken, two waiting bytes are enough.
        if (answerFollows && ::ioctl(m_master, FIONREAD, &waiting) == 0 && size_t(waiting) >= n - out.size())
            m_busy = true;
        // Never takes more than this step still needs; further bytes stay in the line for the next
        // step.
        const ssize_t got = ::read(m_master, buf, std::min(sizeof buf, n - out.size()));
        if (got > 0) {
            out.insert(out.end(), buf, buf + got);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received.insert(m_received.end(), buf, buf + got);
        }
    }
    return out.size() == n;
}

void CScriptedBoard::Run()
{
    auto problem = [this](const std::string& text) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the first problem is kept, as later ones may merely follow from it.
        if (m_problem.empty())
            m_problem = text;
    };
    for (size_t i = 0; i < m_steps.size() && !m_stop; ++i) {
        const Step& step = m_steps[i];
        m_busy = step.sayOnly;
        if (!step.sayOnly) {
            Bytes got;
            const bool complete = ReadExactly(step.expect.size(), got, kStepTimeoutMs, !step.reply.empty());
            m_busy = !step.reply.empty();
            const std::string wanted = step.secret ? "<login>" : Hex(step.expect);
            if (!complete || got != step.expect) {
                problem("step " + std::to_string(i + 1) + ": expected " + wanted + "but got " +
                        (step.secret ? std::string("other bytes") : Hex(got)));
                // A failed step ends the script, but the bytes that come after it are still read
                // and recorded below.
                break;
            }
        }
        m_busy = !step.reply.empty();
        if (step.delayMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(step.delayMs));
        if (!step.reply.empty() && ::write(m_master, step.reply.data(), step.reply.size()) < 0)
            problem("write failed");
        m_busy = false;
    }
    m_busy = false;
    // Also set after a failed step, so Unmet returns the problem without waiting out its full
    // time.
    m_done = true;
    // Anything after the script is a byte the board did not expect.
    Bytes extra;
    while (!m_stop) {
        ReadExactly(1, extra, 50);
        if (!extra.empty())
            problem("unexpected byte after the script: " + Hex(extra));
    }
}

bool CScriptedBoard::Busy() const
{
    // The flag covers delays and replies; bytes the thread has not picked up yet are found by the
    // count below.
    if (m_busy)
        return true;
    int waiting = 0;
    return m_master >= 0 && ::ioctl(m_master, FIONREAD, &waiting) == 0 && waiting > 0;
}

std::string CScriptedBoard::Unmet(int waitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (!m_done && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));   // let late bytes show
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_problem.empty())
        return m_problem;
    return m_done ? "" : "the script was not finished";
}

Bytes CScriptedBoard::Received()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}
