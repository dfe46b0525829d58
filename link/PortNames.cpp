// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/PortNames.h"

#include "base/TextUtil.h"
#include "link/SerialPort.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Every entry of `dir`; a folder that cannot be read, or stops being
// readable half-way, simply ends the list (never an exception).
template <class Fn>
void ForEachEntry(const fs::path& dir, Fn fn)
{
    std::error_code ec;
    // The explicit loop stands in for a range-for, whose operator++ throws when a read fails;
    // increment(ec) stores the failure in ec, and the condition then ends the walk with the
    // entries seen so far.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        fn(it->path());
}

// Only existence is tested, not the kind of file: a plain file named COM3 passes as well.
bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;   // follows links: a dangling COM link is no port
}

// Returns the first line without its newline, or an empty string when the file is missing,
// unreadable or empty; callers can't tell these apart.
std::string ReadLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// /dev/ttyS<k> nodes exist whether or not a UART is fitted; the kernel says
// "type 0" for a port with nothing behind it.
bool HasUart(const std::string& name, const std::string& root = "")
{
    // The root is joined as text because path's / operator drops its left side when the right side
    // is absolute.
    const fs::path type = fs::path(root + "/sys/class/tty") / name / "type";
    std::error_code ec;
    if (!fs::exists(type, ec))
        return false;
    // Anything but "0" counts as fitted, including a type file that exists but reads as empty.
    return ReadLine(type) != "0";
}

std::string NameOf(const std::string& device)
{
    return fs::path(device).filename().string();
}

// What sysfs says of a tty: the driver bound to its device, and the USB
// device above it (the first parent directory with an idVendor).
void FillSysfsInfo(CPortInfo& info, const std::string& root)
{
    const fs::path device = fs::path(root + "/sys/class/tty") / NameOf(info.device) / "device";
    std::error_code ec;
    // The link is read, not followed: only the last part of its target is wanted, so a target
    // ending in drivers/ftdi_sio gives "ftdi_sio".
    const fs::path driver = fs::read_symlink(device / "driver", ec);
    if (!ec)
        info.driver = driver.filename().string();
    // The climb needs the resolved path, since parent_path() only cuts text and would otherwise
    // walk up the class folder instead of the device tree. The call also resets ec, so a missing
    // driver link doesn't prevent the USB search.
    fs::path dir = fs::canonical(device, ec);
    // Looks at the device folder itself and at most five levels above it. A missing idVendor
    // leaves ec clear, so only a real read error ends the climb early.
    for (int depth = 0; !ec && depth < 6 && !dir.empty() && dir != dir.root_path(); ++depth) {
        if (fs::exists(dir / "idVendor", ec)) {
            info.usbId = ReadLine(dir / "idVendor") + ":" + ReadLine(dir / "idProduct");
            info.product = ReadLine(dir / "product");
            // Stopping at the first match matters: a hub further up has an idVendor too and would
            // overwrite the adapter's details.
            return;
        }
        dir = dir.parent_path();
    }
}

}  // namespace

bool IsKernelConsole(const std::string& name, const std::string& systemRoot)
{
    // "tty0 ttyS0" on one line.
    std::ifstream active(systemRoot + "/sys/class/tty/console/active");
    // Whole words are compared, so "ttyS1" doesn't match "ttyS10". A file that can't be opened
    // gives no words, and the second source still gets its turn.
    for (std::string word; active >> word;)
        if (word == name)
            return true;
    // One console a line, its name first: "ttyS0  -W- (EC p a)    4:64".
    std::ifstream consoles(systemRoot + "/proc/consoles");
    for (std::string line; std::getline(consoles, line);)
        if (line.substr(0, line.find_first_of(" \t")) == name)
            return true;
    return false;
}

std::string ResolveComPort(int n, const std::string& startDir, const std::string& systemRoot)
{
    if (n < 1)
        return "";
    // The COM link is looked up first and wins over the numbered devices; it is returned
    // unresolved, as the path of the link.
    const std::string link = (fs::path(startDir) / ("COM" + std::to_string(n))).string();
    if (Exists(link))
        return link;
    // COM numbers start at 1 and device numbers at 0: COM3 tries ttyUSB2, then ttyACM2, then
    // ttyS2.
    const std::string k = std::to_string(n - 1);
    for (const char* prefix : {"/dev/ttyUSB", "/dev/ttyACM"}) {
        if (Exists(systemRoot + prefix + k))
            return systemRoot + prefix + k;
    }
    const std::string serial = "ttyS" + k;
    if (Exists(systemRoot + "/dev/" + serial) && HasUart(serial, systemRoot) && !IsKernelConsole(serial, systemRoot))
        return systemRoot + "/dev/" + serial;
    return "";
}

