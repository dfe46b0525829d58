// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A pseudo-terminal standing for a board on a COM link, with nothing behind
// it: the test ends its far side as an unplugged adapter or a stopped
// simulator would.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

class CPtyLine {
public:
    explicit CPtyLine(const std::string& link) : m_link(link)
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0) {
            m_device = ptsname(m_master);
            std::filesystem::remove(link);
            std::filesystem::create_symlink(m_device, link);
        }
    }
    ~CPtyLine() { HangUp(); }
    CPtyLine(const CPtyLine&) = delete;
    CPtyLine& operator=(const CPtyLine&) = delete;

    // The device goes with the board, as an unplugged adapter's does: the
    // link would otherwise point at a pseudo-terminal number that the next
    // one opened on this machine, another test's, takes again.
    void HangUp()
    {
        if (m_master < 0)
            return;
        std::error_code ignored;
        if (std::filesystem::read_symlink(m_link, ignored) == m_device)   // not a newer board's
            std::filesystem::remove(m_link, ignored);
        close(m_master);
        m_master = -1;
    }

private:
    std::string m_link;
    std::string m_device;
    int m_master = -1;
};
