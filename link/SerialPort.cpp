#include "link/SerialPort.h"

#include "link/PortNames.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kSendStallMs = 1000;           // a write that makes no progress this long gives up

// "COM%d: baud=N ..." -> the port number and the baud rate.
bool ParseMode(const std::string& mode, int& port, int& baud)
{
    return std::sscanf(mode.c_str(), "COM%d: baud=%d", &port, &baud) == 2;
}

speed_t SpeedFor(int baud)
{
    return baud == 19200 ? B19200 : B115200;
}

}  // namespace

PortError PortErrorFromErrno(int e)
{
    switch (e) {
    case ENOENT: case ENODEV: case ENXIO: return PortError::NoDevice;
    case EACCES: case EPERM: return PortError::NoRights;
    case EBUSY: return PortError::Busy;
    case ENOTTY: return PortError::NotATerminal;
    default: return PortError::Other;
    }
}

const char* DescribeLowLatency(LowLatency mode)
{
    switch (mode) {
    case LowLatency::On: return "low-latency mode on";
    case LowLatency::NoSetting: return "no low-latency setting on this device";
    case LowLatency::Refused: return "low-latency mode refused by the driver";
    case LowLatency::Off: break;
    }
    return "not open";
}

CSerialPort::~CSerialPort()
{
    Close();
}

bool CSerialPort::Open(const std::string& mode, const std::string& startDir)
{
    Close();
    m_mode = mode.substr(0, 202);
    m_isOpen = false;
    m_lost = false;
    m_error = PortError::None;
    int port = 0, baud = 0;
    if (!ParseMode(mode, port, baud)) {
        m_error = PortError::Other;
        return false;
    }
    m_device = ResolveComPort(port, startDir);
    if (m_device.empty()) {
        m_error = PortError::NoDevice;
        return false;
    }
    m_handle = ::open(m_device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_handle < 0) {
        m_error = PortErrorFromErrno(errno);
        return false;
    }
    // Exclusive: a second program opening the device now gets EBUSY. Root
    // passes that check, so an advisory lock says the same to any program
    // that asks, whoever runs it.
    if (::flock(m_handle, LOCK_EX | LOCK_NB) != 0) {
        m_error = errno == EWOULDBLOCK ? PortError::Busy : PortErrorFromErrno(errno);
        Close();
        return false;
    }
    if (::ioctl(m_handle, TIOCEXCL) != 0 && errno != ENOTTY && errno != EINVAL) {
        m_error = PortErrorFromErrno(errno);
        Close();
        return false;
    }
    if (!ConfigureLine(baud)) {
        m_error = PortErrorFromErrno(errno);
        Close();
        return false;
    }
    AskLowLatency();
    m_rxCount = 0;
    m_isOpen = true;
    return true;
}

// Each reply of the monitor is a few bytes answered at once; a driver that
// holds them back for its latency timer adds that time to every exchange.
// Not every device has the setting, and the line works without it.
void CSerialPort::AskLowLatency()
{
    serial_struct serial{};
    if (::ioctl(m_handle, TIOCGSERIAL, &serial) != 0) {
        m_lowLatency = LowLatency::NoSetting;
        return;
    }
    if (!(serial.flags & ASYNC_LOW_LATENCY)) {
        serial.flags |= ASYNC_LOW_LATENCY;
        if (::ioctl(m_handle, TIOCSSERIAL, &serial) != 0 || ::ioctl(m_handle, TIOCGSERIAL, &serial) != 0) {
            m_lowLatency = LowLatency::Refused;
            return;
        }
    }
    m_lowLatency = (serial.flags & ASYNC_LOW_LATENCY) ? LowLatency::On : LowLatency::Refused;
}

