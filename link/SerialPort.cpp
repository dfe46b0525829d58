// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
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

std::string LowLatencyNote(LowLatency mode, const std::string& devicePath, const std::string& sysfs)
{
    std::string note = DescribeLowLatency(mode);
    if (mode != LowLatency::Refused && mode != LowLatency::NoSetting)
        return note;
    char real[PATH_MAX];
    const std::string device = ::realpath(devicePath.c_str(), real) ? real : devicePath;
    const std::string name = device.substr(device.rfind('/') + 1);
    const std::string timer = sysfs + "/bus/usb-serial/devices/" + name + "/latency_timer";
    if (::access(timer.c_str(), F_OK) == 0)
        note += "; each short reply may wait for the adapter's latency timer: set " + timer +
                " to 1 (see the README)";
    return note;
}

CSerialPort::~CSerialPort()
{
    Close();
}

bool CSerialPort::Open(const std::string& devicePath, int baud, const std::string& mode)
{
    Close();
    m_mode = mode.substr(0, 202);
    m_isOpen = false;
    m_lost = false;
    m_error = PortError::None;
    m_baud = baud;
    m_device = devicePath;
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
    m_terminal = ::isatty(m_handle) == 1;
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
    m_terminal = fd >= 0 && ::isatty(fd) == 1;
    m_baud = 0;
    m_rxCount = 0;
    m_isOpen = fd >= 0;
}

