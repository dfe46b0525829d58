// SPDX-License-Identifier: GPL-3.0-or-later
// tarvic-sim: a simulated board on a pseudo-terminal, for trying the program
// without a board and for its tests. See sim/README.md.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sys/signalfd.h>
#include <thread>
#include <unistd.h>

#include "base/HardwareType.h"
#include "base/Settings.h"
#include "sim/LinePace.h"
#include "sim/Monitor.h"
#include "sim/Options.h"
#include "sim/Pty.h"

namespace {
using namespace std::chrono_literals;

constexpr int kBitsPerByte = 10;             // start bit, 8 data bits, stop bit
constexpr auto kPaceBurst = 10ms;            // --pace moves this much line time at once
// How far --pace makes up a late wake-up: a stall of up to this long costs
// no line time at all; a longer one leaves the line late by the rest, and
// never becomes a burst of more than this much line time.
constexpr auto kPaceCredit = 1s;
constexpr size_t kReadChunk = 4096;
// Paced reads take at most half the terminal's 4 KB input buffer, so that a
// catch-up read of a full buffer still leaves bytes to see waiting.
constexpr size_t kPacedReadChunk = 2048;
constexpr auto kHangupCheck = 20ms;
constexpr auto kHangupWait = 2s;
constexpr auto kHangupSettle = 100ms;
constexpr size_t kShortReply = 64;           // a USB serial adapter sends a full packet at once
// A stretch of the loop's own work longer than this, or a wake-up this much
// later than asked for, is the simulator held up (descheduled, stopped), not
// time it spent listening to the line.
constexpr auto kHeldUp = 10ms;

// Replies waiting for the line. With --pace they leave in bursts at the
// hardware type's line speed, sleeping in poll between bursts.
class COutQueue {
public:
    COutQueue(long bytesPerSecond, int holdShortMs)
        : m_pace(bytesPerSecond, kPaceBurst, kPaceCredit, Clock::now()), m_holdShort(holdShortMs)
    {
    }

    // A short reply to an idle line waits like the bytes in an adapter whose
    // latency timer has to run out before it sends a packet that is not full.
    // A reply to an idle line starts the line's schedule: the idle time is no
    // credit for a faster start.
    void Add(const Bytes& bytes)
    {
        if (bytes.empty())
            return;
        if (Empty()) {
            const Clock::time_point now = Clock::now();
            if (m_holdShort.count() > 0 && bytes.size() < kShortReply)
                m_heldUntil = now + m_holdShort;
            m_pace.StartAt(std::max(now, m_heldUntil));
        }
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    }
    bool Empty() const { return m_sent == m_bytes.size(); }
    void Clear() { m_bytes.clear(); m_sent = 0; }
    // When the next bytes may leave. One reading of the clock: with a second
    // one, "now" could be later than the "now" it is compared with, and an
    // unpaced reply would never find its slot open.
    Clock::time_point NextSlot(Clock::time_point now) const
    {
        return std::max(m_pace.Paced() ? m_pace.NextSlot() : now, m_heldUntil);
    }
    bool SlotOpen() const
    {
        const Clock::time_point now = Clock::now();
        return now >= NextSlot(now);
    }
    bool Blocked() const { return m_blocked; }

    // Writes what the line takes now; false when the line is gone. Bytes the
    // client's terminal had no room for keep their place in the schedule, as
    // a board's UART would have sent them all the same.
    bool Send(CPty& pty, CTrace& trace)
    {
        m_blocked = false;
        const Clock::time_point now = Clock::now();
        const size_t room = std::min(m_bytes.size() - m_sent, m_pace.Allowance(now));
        const ssize_t n = pty.Write(m_bytes.data() + m_sent, room);
        if (n < 0) {
            m_blocked = errno == EAGAIN;
            return m_blocked;
        }
        trace.Sent(m_bytes.data() + m_sent, n);
        m_sent += n;
        if (Empty())
            Clear();
        m_pace.Carried(n, now);
        return true;
    }

private:
    CLinePace m_pace;
    std::chrono::milliseconds m_holdShort;
    Clock::time_point m_heldUntil{};
    Bytes m_bytes;
    size_t m_sent = 0;
    bool m_blocked = false;
};

int MillisecondsUntil(Clock::time_point when)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60000));
}

bool LoadFiles(const CSimOptions& options, CBoard& board)
{
    for (const CLoadOption& load : options.loads) {
        std::ifstream in(load.path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "tarvic-sim: cannot read %s\n", load.path.c_str());
            return false;
        }
        const Bytes data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        for (size_t i = 0; i < data.size(); ++i) {
            const uint16_t at = static_cast<uint16_t>(load.address + i);
            if (at < kBankSize)
                board.WriteRomImage(at, data[i]);
            else
                board.Write(at, load.bank, data[i]);
        }
    }
    return true;
}

// A shell starts background jobs with SIGINT ignored, and an ignored signal
// never reaches the descriptor: take the default back before blocking.
int SignalDescriptor()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(sig, SIG_DFL);
        sigaddset(&set, sig);
    }
    sigprocmask(SIG_BLOCK, &set, nullptr);
    return signalfd(-1, &set, SFD_CLOEXEC);
}

