// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which device "COM n" means on this machine, and what serial devices exist.

#include <string>
#include <vector>

constexpr int kMaxComPort = 32;

// The device COM n names: COM<n> in startDir (a link or device node), else
// /dev/ttyUSB<n-1>, /dev/ttyACM<n-1>, /dev/ttyS<n-1> with a UART behind it
// that is not the kernel's console (bytes for the board must never land on
// the system console). Empty when none exists. `systemRoot` is where /dev,
// /sys and /proc are looked for ("" is the machine's own).
std::string ResolveComPort(int n, const std::string& startDir, const std::string& systemRoot = "");

// The text a port is shown by: "COM3: baud=115200 parity=N data=8 stop=1".
std::string ComPortMode(int n, int baud);
class CSerialPort;
// Opens COM n, as ResolveComPort finds it from `startDir`, at `baud`.
bool OpenComPort(CSerialPort& port, int n, int baud, const std::string& startDir);

// True when the terminal `name` ("ttyS0") is a console of the kernel, as
// /sys/class/tty/console/active or /proc/consoles under `systemRoot` name it.
bool IsKernelConsole(const std::string& name, const std::string& systemRoot = "");

struct CPortInfo {
    std::string device;          // /dev/ttyUSB0
    std::string byId;            // /dev/serial/by-id/... or empty
    std::string driver;          // "ftdi_sio", as sysfs names it, or empty
    std::string usbId;           // "0403:6001" or empty
    std::string product;         // USB product string or empty
    std::vector<int> comNumbers; // which COM numbers reach it
};
// Every serial device under `systemRoot` (USB and ACM adapters, UARTs that
// are fitted and not the kernel's console), the COM links of `startDir`
// included, sorted by device path.
std::vector<CPortInfo> ListSerialPorts(const std::string& startDir, const std::string& systemRoot = "");

enum class PortError;
// What keeps COM n from opening, in words the user can act on; empty when
// nothing more is known. `device` is what the number resolved to.
std::string DescribePortProblem(PortError error, const std::string& device, int comPort,
                                const std::string& startDir, const std::string& systemRoot = "");

// The line for a status line, what the user needs first: `state` is "logged
// in", "logged out", "hung up" or "not open"; `detail` names the port, the
// device and the speed, or in a few words why COM n is not open ("COM3 — no
// device at /dev/ttyUSB2"). DescribePortProblem says that at length, with
// what to do about it.
struct CLineState {
    std::string state;
    std::string detail;
};
CLineState DescribeLine(const CSerialPort& port, int comPort, int baudRate, bool loggedIn);
// Both in one line: "logged in · COM1 → /dev/ttyUSB0 · 115200 baud".
std::string LineStateText(const CSerialPort& port, int comPort, int baudRate, bool loggedIn);
