// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the built programs (tarvic-cli, tarvic-sim) as child processes for
// end-to-end tests: output captured, a hard time-out after which the child is
// killed, so a hung program fails its test instead of hanging the suite.
// Header only, so that any test folder can use it without a library.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct CProcessResult {
    int exitCode = -1;                       // -1 when killed by a signal
    bool timedOut = false;
    std::string out;                         // stdout
    std::string err;                         // stderr
};

namespace process_detail {

inline int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// In a child just forked: it is killed when the test that started it ends,
// however it ends (a killed test run leaves no board or program behind). A
// parent that is gone already ends the child at once.
inline void DieWithParent(pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(125);
}

// fork + exec with stdin from /dev/null (so nothing waits for a terminal) and
// stdout/stderr into the given pipe ends (or /dev/null when -1).
inline pid_t Spawn(const std::vector<std::string>& argv, const std::string& dir, int outFd, int errFd)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // Child: only async-signal-safe calls from here on.
    DieWithParent(parent);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(outFd >= 0 ? outFd : null, STDOUT_FILENO);
    dup2(errFd >= 0 ? errFd : null, STDERR_FILENO);
    setpgid(0, 0);                           // its own group: a kill reaches its children too
    if (!dir.empty() && chdir(dir.c_str()) != 0)
        _exit(126);
    execv(args[0], args.data());
    _exit(127);
}

inline int ExitCodeOf(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace process_detail

// Runs a program to its end in `dir` and returns its output and exit code.
// After timeoutMs the whole process group is killed and timedOut is set.
inline CProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& dir,
                                 int timeoutMs)
{
    using namespace process_detail;
    CProcessResult result;
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        return result;
    const pid_t pid = Spawn(argv, dir, outPipe[1], errPipe[1]);
    close(outPipe[1]);
    close(errPipe[1]);

    const int64_t deadline = NowMs() + timeoutMs;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int openPipes = 2;
    while (openPipes > 0) {
        const int64_t left = deadline - NowMs();
        if (left <= 0) {
            result.timedOut = true;
            kill(-pid, SIGKILL);
            break;
        }
        if (poll(fds, 2, static_cast<int>(left)) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char chunk[4096];
            const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                sinks[i]->append(chunk, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --openPipes;
            }
        }
    }
    for (pollfd& f : fds)
        if (f.fd >= 0)
            close(f.fd);

    // The pipes close when the program ends; give it the rest of the time to be reaped.
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (NowMs() >= deadline && !result.timedOut) {
            result.timedOut = true;
            kill(-pid, SIGKILL);
        }
        usleep(2000);
    }
    result.exitCode = ExitCodeOf(status);
    return result;
}

// A program that runs beside the test (the simulated board): started, read
// line by line from its stdout, stopped with SIGTERM (SIGKILL if it lingers).
class CChildProcess {
public:
    CChildProcess() = default;
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;
    ~CChildProcess() { Stop(2000); }

    // stderr goes to the test's own stderr, where a failing test shows it.
    bool Start(const std::vector<std::string>& argv, const std::string& dir)
    {
        int outPipe[2];
        if (pipe2(outPipe, O_CLOEXEC) != 0)
            return false;
        m_pid = process_detail::Spawn(argv, dir, outPipe[1], STDERR_FILENO);
        close(outPipe[1]);
        m_out = outPipe[0];
        return m_pid > 0;
    }

    // The next line of stdout without its end, or nothing at the time-out or end.
    std::optional<std::string> ReadLine(int timeoutMs)
    {
        const int64_t deadline = process_detail::NowMs() + timeoutMs;
        for (;;) {
            const size_t end = m_pending.find('\n');
            if (end != std::string::npos) {
                std::string line = m_pending.substr(0, end);
                m_pending.erase(0, end + 1);
                return line;
            }
            const int64_t left = deadline - process_detail::NowMs();
            if (left <= 0 || m_out < 0)
                return std::nullopt;
            pollfd f{m_out, POLLIN, 0};
            if (poll(&f, 1, static_cast<int>(left)) <= 0)
                return std::nullopt;
            char chunk[1024];
            const ssize_t n = read(m_out, chunk, sizeof chunk);
            if (n <= 0) {
                close(m_out);
                m_out = -1;
                return std::nullopt;
            }
            m_pending.append(chunk, static_cast<size_t>(n));
        }
    }

    // Waits up to timeoutMs for the program to end by itself; its exit code,
    // or nothing if it still runs (it is left running).
    std::optional<int> Wait(int timeoutMs)
    {
        if (m_pid <= 0)
            return std::nullopt;
        const int64_t deadline = process_detail::NowMs() + timeoutMs;
        int status = 0;
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (process_detail::NowMs() >= deadline)
                return std::nullopt;
            usleep(2000);
        }
        m_pid = -1;
        return process_detail::ExitCodeOf(status);
    }

    // Ends the program at once, as a pulled plug would: no chance to tidy up.
    void Kill()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    // SIGTERM (or `signal`, SIGINT for a Ctrl-C), then SIGKILL after
    // timeoutMs; the exit code, or -1.
    int Stop(int timeoutMs, int signal = SIGTERM)
    {
        if (m_pid <= 0)
            return -1;
        kill(m_pid, signal);
        const int64_t deadline = process_detail::NowMs() + timeoutMs;
        int status = 0;
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (process_detail::NowMs() >= deadline) {
                kill(-m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                break;
            }
            usleep(2000);
        }
        m_pid = -1;
        if (m_out >= 0)
            close(m_out);
        m_out = -1;
        return process_detail::ExitCodeOf(status);
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_pending;
};