void CSerialPort::Close()
{
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = -1;
    m_isOpen = false;
    m_terminal = false;
    m_sendLength = 0;
    m_lineFreeUs = 0;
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

bool CSerialPort::NoticeHangUp()
{
    if (m_handle < 0)
        return m_lost;
    pollfd p{m_handle, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
        MarkLost();
    return m_lost;
}

uint32_t CSerialPort::Send(const void* bytes, uint32_t length)
{
    return SendBytes(bytes, length, false);
}

uint32_t CSerialPort::SendSecret(const void* bytes, uint32_t length)
{
    return SendBytes(bytes, length, true);
}

namespace {
constexpr int64_t kBitsPerByte = 10;         // start, eight data bits, stop
}

// Rounded up: a reply wait may start a microsecond late, never early.
int64_t CSerialPort::LineTimeUs(uint32_t bytes) const
{
    return m_baud > 0 ? (int64_t{bytes} * kBitsPerByte * 1000000 + m_baud - 1) / m_baud : 0;
}

int64_t CSerialPort::LineFreeAtMs() const
{
    return (m_lineFreeUs + 999) / 1000;
}

// Writes everything, waiting for room in the driver as the line drains, then
// waits until the driver holds none of it. The line may need seconds for a
// large block, so the bound is a stall (no byte taken for kSendStallMs), not a
// number of calls. The line time of the bytes is booked from the start of the
// write (or from the end of the previous send, if that is still on its way),
// and the next reply wait counts from there.
uint32_t CSerialPort::SendBytes(const void* bytes, uint32_t length, bool secret)
{
    if (length > kBufferSize || length == 0)
        return 0;
    std::memcpy(m_txBuffer, bytes, length);
    if (m_trace)
        m_trace('>', m_txBuffer, length, secret);
    if (m_handle < 0)
        return 0;
    m_sendStartUs = std::max(m_clock->NowMs() * 1000, m_lineFreeUs);
    m_sendLength = length;
    m_lineFreeUs = m_sendStartUs + LineTimeUs(length);
    uint32_t total = 0;
    int64_t lastProgress = m_clock->NowMs();
    while (total < length) {
        const ssize_t n = ::write(m_handle, m_txBuffer + total, length - total);
        if (n > 0) {
            total += static_cast<uint32_t>(n);
            lastProgress = m_clock->NowMs();
            ReportSent(total);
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
        ReportSent(total);
        if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            MarkLost();
            break;
        }
        if (ready < 0 && errno != EINTR)
            break;
        if (ready == 0 && m_clock->NowMs() >= StallDeadline(lastProgress, total))
            break;
        if (ready > 0)
            lastProgress = m_clock->NowMs();
    }
    return WaitUntilOut(total);
}

// A driver that takes no more bytes is waiting for the line to carry what it
// holds (a pseudo-terminal only takes more once its reader has emptied a good
// part of its queue): the line has stopped only when nothing moved for
// kSendStallMs after everything written so far could have left.
int64_t CSerialPort::StallDeadline(int64_t lastProgressMs, uint32_t written) const
{
    const int64_t allOutMs = (m_sendStartUs + LineTimeUs(written) + 999) / 1000;
    return std::max(lastProgressMs, allOutMs) + kSendStallMs;
}

// What the driver still holds of the bytes written (a real port's tty layer
// and adapter driver); a pseudo-terminal and a socket say nothing useful here.
uint32_t CSerialPort::QueuedOutput() const
{
    int queued = 0;
    if (!m_terminal || m_handle < 0 || ::ioctl(m_handle, TIOCOUTQ, &queued) != 0 || queued < 0)
        return 0;
    return static_cast<uint32_t>(queued);
}

// Waits while the driver's queue empties, then lets the driver finish its
// last character (tcdrain). Returns the bytes that left: fewer than written
// when the queue stopped moving for kSendStallMs or the line went away.
uint32_t CSerialPort::WaitUntilOut(uint32_t written)
{
    uint32_t queued = QueuedOutput();
    int64_t lastMove = m_clock->NowMs();
    while (queued > 0 && m_handle >= 0) {
        const int needMs = std::max(1, static_cast<int>(LineTimeUs(queued) / 1000));
        m_clock->SleepMs(std::min(needMs, kIdleSliceMs));
        if (m_idle)
            m_idle();
        ReportSent(written);
        const uint32_t now = QueuedOutput();
        if (now != queued)
            lastMove = m_clock->NowMs();
        else if (m_clock->NowMs() - lastMove >= kSendStallMs)
            return written - std::min(written, queued);
        queued = now;
    }
    if (m_terminal && m_handle >= 0)
        ::tcdrain(m_handle);                 // the adapter's own last character
    return m_handle >= 0 ? written : written - std::min(written, queued);
}

// Bytes of the current send that have left: what the driver no longer holds,
// and no more than the line can have carried since the send began.
uint32_t CSerialPort::BytesGone(uint32_t written) const
{
    uint32_t gone = written - std::min(written, QueuedOutput());
    if (m_baud > 0) {
        const int64_t elapsedUs = std::max<int64_t>(0, m_clock->NowMs() * 1000 - m_sendStartUs);
        const int64_t carried = elapsedUs * m_baud / (kBitsPerByte * 1000000);
        gone = static_cast<uint32_t>(std::min<int64_t>(gone, carried));
    }
    return gone;
}

void CSerialPort::ReportSent(uint32_t written)
{
    if (m_progress)
        m_progress(BytesGone(written), m_sendLength);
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

// A reply cannot come before the board has what was sent, so the time-out
// counts from when the line is through with the last send. While that send is
// still on its way, its progress goes on being reported; the first byte of
// the reply shows it has arrived.
uint32_t CSerialPort::WaitFor(uint32_t count, int idleMs, bool restart)
{
    const uint32_t base = restart ? 0 : m_rxCount;
    count = std::min(count, kBufferSize - base);
    int64_t deadline = std::max(m_clock->NowMs(), LineFreeAtMs()) + idleMs;
    Poll(count, restart);
    uint32_t seen = m_rxCount;
    if (m_rxCount != base)
        m_sendLength = 0;
    while (m_rxCount - base < count) {
        const int64_t now = m_clock->NowMs();
        const int64_t left = deadline - now;
        if (left <= 0) {
            // Bytes that came in time are not left behind because this
            // program was late to look: the driver is read once more.
            if (m_handle >= 0 && !m_lost && Poll(base + count - m_rxCount, false) > 0) {
                seen = m_rxCount;
                deadline = m_clock->NowMs() + idleMs;
                if (m_progress)
                    m_progress(m_rxCount - base, count);
                continue;
            }
            break;
        }
        if (m_lost)
            break;                           // nothing will come over a line that hung up
        if (m_handle < 0) {
            m_clock->SleepMs(static_cast<int>(left));   // an unopened port is a silent line
            break;
        }
        const bool sending = m_sendLength > 0;
        if (sending) {
            ReportSent(m_sendLength);
            if (!Sending(now))
                m_sendLength = 0;            // through: the last report said all of it
        }
        const int slice = m_idle || sending ? std::min<int64_t>(left, kIdleSliceMs) : left;
        const int revents = m_clock->WaitReadable(m_handle, slice);
        if (m_idle)
            m_idle();
        if (revents < 0)
            break;
        Poll(base + count - m_rxCount, false);
        if (m_rxCount != seen) {
            m_sendLength = 0;                // a reply: the send has arrived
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
