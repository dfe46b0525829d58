// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FuzzSupport.h"

#include "app/CompanionDlg.h"
#include "link/SerialPort.h"
#include "screen/ViewState.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kLineBufferBytes = 1 << 20;    // more than the largest block and its reply

// Both ends need this. OnSend's read loop ends only because an empty line makes read fail, and its
// write gives up on a full line; blocking descriptors would hang the run there.
void SetNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

struct CScratch {
    std::string path;
    CScratch()
    {
        // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
        // string and holds the real path afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvic-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("tarvic fuzz: no scratch directory");
            std::abort();
        }
        path = pattern;
    }
    ~CScratch()
    {
        // The error_code form does not throw on a file system error, which a destructor must not
        // let out.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

// Polls without waiting. Ready data returns the event bits and leaves the clock alone; otherwise
// the clock jumps by the whole wait: at 1000 with ms 500 it reads 1500 at once. A negative ms adds
// nothing.
int CFuzzClock::WaitReadable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, 0);
    if (ready > 0)
        return p.revents;
    m_now += ms > 0 ? ms : 0;
    return ready < 0 ? -1 : 0;
}

void FuzzCheck(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "tarvic fuzz: %s\n", what);
    std::abort();
}

// A fixed midnight, so the same input sees the same time in every run. tm_year counts from 1900
// and tm_mon from 0.
std::tm CFuzzWallClock::LocalNow()
{
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 1;
    return t;
}

void CFuzzFrontEnd::ShowMessage(const std::string& text, const std::string&, MsgIcon)
{
    ++messages;
    static const bool verbose = std::getenv("TARVIC_FUZZ_VERBOSE") != nullptr;
    if (verbose)
        std::fprintf(stderr, "message: %s\n", text.c_str());
}

std::optional<std::string> CFuzzFrontEnd::Take(std::deque<std::string>& queue)
{
    if (queue.empty())
        return std::nullopt;
    std::string path = queue.front();
    queue.pop_front();
    return path;
}

const std::string& ScratchDirectory()
{
    // Made on the first call and kept for all later ones; a normal exit runs the destructor.
    static CScratch scratch;
    return scratch.path;
}

std::string WriteScratchFile(const std::string& name, const uint8_t* bytes, size_t length)
{
    const std::string path = ScratchDirectory() + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::abort();
    }
    // An empty input skips the write, so `bytes` is not touched, but fopen has already left an
    // empty file.
    if (length > 0 && std::fwrite(bytes, 1, length, f) != length) {
        std::perror(path.c_str());
        std::abort();
    }
    std::fclose(f);
    return path;
}

CMemoryLine::CMemoryLine(CSerialPort& port, ReplySource nextReply)
    : m_port(port), m_nextReply(std::move(nextReply))
{
    std::signal(SIGPIPE, SIG_IGN);           // a write after the board's end closed fails instead
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        std::perror("tarvic fuzz: socketpair");
        std::abort();
    }
    for (int fd : fds) {
        SetNonBlocking(fd);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kLineBufferBytes, sizeof kLineBufferBytes);
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kLineBufferBytes, sizeof kLineBufferBytes);
    }
    m_board = fds[1];
    m_port.AttachHandle(fds[0], "memory line");
    // The port's trace serves as the board's ear: only the '>' direction is answered. The callback
    // holds `this`, so the line must stay at one address.
    m_port.SetTrace([this](char dir, const uint8_t* bytes, uint32_t length, bool) {
        if (dir == '>')
            OnSend(bytes, length);
    });
}

CMemoryLine::~CMemoryLine()
{
    // Cleared first, so that nothing can call into this object while it is being taken down.
    m_port.SetTrace(nullptr);
    m_port.Close();
    if (m_board >= 0)
        ::close(m_board);
}

void CMemoryLine::OnSend(const uint8_t* sent, uint32_t length)
{
    ++m_bursts;
    uint8_t sink[4096];
    // The burst is already in `sent`; this only empties the socket, which would otherwise fill up
    // and refuse later sends.
    while (::read(m_board, sink, sizeof sink) > 0) {
    }
    const std::vector<uint8_t> reply = m_nextReply(sent, length);
    size_t done = 0;
    while (done < reply.size()) {
        const ssize_t n = ::write(m_board, reply.data() + done, reply.size() - done);
        if (n <= 0)
            break;                           // a full line loses the rest, as a real one would
        done += static_cast<size_t>(n);
    }
}

namespace {

// Room for one dialog: two sessions must never be alive at once.
alignas(CCompanionDlg) unsigned char g_dlgStorage[sizeof(CCompanionDlg)];
std::vector<uint8_t> g_transferBuffer, g_displayPixels, g_sourcePixels;

// Hands a kept buffer to the program, `size` zero bytes long.
void Lend(std::vector<uint8_t>& kept, std::vector<uint8_t>& to, size_t size)
{
    // After the first session the swapped-in vector already has the capacity, so assign only
    // clears it. The clearing keeps one input's bytes out of the next run.
    to.swap(kept);
    to.assign(size, 0);
}

}  // namespace

CFuzzSession::CFuzzSession() : dlg(new (g_dlgStorage) CCompanionDlg(ui))
{
    dlg->SetClocks(clock, wallClock);
    dlg->Config().startDirectory = ScratchDirectory();
    Lend(g_transferBuffer, dlg->Transfer().buffer, kTransferBufferSize);
    Lend(g_displayPixels, ViewState(*dlg).displayPixels, kPixelBufferSize);
    Lend(g_sourcePixels, ViewState(*dlg).sourcePixels, kPixelBufferSize);
    std::error_code ec;
    m_previousDirectory = std::filesystem::current_path(ec);
    std::filesystem::current_path(ScratchDirectory(), ec);
}

// The commands move the current directory; libFuzzer's own paths may be relative.
CFuzzSession::~CFuzzSession()
{
    // The buffers must be taken back before the dialog is destroyed, or their memory would be
    // freed with it.
    g_transferBuffer.swap(dlg->Transfer().buffer);
    g_displayPixels.swap(ViewState(*dlg).displayPixels);
    g_sourcePixels.swap(ViewState(*dlg).sourcePixels);
    // Placement new calls for an explicit destructor call; the storage is static and must not be
    // deleted.
    dlg->~CCompanionDlg();
    std::error_code ec;
    std::filesystem::current_path(m_previousDirectory, ec);
}