std::vector<CPortInfo> ListSerialPorts(const std::string& startDir, const std::string& systemRoot)
{
    std::vector<CPortInfo> ports;
    // Finds the entry by device path or creates it, reading sysfs once per device. The reference
    // lasts only until the next push_back, so callers use it within one statement.
    auto entryFor = [&](const std::string& device) -> CPortInfo& {
        for (CPortInfo& p : ports)
            if (p.device == device)
                return p;
        ports.push_back(CPortInfo{device, "", "", "", "", {}});
        FillSysfsInfo(ports.back(), systemRoot);
        return ports.back();
    };

    std::error_code ec;
    ForEachEntry(systemRoot + "/dev", [&](const fs::path& path) {
        const std::string name = path.filename().string();
        const bool usb = name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
        if (usb || (name.rfind("ttyS", 0) == 0 && HasUart(name, systemRoot) && !IsKernelConsole(name, systemRoot)))
            entryFor(path.string());
    });
    ForEachEntry(systemRoot + "/dev/serial/by-id", [&](const fs::path& path) {
        // The by-id link is resolved to its device node so that it lands on the entry the first
        // pass made; a dangling link sets ec and is skipped.
        const std::string target = fs::canonical(path, ec).string();
        if (!ec)
            entryFor(target).byId = path.string();
    });
    for (int n = 1; n <= kMaxComPort; ++n) {
        const std::string device = ResolveComPort(n, startDir, systemRoot);
        if (device.empty())
            continue;
        const std::string real = fs::canonical(device, ec).string();
        // Several numbers may reach one device, for example a COM5 link to ttyUSB0 beside COM1;
        // both join its entry, in rising order. If the path can't be resolved, it serves as its
        // own key.
        entryFor(ec ? device : real).comNumbers.push_back(n);
    }
    // Order is by text, so ttyUSB10 comes before ttyUSB2.
    std::sort(ports.begin(), ports.end(),
              [](const CPortInfo& a, const CPortInfo& b) { return a.device < b.device; });
    return ports;
}

// The second line of "Unable to Open Serial Port.": what is wrong, in words the
// user can act on.
std::string DescribePortProblem(PortError error, const std::string& dev, int comPort, const std::string& startDir,
                                const std::string& systemRoot)
{
    switch (error) {
    case PortError::NoDevice:
        // An empty path means the number resolved to nothing; a path with NoDevice means it
        // resolved but the open found no device there.
        if (dev.empty()) {
            const std::string serial = "ttyS" + std::to_string(comPort - 1);
            // Mentions the console only when that UART would otherwise have been picked, as this
            // explains why an existing ttyS port was passed over.
            const bool console = HasUart(serial, systemRoot) && IsKernelConsole(serial, systemRoot);
            return Format("COM%d leads to no device here: there is no %s/COM%d link and no "
                          "/dev/ttyUSB%d, /dev/ttyACM%d or /dev/ttyS%d with a port behind it.%s",
                          comPort, startDir.c_str(), comPort, comPort - 1, comPort - 1, comPort - 1,
                          console ? Format(" (/dev/%s is the system console, which is never used.)",
                                           serial.c_str()).c_str()
                                  : "");
        }
        return Format("COM%d leads to %s, which does not exist.", comPort, dev.c_str());
    case PortError::NoRights:
        return Format("No permission to use %s. Join the dialout group with "
                      "'sudo usermod -aG dialout $USER', then log in again.", dev.c_str());
    case PortError::Busy:
        return Format("COM%d (%s) is in use by another program. On Linux that is often "
                      "another Tarvic, ModemManager or brltty.", comPort, dev.c_str());
    case PortError::NotATerminal:
        return Format("%s is not a serial device.", dev.c_str());
    // Takes in PortError::None as well; without a path there is nothing to name, so the text stays
    // empty.
    default:
        return dev.empty() ? "" : Format("%s could not be set up as a serial line.", dev.c_str());
    }
}


namespace {

// Why COM n is not open, in a few words; empty when nothing is known.
std::string PortProblemInShort(PortError error, const std::string& dev, int comPort)
{
    switch (error) {
    case PortError::NoDevice:
        return "no device at " + (dev.empty() ? "/dev/ttyUSB" + std::to_string(comPort - 1) : dev);
    case PortError::NoRights: return "no permission to use " + dev;
    case PortError::Busy: return dev + " is in use by another program";
    case PortError::NotATerminal: return dev + " is not a serial device";
    case PortError::Other: return dev.empty() ? "cannot be opened" : dev + " cannot be set up";
    case PortError::None: break;
    }
    return "";
}

}  // namespace

std::string ComPortMode(int n, int baud)
{
    return Format("COM%d: baud=%d parity=N data=8 stop=1", n, baud);
}

bool OpenComPort(CSerialPort& port, int n, int baud, const std::string& startDir)
{
    // An unresolved number is passed on as an empty path, so the result is Open's alone.
    return port.Open(ResolveComPort(n, startDir), baud, ComPortMode(n, baud));
}

CLineState DescribeLine(const CSerialPort& port, int comPort, int baudRate, bool loggedIn)
{
    const std::string com = "COM" + std::to_string(comPort);
    const std::string& device = port.DevicePath();
    // The order decides the state: an open port comes first, then a lost line, and only then the
    // last open error. loggedIn counts only while the port is open.
    if (port.IsOpen())
        return {loggedIn ? "logged in" : "logged out", com + " → " + device + " · " + std::to_string(baudRate) + " baud"};
    if (port.LineLost())
        return {"hung up", com + " → " + device + " — the next command reconnects (Options > Reconnect)"};
    const std::string why = PortProblemInShort(port.LastError(), device, comPort);
    // With no known reason the detail is the bare port name, such as "COM3", without a dangling
    // dash.
    return {"not open", com + (why.empty() ? "" : " — " + why)};
}

std::string LineStateText(const CSerialPort& port, int comPort, int baudRate, bool loggedIn)
{
    const CLineState line = DescribeLine(port, comPort, baudRate, loggedIn);
    return line.state + " · " + line.detail;
}