// Raw 8N1 at the given speed, no flow control, reads that return at once;
// DTR on and RTS off where the device has modem lines.
bool CSerialPort::ConfigureLine(int baud)
{
    termios tio{};
    if (::tcgetattr(m_handle, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, SpeedFor(baud));
    ::cfsetospeed(&tio, SpeedFor(baud));
    if (::tcsetattr(m_handle, TCSANOW, &tio) != 0)
        return false;
    // A pseudo-terminal has no modem lines: that is still a usable port.
    const int dtr = TIOCM_DTR, rts = TIOCM_RTS;
    if (::ioctl(m_handle, TIOCMBIS, &dtr) != 0 && errno != ENOTTY && errno != EINVAL)
        return false;
    if (::ioctl(m_handle, TIOCMBIC, &rts) != 0 && errno != ENOTTY && errno != EINVAL)
        return false;
    return true;
}

void CSerialPort::AttachHandle(int fd, const std::string& name)
{
    Close();
    m_device = name;
    m_mode.clear();
    m_error = PortError::None;
    m_handle = fd;
    m_rxCount = 0;
    m_isOpen = fd >= 0;
}

void CSerialPort::Close()
{
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = -1;
    m_isOpen = false;
    m_lowLatency = LowLatency::Off;
}

// The descriptor of a line that hung up answers every poll at once and never
// again brings a byte: it is closed, so that waits do not spin on it, and the
// mark tells the program to open the port afresh.
void CSerialPort::MarkLost()
{
    Close();
    m_lost = true;
}

uint32_t CSerialPort::Send(const void* bytes, uint32_t length)
{
    return SendBytes(bytes, length, false);
}

uint32_t CSerialPort::SendSecret(const void* bytes, uint32_t length)
{
    return SendBytes(bytes, length, true);
}

// Writes everything, waiting for room in the driver as the line drains. The
// line may need seconds for a large block, so the bound is a stall (no byte
// accepted for kSendStallMs), not a number of calls.
uint32_t CSerialPort::SendBytes(const void* bytes, uint32_t length, bool secret)
{
    if (length > kBufferSize || length == 0)
        return 0;
    std::memcpy(m_txBuffer, bytes, length);
    if (m_trace)
        m_trace('>', m_txBuffer, length, secret);
    if (m_handle < 0)
        return 0;
    uint32_t total = 0;
    int64_t lastProgress = m_clock->NowMs();
    while (total < length) {
        const ssize_t n = ::write(m_handle, m_txBuffer + total, length - total);
        if (n > 0) {
            total += static_cast<uint32_t>(n);
            lastProgress = m_clock->NowMs();
            if (m_progress)
                m_progress(total, length);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            MarkLost();
            break;
        }
        pollfd p{m_handle, POLLOUT, 0};
        const int ready = ::poll(&p, 1, m_idle ? kIdleSliceMs : kSendStallMs);
        if (m_idle)
            m_idle();
        if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            MarkLost();
            break;
        }
        if (ready < 0 && errno != EINTR)
            break;
        if (ready == 0 && m_clock->NowMs() - lastProgress >= kSendStallMs)
            break;
        if (ready > 0)
            lastProgress = m_clock->NowMs();
    }
    return total;
}

long CSerialPort::ReadOnce(uint32_t maximum)
{
    if (m_handle < 0 || maximum == 0)
        return 0;
    const ssize_t n = ::read(m_handle, m_rxBuffer + m_rxCount, maximum);
    if (n > 0 && m_trace)
        m_trace('<', m_rxBuffer + m_rxCount, static_cast<uint32_t>(n), false);
    return n;
}

uint32_t CSerialPort::Poll(uint32_t maximum, bool restart)
{
    if (restart)
        m_rxCount = 0;
    maximum = std::min(maximum, kBufferSize - m_rxCount);
    long n = ReadOnce(maximum);
    if (n < 0 && errno != EAGAIN)
        n = ReadOnce(maximum);               // a failed read is tried once more
    if (n < 0 && errno == EIO)
        MarkLost();                          // what a hung-up terminal answers
    if (n <= 0)
        return 0;
    m_rxCount += static_cast<uint32_t>(n);
    return static_cast<uint32_t>(n);
}

uint32_t CSerialPort::WaitFor(uint32_t count, int idleMs, bool restart)
{
    const uint32_t base = restart ? 0 : m_rxCount;
    count = std::min(count, kBufferSize - base);
    int64_t deadline = m_clock->NowMs() + idleMs;
    Poll(count, restart);
    uint32_t seen = m_rxCount;
    while (m_rxCount - base < count) {
        const int64_t left = deadline - m_clock->NowMs();
        if (left <= 0)
            break;
        if (m_lost)
            break;                           // nothing will come over a line that hung up
        if (m_handle < 0) {
            m_clock->SleepMs(static_cast<int>(left));   // an unopened port is a silent line
            break;
        }
        const int slice = m_idle ? std::min<int64_t>(left, kIdleSliceMs) : left;
        const int revents = m_clock->WaitReadable(m_handle, slice);
        if (m_idle)
            m_idle();
        if (revents < 0)
            break;
        Poll(base + count - m_rxCount, false);
        if (m_rxCount != seen) {
            seen = m_rxCount;
            deadline = m_clock->NowMs() + idleMs;
            if (m_progress)
                m_progress(m_rxCount - base, count);
        } else if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
            MarkLost();                      // the other end is gone: nothing more will come
            break;
        }
    }
    return m_rxCount - base;
}