class CServer {
public:
    CServer(CPty& pty, CMonitor& monitor, CTrace& trace, const CSimOptions& options)
        : m_pty(pty), m_monitor(monitor), m_trace(trace), m_options(options),
          m_in(options.pace ? BaudRateFor(options.hardware) / kBitsPerByte : 0, kPaceBurst, kPaceCredit,
               Clock::now()),
          m_out(options.pace ? BaudRateFor(options.hardware) / kBitsPerByte : 0, options.holdShortRepliesMs)
    {
    }

    // Serves until a signal arrives on `signalFd`; false on a broken line.
    bool Run(int signalFd)
    {
        Clock::time_point awake = Clock::now();
        for (;;) {
            // One reading of the clock for both: with a second one, the read
            // slot could open between them, and the loop would sleep to the
            // monitor's next deadline neither reading nor woken by the bytes.
            const Clock::time_point now = Clock::now();
            const bool mayRead = m_in.SlotOpen(now);
            pollfd fds[3] = {{signalFd, POLLIN, 0},
                             {m_pty.MasterFd(), short((mayRead ? POLLIN : 0) | (m_out.Blocked() ? POLLOUT : 0)), 0},
                             {m_pty.WatchFd(), POLLIN, 0}};
            const int timeout = Timeout(now);
            const Clock::time_point asleep = Clock::now();
            HeldUp(asleep - awake);
            if (poll(fds, 3, timeout) < 0 && errno != EINTR)
                return false;
            awake = Clock::now();
            if (timeout >= 0)
                HeldUp(awake - (asleep + std::chrono::milliseconds(timeout)));
            if (fds[0].revents)
                return true;
            if (fds[1].revents & (POLLERR | POLLNVAL))
                return false;                // cannot happen while we hold the slave side
            if ((fds[1].revents & POLLIN) && !ReadLine())
                return false;
            if (m_monitor.WantsHangupAtOnce()) {
                if (!HangUp())
                    return false;
                continue;
            }
            if ((fds[2].revents & POLLIN) && m_pty.ClientsGone()) {
                m_trace.Note("the client closed the port");
                m_monitor.LineClosed();
                m_out.Clear();
                m_inDrained = true;
            }
            const Clock::time_point ticking = Clock::now();
            HeldUp(ticking - awake);
            awake = ticking;
            // Silence is the line's: bytes waiting for the board (not read yet
            // because of the pace, or because the simulator itself was late)
            // are traffic.
            if (m_pty.Waiting() > 0)
                m_monitor.Heard();
            m_monitor.Tick();
            m_out.Add(m_monitor.TakeOutput());
            if (!m_out.Empty() && m_out.SlotOpen()) {
                if (!m_out.Send(m_pty, m_trace))
                    return false;
                m_monitor.Sent();
            }
            if (m_monitor.WantsHangup() && m_out.Empty() && ReadyToHangUp() && !HangUp())
                return false;
        }
    }

private:
    int Timeout(Clock::time_point now) const
    {
        int timeout = -1;
        auto until = [&timeout](Clock::time_point when) {
            const int ms = MillisecondsUntil(when);
            timeout = timeout < 0 ? ms : std::min(timeout, ms);
        };
        if (const auto due = m_monitor.NextDeadline())
            until(*due);
        if (!m_out.Empty() && !m_out.Blocked())
            until(m_out.NextSlot(now));
        if (m_monitor.WantsHangup())
            until(now + kHangupCheck);
        if (!m_in.SlotOpen(now))
            until(m_in.NextSlot());
        return timeout;
    }

    // Time the simulator was held up is no time it listened to the line, so
    // it does not count towards the monitor's time-outs.
    void HeldUp(Clock::duration d)
    {
        if (d > kHeldUp)
            m_monitor.NotListening(d);
    }

    // Closing the master throws away what the client has not read, so the
    // half block is let through first (for at most kHangupWait). Bytes written
    // to the master reach the terminal's input queue a moment later, so an
    // empty queue counts only once the bytes were seen there, or after
    // kHangupSettle (a client that read them at once).
    bool ReadyToHangUp()
    {
        const auto now = Clock::now();
        if (!m_hangupSince) {
            m_hangupSince = now;
            m_hangupSeenQueued = false;
        }
        const int unread = m_pty.Unread();
        m_hangupSeenQueued = m_hangupSeenQueued || unread > 0;
        const auto waited = now - *m_hangupSince;
        return (unread == 0 && (m_hangupSeenQueued || waited >= kHangupSettle)) || waited >= kHangupWait;
    }

