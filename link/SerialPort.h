// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one serial line to the board: raw 8N1 bytes, a fixed receive buffer that
// protocol code reads directly, and WaitFor, which sleeps in poll(2) until
// bytes come or the line has been idle long enough.
//
// A write returns long before its bytes have left: the tty layer and a USB
// adapter hold kilobytes, a pseudo-terminal some 20 KB, and at 19,200 baud
// that is seconds of line time. So every send waits until the driver's queue
// is empty, and every reply wait counts its time-out from the moment the last
// byte written can have reached the board (its line time from the start of
// the write), never earlier. Progress follows the bytes that have left too.

#include "base/Clock.h"

#include <cstdint>
#include <functional>
#include <string>

enum class PortError { None, NoDevice, NoRights, Busy, NotATerminal, Other };

// Whether the driver delivers each byte at once instead of collecting bytes
// for a while (a USB serial adapter's latency timer, often 16 ms a reply).
enum class LowLatency {
    Off,          // no port open
    On,           // the driver took the setting (or had it already)
    NoSetting,    // the device has no such setting (pseudo-terminal, some UARTs)
    Refused,      // the driver has the setting but would not change it
};
// "low-latency mode on", "no low-latency setting on this device", ...
const char* DescribeLowLatency(LowLatency mode);
// The same for the open device at `devicePath`, with what the user can do
// where the driver refused: a USB serial adapter's latency timer in sysfs
// (under `sysfs`), set to 1 ms, makes up for it.
std::string LowLatencyNote(LowLatency mode, const std::string& devicePath, const std::string& sysfs = "/sys");
PortError PortErrorFromErrno(int error);

class CSerialPort {
public:
    static constexpr uint32_t kBufferSize = 65600;

    CSerialPort() = default;
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // The device at `devicePath` (none when empty) at `baud` bauds; `mode` is
    // only the text the line is shown by ("COM3: baud=115200 parity=N data=8
    // stop=1"). Reports nothing; see LastError(). The line is this program's
    // alone while open: another program (or another open here) that holds it
    // makes this one fail with Busy. OpenComPort (link/PortNames.h) opens a
    // port by its COM number.
    bool Open(const std::string& devicePath, int baud, const std::string& mode);
    void Close();
    // Takes an already open descriptor as the line (one end of a socket pair:
    // a board simulated in memory). The port owns it from now on and closes it.
    void AttachHandle(int fd, const std::string& name);

    // Returns the bytes that left: all of them, or fewer when the line stopped
    // taking bytes for a second (or hung up).
    uint32_t Send(const void* bytes, uint32_t length);
    // The same, but a trace shows "<login>" instead of the bytes.
    uint32_t SendSecret(const void* bytes, uint32_t length);
    uint32_t Poll(uint32_t maximum, bool restart);
    uint32_t WaitFor(uint32_t count, int idleMs, bool restart);
    // Empties the buffer and takes whatever the driver already holds.
    uint32_t Drain() { return Poll(kBufferSize, true); }

    bool IsOpen() const { return m_isOpen; }
    // The line hung up or failed with an I/O error (the board's USB adapter
    // unplugged, the simulated board stopped): the port has been closed, and
    // every later send and wait returns at once with nothing until it is opened
    // again. Open() clears it.
    bool LineLost() const { return m_lost; }
    // Looks, without reading a byte, whether the open line has hung up since
    // it was last used (a board unplugged while nothing was sent): such a
    // line is closed as a lost one. Returns LineLost().
    bool NoticeHangUp();
    PortError LastError() const { return m_error; }
    const std::string& DevicePath() const { return m_device; }   // what COM n resolved to
    const std::string& Mode() const { return m_mode; }
    int Handle() const { return m_handle; }
    // Clock time at which everything sent so far can have reached the board.
    int64_t LineFreeAtMs() const;
    LowLatency LowLatencyMode() const { return m_lowLatency; }

    // Where waits take their time from; the system clock unless a test says otherwise.
    void SetClock(CClock& clock) { m_clock = &clock; }
    CClock& Clock() const { return *m_clock; }

    // Every byte in each direction, for --trace. dir is '>' for sent, '<' for received.
    using TraceSink = std::function<void(char dir, const uint8_t* bytes, uint32_t n, bool secret)>;
    void SetTrace(TraceSink sink) { m_trace = std::move(sink); }
    // Called while a WaitFor for many bytes fills: bytes so far, bytes wanted.
    using ProgressSink = std::function<void(uint32_t got, uint32_t wanted)>;
    void SetProgress(ProgressSink sink) { m_progress = std::move(sink); }
    // Called at least every kIdleSliceMs while a wait or a send blocks, so a
    // window can repaint; the wait itself is not shortened.
    static constexpr int kIdleSliceMs = 50;
    void SetIdle(std::function<void()> sink) { m_idle = std::move(sink); }

    uint8_t m_rxBuffer[kBufferSize] = {};
    uint32_t m_rxCount = 0;

private:
    uint32_t SendBytes(const void* bytes, uint32_t length, bool secret);
    uint32_t WaitUntilOut(uint32_t written);
    // The line time of `bytes`: a start bit, eight data bits and a stop bit
    // each; 0 when the speed is unknown (a descriptor handed in).
    int64_t LineTimeUs(uint32_t bytes) const;
    int64_t StallDeadline(int64_t lastProgressMs, uint32_t written) const;
    uint32_t QueuedOutput() const;
    uint32_t BytesGone(uint32_t written) const;
    void ReportSent(uint32_t written);
    bool Sending(int64_t now) const { return m_sendLength > 0 && now * 1000 < m_lineFreeUs; }
    long ReadOnce(uint32_t maximum);
    bool ConfigureLine(int baud);
    void AskLowLatency();
    void MarkLost();

    bool m_isOpen = false;
    bool m_lost = false;
    std::string m_mode;
    std::string m_device;
    int m_handle = -1;
    bool m_terminal = false;                 // a tty: its driver can say what it still holds
    int m_baud = 0;                          // bits a second; 0: unknown
    // The line's schedule, in microseconds of the clock: when the last send
    // started to use the line, how long it was, and when it is through.
    int64_t m_sendStartUs = 0;
    uint32_t m_sendLength = 0;               // 0: no send still on its way
    int64_t m_lineFreeUs = 0;
    PortError m_error = PortError::None;
    LowLatency m_lowLatency = LowLatency::Off;
    uint8_t m_txBuffer[kBufferSize] = {};
    TraceSink m_trace;
    ProgressSink m_progress;
    std::function<void()> m_idle;
    CClock* m_clock = &SystemClock();
};

// Milliseconds of the system's monotonic clock, and a pause on it.
inline int64_t TickMs() { return SystemClock().NowMs(); }
inline void SleepMs(int ms) { SystemClock().SleepMs(ms); }
