// SPDX-License-Identifier: GPL-3.0-or-later
// Which device a COM number leads to, on a pretend system tree: /dev, /sys
// and /proc under a temporary root.

#include "link/PortNames.h"
#include "support/Bench.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

void Put(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

}  // namespace

// Bytes for the board must never land on the kernel's console: with no COM
// link and no adapter, a serial port that is the console is no COM port.
TEST(PortNames, NoFallBackToTheKernelConsole)
{
    struct Case {
        const char* name;
        const char* consoleActive;           // /sys/class/tty/console/active, or nullptr
        const char* procConsoles;            // /proc/consoles, or nullptr
        bool usbAdapter;
        const char* resolves;                // under the root, "" for none
        bool consoleNamed;                   // the "no device" text says why ttyS0 was passed over
    } cases[] = {
        {"ttyS0 is the active console", "tty0 ttyS0\n", nullptr, false, "", true},
        {"ttyS0 is named in /proc/consoles", nullptr, "ttyS0                -W- (EC p a)    4:64\n", false, "", true},
        {"the console is elsewhere", "tty0\n", "tty0                 -WU (EC p  )    4:1\n", false, "/dev/ttyS0", false},
        {"nothing says what the console is", nullptr, nullptr, false, "/dev/ttyS0", false},
        {"an adapter comes first", "ttyS0\n", nullptr, true, "/dev/ttyUSB0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir start;
        CTempDir root;
        Put(root.File("dev/ttyS0"), "");
        Put(root.File("sys/class/tty/ttyS0/type"), "4\n");
        if (c.consoleActive)
            Put(root.File("sys/class/tty/console/active"), c.consoleActive);
        if (c.procConsoles)
            Put(root.File("proc/consoles"), c.procConsoles);
        if (c.usbAdapter)
            Put(root.File("dev/ttyUSB0"), "");
        const std::string device = ResolveComPort(1, start.Path(), root.Path());
        EXPECT_EQ(device, *c.resolves ? root.Path() + c.resolves : std::string());
        EXPECT_EQ(IsKernelConsole("ttyS0", root.Path()), c.consoleNamed || (c.usbAdapter && c.consoleActive));
        if (device.empty()) {
            const std::string why = DescribePortProblem(PortError::NoDevice, "", 1, start.Path(), root.Path());
            EXPECT_NE(why.find("/dev/ttyS0 is the system console, which is never used."), std::string::npos) << why;
        }
    }
}

// `ports` lists what sysfs says of each device: its by-id name, driver and
// USB id, and the COM numbers that reach it; a UART that is the console or
// has nothing behind it is no device to list.
TEST(PortNames, ListedDevicesCarryWhatSysfsSays)
{
    CTempDir start;
    CTempDir root;
    const std::string usb = root.File("sys/devices/pci0/usb1/1-2");
    Put(usb + "/idVendor", "0403\n");
    Put(usb + "/idProduct", "6001\n");
    Put(usb + "/product", "FT232R USB UART\n");
    fs::create_directories(usb + "/1-2:1.0/ttyUSB0");
    fs::create_directories(root.File("sys/bus/usb-serial/drivers/ftdi_sio"));
    fs::create_symlink(root.File("sys/bus/usb-serial/drivers/ftdi_sio"), usb + "/1-2:1.0/ttyUSB0/driver");
    fs::create_directories(root.File("sys/class/tty/ttyUSB0"));
    fs::create_symlink(usb + "/1-2:1.0/ttyUSB0", root.File("sys/class/tty/ttyUSB0/device"));
    Put(root.File("dev/ttyUSB0"), "");
    fs::create_directories(root.File("dev/serial/by-id"));
    fs::create_symlink("../../ttyUSB0", root.File("dev/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0"));
    // ttyS0 is the console, ttyS1 has no UART, ttyS2 is a real one.
    for (const char* name : {"ttyS0", "ttyS1", "ttyS2"})
        Put(root.File(std::string("dev/") + name), "");
    Put(root.File("sys/class/tty/ttyS0/type"), "4\n");
    Put(root.File("sys/class/tty/ttyS1/type"), "0\n");
    Put(root.File("sys/class/tty/ttyS2/type"), "4\n");
    Put(root.File("sys/class/tty/console/active"), "ttyS0\n");

    const std::vector<CPortInfo> ports = ListSerialPorts(start.Path(), root.Path());

    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].device, root.File("dev/ttyS2"));
    EXPECT_EQ(ports[0].comNumbers, std::vector<int>{3});
    EXPECT_EQ(ports[0].usbId, "");
    EXPECT_EQ(ports[1].device, root.File("dev/ttyUSB0"));
    EXPECT_EQ(ports[1].byId, root.File("dev/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0"));
    EXPECT_EQ(ports[1].driver, "ftdi_sio");
    EXPECT_EQ(ports[1].usbId, "0403:6001");
    EXPECT_EQ(ports[1].product, "FT232R USB UART");
    EXPECT_EQ(ports[1].comNumbers, std::vector<int>{1});
}