    // With --pace the board reads no faster than the line brings bytes: a
    // burst of line time at a time, so a PC's long send takes its real time.
    // Bytes left waiting after a read mean the line is still busy, and the next
    // read catches up with its schedule; bytes that come to a drained line
    // start the schedule afresh.
    bool ReadLine()
    {
        uint8_t data[kReadChunk];
        const Clock::time_point now = Clock::now();
        size_t room = sizeof data;
        if (m_in.Paced()) {
            if (m_inDrained)
                m_in.StartAt(now);
            room = std::min(kPacedReadChunk, m_in.Allowance(now));
        }
        ssize_t n = m_pty.Read(data, room);
        if (n < 0) {
            m_inDrained = true;
            return errno == EAGAIN || errno == EINTR;
        }
        m_in.Carried(n, now);
        m_inDrained = static_cast<size_t>(n) < room && m_pty.Waiting() == 0;
        std::vector<bool> secret(n);
        m_trace.BeginBurst();
        for (ssize_t i = 0; i < n; ++i) {
            secret[i] = m_monitor.IsSecret(data[i]);
            m_monitor.Take(data[i]);
            // A hang-up in the middle of a block: the bytes after it never
            // reached the board.
            if (m_monitor.WantsHangupAtOnce()) {
                n = i + 1;
                secret.resize(n);
                break;
            }
        }
        m_trace.Received(data, n, secret);
        return true;
    }

    // The board pulls its end of the line, then offers a fresh one under
    // the same name, as a replugged adapter would.
    bool HangUp()
    {
        m_hangupSince.reset();
        m_trace.Note("hang-up: the line is closed");
        m_pty.Close();
        m_monitor.LineClosed();
        m_out.Clear();
        m_inDrained = true;
        std::string why;
        if (!m_pty.Open(LinkPath(m_options), BaudRateFor(m_options.hardware), why)) {
            std::fprintf(stderr, "tarvic-sim: %s\n", why.c_str());
            return false;
        }
        m_trace.Note("line open again on " + m_pty.SlaveName());
        std::fprintf(stderr, "tarvic-sim: hung up; COM%d now -> %s\n", m_options.port,
                     m_pty.SlaveName().c_str());
        return true;
    }

public:
    static std::string LinkPath(const CSimOptions& options)
    {
        return options.dir + "/COM" + std::to_string(options.port);
    }

private:
    CPty& m_pty;
    CMonitor& m_monitor;
    CTrace& m_trace;
    const CSimOptions& m_options;
    CLinePace m_in;                          // the PC's bytes, read at line speed under --pace
    bool m_inDrained = true;                 // the last read left nothing waiting
    COutQueue m_out;
    std::optional<Clock::time_point> m_hangupSince;
    bool m_hangupSeenQueued = false;         // the half block was seen waiting for the client
};
}

int main(int argc, char** argv)
{
    CSimOptions options;
    bool help = false;
    std::string why;
    if (!ParseOptions(argc, argv, options, help, why)) {
        std::fprintf(stderr, "tarvic-sim: %s\n%s", why.c_str(), kUsage);
        return 2;
    }
    if (help) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    CBoardSettings settings;
    std::vector<std::string> problems;
    LoadBoardSettings(options.dir + "/" + kSettingsFileName, settings, problems);
    for (const std::string& problem : problems)
        std::fprintf(stderr, "tarvic-sim: %s\n", problem.c_str());

    CTrace trace;
    trace.SetSecret(settings.loginSequence);
    if (!options.tracePath.empty() && !trace.Open(options.tracePath)) {
        std::fprintf(stderr, "tarvic-sim: cannot write the trace file %s\n", options.tracePath.c_str());
        return 1;
    }

    CBoard board(options.hardware, options.sp, options.flags);
    if (options.fillPattern)
        board.FillRamPattern();
    if (!LoadFiles(options, board))
        return 1;
    CMonitorSetup setup;
    setup.loginSequence = settings.loginSequence;
    setup.fpgaIntroducer = settings.fpgaIntroducer;
    setup.flashFitted = options.flashFitted;
    CCard card;
    if (!card.Open(options.cardPath, options.cardMb, why) ||
        (options.formatCardMb >= 0 && !card.Format(options.formatCardMb, why))) {
        std::fprintf(stderr, "tarvic-sim: %s\n", why.c_str());
        return 1;
    }
    setup.card = &card;
    setup.flashTimes = options.pace;
    setup.rtcStart = options.rtc;
    CMonitor monitor(board, setup, options.faults, trace);

    const int signalFd = SignalDescriptor();
    CPty pty;
    if (!pty.Open(CServer::LinkPath(options), BaudRateFor(options.hardware), why)) {
        std::fprintf(stderr, "tarvic-sim: %s\n", why.c_str());
        return 1;
    }
    // On stderr: the one line on stdout is what scripts wait for.
    std::fprintf(stderr, "tarvic-sim: hardware type %d (%s), %d baud\n", options.hardware,
                 kHardwareEntries[options.hardware].menuText, BaudRateFor(options.hardware));
    std::printf("ready COM%d -> %s\n", options.port, pty.SlaveName().c_str());
    std::fflush(stdout);

    CServer server(pty, monitor, trace, options);
    const bool clean = server.Run(signalFd);
    pty.Close();
    if (!clean)
        std::fprintf(stderr, "tarvic-sim: the line failed: %s\n", std::strerror(errno));
    return clean ? 0 : 1;
}
