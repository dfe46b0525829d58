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
