// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A relay between the program and the simulated board that holds one of the
// board's answers back, as a busy board, a USB adapter or a loaded machine
// may: the program opens SlavePath(), the board is at the path given. The
// answer held is the first the board sends after the nth short write of the
// program (a command letter, perhaps with the byte after it) that ends with
// the trigger byte.

#include "support/Bytes.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

class CLateRelay {
public:
    CLateRelay(const std::string& boardPath, uint8_t trigger, int nth, int holdMs)
        : m_trigger(trigger), m_nth(nth), m_hold(holdMs)
    {
        m_board = ::open(boardPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_board < 0 || m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        m_slavePath = ::ptsname(m_master);
        // Held open here so that the program closing its end never hangs the relay up.
        m_slaveKeep = ::open(m_slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        for (int fd : {m_board, m_slaveKeep}) {
            termios raw {};
            ::tcgetattr(fd, &raw);
            ::cfmakeraw(&raw);
            ::tcsetattr(fd, TCSANOW, &raw);
        }
        ::fcntl(m_master, F_SETFL, O_NONBLOCK);
        m_thread = std::thread([this] { Run(); });
    }
    ~CLateRelay()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : {m_board, m_master, m_slaveKeep})
            if (fd >= 0)
                ::close(fd);
    }

    bool Ready() const { return !m_slavePath.empty(); }
    const std::string& SlavePath() const { return m_slavePath; }
    // The answer was held back (the trigger came as often as asked).
    bool Held() const { return m_held; }
    // A log-out byte went to a board that had prompted for a block header.
    bool LogOutIntoHeader() const { return m_logOutIntoHeader; }

private:
    using Clock = std::chrono::steady_clock;

    static void WriteAll(int fd, const uint8_t* bytes, size_t n)
    {
        while (n > 0) {
            const ssize_t w = ::write(fd, bytes, n);
            if (w > 0) {
                bytes += w;
                n -= size_t(w);
            } else {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 10);
            }
        }
    }

    void FromProgram(const uint8_t* bytes, ssize_t n)
    {
        for (ssize_t i = 0; i < n; ++i) {
            if (m_headerDue && bytes[i] >= 0x1B && bytes[i] <= 0x1D)
                m_logOutIntoHeader = true;
            m_headerDue = false;
        }
        if (n <= 2 && bytes[n - 1] == m_trigger && ++m_seen == m_nth)
            m_armed = true;
        WriteAll(m_board, bytes, size_t(n));
    }

    void FromBoard(const uint8_t* bytes, ssize_t n)
    {
        if (n == 1 && bytes[0] == 'p')
            m_headerDue = true;
        if (m_armed) {
            m_armed = false;
            m_held = true;
            m_holding = true;
            m_releaseAt = Clock::now() + std::chrono::milliseconds(m_hold);
        }
        if (m_holding)
            m_kept.insert(m_kept.end(), bytes, bytes + n);
        else
            WriteAll(m_master, bytes, size_t(n));
    }

    void Run()
    {
        uint8_t buffer[4096];
        while (!m_stop) {
            pollfd fds[2] = {{m_master, POLLIN, 0}, {m_board, POLLIN, 0}};
            ::poll(fds, 2, 5);
            const ssize_t fromProgram = ::read(m_master, buffer, sizeof buffer);
            if (fromProgram > 0)
                FromProgram(buffer, fromProgram);
            const ssize_t fromBoard = ::read(m_board, buffer, sizeof buffer);
            if (fromBoard > 0)
                FromBoard(buffer, fromBoard);
            if (m_holding && Clock::now() >= m_releaseAt) {
                m_holding = false;
                WriteAll(m_master, m_kept.data(), m_kept.size());
                m_kept.clear();
            }
        }
    }

    uint8_t m_trigger;
    int m_nth, m_hold;
    int m_board = -1, m_master = -1, m_slaveKeep = -1;
    std::string m_slavePath;
    std::thread m_thread;
    std::atomic<bool> m_stop{false}, m_held{false}, m_logOutIntoHeader{false};
    int m_seen = 0;
    bool m_armed = false, m_holding = false, m_headerDue = false;
    Clock::time_point m_releaseAt;
    Bytes m_kept;
};
