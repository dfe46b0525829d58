// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/Pty.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {
std::string Errno(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}
}

CPty::~CPty()
{
    Close();
}

// We keep a slave descriptor of our own open for the whole run: without it,
// the master reads EIO and polls as hung up whenever no client is attached,
// and the raw settings would not survive from one client to the next.
bool CPty::Open(const std::string& linkPath, int baud, std::string& why)
{
    m_linkPath = linkPath;
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        why = Errno("cannot create a pseudo-terminal");
        return false;
    }
    char name[PATH_MAX];
    if (ptsname_r(m_master, name, sizeof name) != 0) {
        why = Errno("cannot name the pseudo-terminal");
        return false;
    }
    m_slaveName = name;
    m_hold = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_hold < 0) {
        why = Errno("cannot open the pseudo-terminal's slave side");
        return false;
    }
    termios raw{};
    tcgetattr(m_hold, &raw);
    cfmakeraw(&raw);                         // no echo, no line editing, no CR/LF translation
    cfsetspeed(&raw, baud == 19200 ? B19200 : B115200);
    tcsetattr(m_hold, TCSANOW, &raw);

    m_watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watch < 0 || inotify_add_watch(m_watch, name, IN_OPEN | IN_CLOSE) < 0) {
        why = Errno("cannot watch the pseudo-terminal");
        return false;
    }
    m_clients = 0;
    return CreateLink(why);
}

// Made beside the final name and renamed over it, so a client never finds
// the link half made.
bool CPty::CreateLink(std::string& why)
{
    struct stat st {};
    if (lstat(m_linkPath.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        why = m_linkPath + " exists and is not a link; it is left alone";
        return false;
    }
    const std::string temp = m_linkPath + ".tmp" + std::to_string(getpid());
    unlink(temp.c_str());
    if (symlink(m_slaveName.c_str(), temp.c_str()) != 0) {
        why = Errno(("cannot create the link " + m_linkPath).c_str());
        return false;
    }
    if (rename(temp.c_str(), m_linkPath.c_str()) != 0) {
        why = Errno(("cannot create the link " + m_linkPath).c_str());
        unlink(temp.c_str());
        return false;
    }
    return true;
}

void CPty::Close()
{
    if (!m_linkPath.empty() && !m_slaveName.empty()) {
        char target[PATH_MAX];
        const ssize_t n = readlink(m_linkPath.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, n) == m_slaveName)
            unlink(m_linkPath.c_str());
    }
    for (int* fd : {&m_watch, &m_hold, &m_master})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    m_slaveName.clear();
}

ssize_t CPty::Read(uint8_t* data, size_t n)
{
    return read(m_master, data, n);
}

ssize_t CPty::Write(const uint8_t* data, size_t n)
{
    return write(m_master, data, n);
}

int CPty::Unread() const
{
    int n = 0;
    return ioctl(m_hold, FIONREAD, &n) == 0 ? n : 0;
}

int CPty::Waiting() const
{
    int n = 0;
    return m_master >= 0 && ioctl(m_master, FIONREAD, &n) == 0 ? n : 0;
}

bool CPty::ClientsGone()
{
    alignas(inotify_event) char buffer[4096];
    bool left = false;
    for (;;) {
        const ssize_t n = read(m_watch, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_OPEN)
                ++m_clients;
            if ((event->mask & IN_CLOSE) && m_clients > 0 && --m_clients == 0)
                left = true;
            at += sizeof(inotify_event) + event->len;
        }
    }
    if (left)
        ioctl(m_hold, TIOCNXCL);             // exclusivity would outlive its owner
    if (!left || m_clients > 0)
        return false;                        // a new client came at once: keep its bytes
    tcflush(m_hold, TCIOFLUSH);
    return true;
}
