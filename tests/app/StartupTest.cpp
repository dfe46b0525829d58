// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, shut-down, the configuration file, the port and the hardware type.

#include "firmware/FirmwareState.h"
#include "support/Bench.h"

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

// COM<n> as a plain file in the start directory: the port resolves to it and
// fails to open as a terminal, quietly at start. Without it COM<n> would lead
// to this machine's own /dev/ttyS<n-1>, which another test may hold.
static void NoPortHere(const CTempDir& dir, int n = 1)
{
    WriteFileBytes(dir.File("COM" + std::to_string(n)), {});
}

// No Tarvic.cfg exists here, so this pins the built-in defaults: port 1, hardware type 0 and the
// three folders made at start.
TEST(Startup, FirstStartInAnEmptyDirectory)
{
    CTempDir dir;
    NoPortHere(dir);
    CScriptedFrontEnd ui;
    CTestClock clock;                        // the pause of the shut-down takes no real time
    {
        // The inner scope ends the session before the last two checks, so they see the boxes and
        // the file as a finished run leaves them.
        CCompanionDlg session(ui);
        session.SetClocks(clock, SystemWallClock());
        session.OnInitDialog();
        for (const char* d : {"zx-data", "mmc-backup", "ROMS"})
            EXPECT_TRUE(fs::is_directory(dir.File(d))) << d;
        // Mode() gives the chosen settings even though COM1 did not open. Type 0 runs at 19200
        // baud, while the tests below see 115200 for types 2, 3 and 7.
        EXPECT_EQ(session.Link().port.Mode(), "COM1: baud=19200 parity=N data=8 stop=1");
        EXPECT_EQ(session.Controls().checkedHardware, 0);
        EXPECT_EQ(session.Controls().zxAddress, "16384");
        EXPECT_EQ(session.Controls().length, "6912");
        EXPECT_EQ(session.Transfer().buffer.size(), 524306u);
        session.OnDestroy();
    }
    EXPECT_TRUE(ui.Messages().empty());      // a port that does not open is not news at start
    // The file is exactly five bytes: the port as a signed 32-bit number, low byte first, then one
    // byte for the hardware type. Port 1 and type 0 give 1 0 0 0 0.
    EXPECT_EQ(ReadFileBytes(dir.File("Tarvic.cfg")), B({1, 0, 0, 0, 0}));
}

// The link and the configuration are put in place before Start, because the session reads both
// while it starts.
TEST(Startup, ConfigurationChoosesPortAndType)
{
    CBench bench(2, false);
    // Unlike the placeholders of NoPortHere, this COM5 leads to the bench board's terminal, so the
    // port really opens.
    fs::create_symlink(bench.board.SlavePath(), bench.dir.File("COM5"));
    // Bytes 5 0 0 0 are port 5 and the last byte is type 2, hence COM5 at 115200 baud below.
    WriteFileBytes(bench.dir.File("Tarvic.cfg"), B({5, 0, 0, 0, 2}));
    bench.Start();
    EXPECT_TRUE(bench.session.Link().port.IsOpen());
    EXPECT_EQ(bench.session.Link().port.Mode(), "COM5: baud=115200 parity=N data=8 stop=1");
    EXPECT_EQ(bench.session.Controls().checkedHardware, 2);
    // The bank dialog takes its limits from the type: 128 banks for type 2, against 256 for type 3
    // in the Hardware test below.
    EXPECT_EQ(FirmwareState(bench.session).romBankDlg.m_bankCount, 128);
    EXPECT_EQ(FirmwareState(bench.session).romBankDlg.m_reservedBank, 60);
    EXPECT_EQ(FirmwareState(bench.session).romBankDlg.m_firstBank, 64);
}

TEST(Startup, DamagedConfigurationKeepsTheDefaultsAndSaysSo)
{
    // Three files have the wrong length and two have the right length but a port outside 1..32.
    // Four bytes of 0xFF read as -1 because the port is signed.
    struct Case {
        Bytes file;
        const char* boxStart;
    } cases[] = {
        {B({5, 0, 0}), "Tarvic.cfg is damaged (3 bytes instead of 5)"},
        {B({5, 0, 0, 0, 1, 9}), "Tarvic.cfg is damaged (6 bytes instead of 5)"},
        {Bytes(16, 1), "Tarvic.cfg is damaged (16 bytes instead of 5)"},
        {B({33, 0, 0, 0, 1}), "Tarvic.cfg names port 33, which is outside 1..32"},
        {B({0xFF, 0xFF, 0xFF, 0xFF, 1}), "Tarvic.cfg names port -1"},
    };
    for (const Case& c : cases) {
        CTempDir dir;
        // The default COM1 is what the session falls back to. Its failed opening is silent, so the
        // one box counted below is the one about the configuration.
        NoPortHere(dir);
        WriteFileBytes(dir.File("Tarvic.cfg"), c.file);
        CScriptedFrontEnd ui;
        CCompanionDlg session(ui);
        session.OnInitDialog();
        // A damaged file is not used in part: the six-byte case begins with a plausible port 5,
        // yet the port stays 1.
        EXPECT_EQ(session.Config().comPort, 1);
        ASSERT_EQ(ui.Messages().size(), 1u);
        // rfind with position 0 can match only at the start of the text, so this checks a prefix
        // and leaves the rest of the box free.
        EXPECT_EQ(ui.Messages()[0].rfind(c.boxStart, 0), 0u) << ui.Messages()[0];
    }
}

// What stands at Tarvic.cfg is the user's: something that is not a regular
// file is never read (a FIFO would block start-up) nor replaced, and nothing
// is left beside it; a link keeps leading to the file it names.
TEST(Startup, ConfigurationThatIsNotARegularFileIsLeftAlone)
{
    // Each case puts something at Tarvic.cfg and names the start of the box expected at start and
    // at shut-down, then the kind of entry that must still stand there.
    struct Case {
        const char* name;
        std::function<void(const CTempDir&)> make;
        const char* atStart;                 // "": no box
        const char* atEnd;
        fs::file_type after;
    } cases[] = {
        {"directory", [](const CTempDir& d) { fs::create_directory(d.File("Tarvic.cfg")); },
         "Tarvic.cfg is damaged (it is a directory, not a regular file)", "Tarvic.cfg was not saved",
         fs::file_type::directory},
        {"FIFO", [](const CTempDir& d) { ASSERT_EQ(mkfifo(d.File("Tarvic.cfg").c_str(), 0600), 0); },
         "Tarvic.cfg is damaged (it is a FIFO, not a regular file)", "Tarvic.cfg was not saved",
         fs::file_type::fifo},
        {"link", [](const CTempDir& d) {
             // The linked file is valid and names port 3 with type 1, so this case must pass
             // through start and shut-down without a box.
             WriteFileBytes(d.File("kept.cfg"), B({3, 0, 0, 0, 1}));
             // The link target is relative, so it is resolved from the folder that holds the link.
             fs::create_symlink("kept.cfg", d.File("Tarvic.cfg"));
         }, "", "", fs::file_type::symlink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        NoPortHere(dir, 1);
        // COM1 serves the cases that fall back to the defaults, COM3 the one whose linked file
        // names port 3.
        NoPortHere(dir, 3);
        c.make(dir);
        CScriptedFrontEnd ui;
        CTestClock clock;
        {
            CCompanionDlg session(ui);
            session.SetClocks(clock, SystemWallClock());
            session.OnInitDialog();
            // The first character of an empty string is its terminating zero, so *c.atStart is
            // false exactly when no box is expected.
            ASSERT_EQ(ui.Messages().size(), *c.atStart ? 1u : 0u);
            if (*c.atStart) {
                EXPECT_EQ(ui.Messages()[0].rfind(c.atStart, 0), 0u) << ui.Messages()[0];
            }
            session.OnDestroy();
        }
        // Boxes add up over the whole run: the directory and the FIFO give one at start and one at
        // the end, 2 in all, and the link gives 0.
        EXPECT_EQ(ui.Messages().size(), (*c.atStart ? 1u : 0u) + (*c.atEnd ? 1u : 0u));
        if (*c.atEnd) {
            EXPECT_EQ(ui.Messages().back().rfind(c.atEnd, 0), 0u) << ui.Messages().back();
        }
        // symlink_status looks at the entry itself. Plain status would follow the link and report
        // a regular file.
        EXPECT_EQ(fs::symlink_status(dir.File("Tarvic.cfg")).type(), c.after);
        // The trailing dot makes the search match leftovers named after the configuration, such as
        // Tarvic.cfg.part..., but not Tarvic.cfg itself.
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            EXPECT_EQ(entry.path().filename().string().find("Tarvic.cfg."), std::string::npos)
                << entry.path();
    }
}

// Only the port number is held to a range. Type 7 is kept in the configuration, but no hardware
// choice is checked (-1) and the speed is 115200.
TEST(Startup, UnknownHardwareTypeIsUsedAsItComes)
{
    CTempDir dir;
    NoPortHere(dir);
    WriteFileBytes(dir.File("Tarvic.cfg"), B({1, 0, 0, 0, 7}));
    CScriptedFrontEnd ui;
    CCompanionDlg session(ui);
    session.OnInitDialog();
    EXPECT_EQ(session.Config().hardwareType, 7);
    EXPECT_EQ(session.Controls().checkedHardware, -1);
    EXPECT_EQ(session.Link().port.Mode(), "COM1: baud=115200 parity=N data=8 stop=1");
    EXPECT_FALSE(session.Controls().shadowEnabled);
}

TEST(Startup, BoardSettingsFile)
{
    CTempDir dir;
    NoPortHere(dir);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the session reads it.
    std::ofstream(dir.File("Tarvic.ini")) << "# board\nLoginSequence = 01 02 03 04\nFpgaIntroducer = ZZ\n"
                                          << "LoginSequence = 1 2 3\n";
    CScriptedFrontEnd ui;
    CCompanionDlg session(ui);
    session.OnInitDialog();
    EXPECT_EQ(session.Config().settings.loginSequence, (std::array<uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(session.Config().settings.fpgaIntroducer, 0xA5);
    const std::string ini = dir.File("Tarvic.ini");
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{
                                 ini + ", line 3: not understood; the default stays in force.",
                                 ini + ", line 4: not understood; the default stays in force."}));
}

TEST(Startup, ClosingWhileLoggedInLogsOutBeforeThePortCloses)
{
    CBench bench;
    // The log-out is the byte 0x1B, which the board answers with an asterisk. It is scripted
    // before the session starts.
    bench.board.Expect(B({0x1B}), B("*"));
    bench.Start();
    bench.LogInQuietly();
    bench.session.OnDestroy();
    // An empty Unmet() shows the board got the log-out byte, which it could only get while the
    // port was still open.
    EXPECT_EQ(bench.board.Unmet(), "");
    EXPECT_FALSE(bench.session.Link().port.IsOpen());
}

TEST(SerialPortDialog, StepsStayWithinRangeAndCancelRestores)
{
    CTempDir dir;
    CComPortDlg dlg;
    dlg.m_startDirectory = dir.Path();
    dlg.m_comPort = 1;
    // The sign is reversed: a positive step lowers the number and a negative one raises it. At 1
    // this step has nowhere to go.
    dlg.OnSpin(+1);                          // lower arrow
    EXPECT_EQ(dlg.m_comPort, 1);
    dlg.m_comPort = 32;
    dlg.OnSpin(-1);
    EXPECT_EQ(dlg.m_comPort, 32);
    // 32 less 3 is 29, and the text shown follows the number.
    dlg.OnSpin(+3);
    EXPECT_EQ(dlg.m_numberText, "29");

    NoPortHere(dir);
    CScriptedFrontEnd ui;
    CCompanionDlg main(ui);
    main.OnInitDialog();
    // The scripted dialog steps from 1 to 5, then returns false for Cancel. The cast holds because
    // OnSerialPort shows a CComPortDlg.
    ui.dialogs.push_back([](CModalDlg& d) { static_cast<CComPortDlg&>(d).OnSpin(-4); return false; });
    main.OnSerialPort();
    EXPECT_EQ(main.Config().comPort, 1);
    EXPECT_FALSE(fs::exists(dir.File("Tarvic.cfg")));   // Cancel neither saves nor reopens

    // Returning true is OK with the number left at 1. COM1 is a plain file, so reopening it now
    // gives a box, where the start was silent.
    ui.dialogs.push_back([](CModalDlg&) { return true; });
    main.OnSerialPort();
    EXPECT_TRUE(fs::exists(dir.File("Tarvic.cfg")));    // OK saves
    // and reopens the same number: how a board that went away is taken back
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_NE(ui.Messages()[0].find("is not a serial device"), std::string::npos) << ui.Messages()[0];
}

TEST(SerialPortDialog, NewNumberReopensAndReportsWhy)
{
    CTempDir dir;
    WriteFileBytes(dir.File("not-a-port"), B("x"));
    // COM2 resolves to an existing file that is no terminal, so opening it fails with a reason.
    fs::create_symlink(dir.File("not-a-port"), dir.File("COM2"));
    NoPortHere(dir);
    CScriptedFrontEnd ui;
    CCompanionDlg main(ui);
    main.OnInitDialog();
    ui.dialogs.push_back([](CModalDlg& d) {
        auto& port = static_cast<CComPortDlg&>(d);
        // One negative step goes from COM1 to COM2, and the device text must follow at once, while
        // the dialog is still open.
        port.OnSpin(-1);
        EXPECT_EQ(port.m_deviceText, port.m_startDirectory + "/COM2");
        return true;
    });
    main.OnSerialPort();
    EXPECT_EQ(main.Config().comPort, 2);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "Unable to Open Serial Port.\n" + dir.File("COM2") + " is not a serial device.");
    EXPECT_EQ(ui.shown[0].icon, MsgIcon::Error);
    // The new number is saved although its port did not open.
    EXPECT_EQ(ReadFileBytes(dir.File("Tarvic.cfg")), B({2, 0, 0, 0, 0}));

    ui.Clear();
    // The number is set directly, past the dialog, to one that has no entry in the start
    // directory.
    main.Config().comPort = 9;
    main.OpenSerialPort(true);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_NE(ui.Messages()[0].find("COM9 leads to no device here"), std::string::npos);
}

TEST(Hardware, ChoosingATypeReopensAtItsSpeedEvenWhenAlreadyChecked)
{
    CBench bench;
    bench.Start();
    bench.session.SelectHardware(0);
    // This is the only box, so the start itself reported nothing and choosing the type did.
    EXPECT_EQ(bench.ui.Messages(), std::vector<std::string>{"Port Opened Successfully."});
    EXPECT_EQ(bench.ui.shown[0].icon, MsgIcon::Information);
    bench.session.SelectHardware(3);
    EXPECT_EQ(bench.session.Link().port.Mode(), "COM1: baud=115200 parity=N data=8 stop=1");
    EXPECT_EQ(bench.session.Controls().checkedHardware, 3);
    EXPECT_EQ(FirmwareState(bench.session).romBankDlg.m_bankCount, 256);
    EXPECT_TRUE(bench.session.Controls().fastpageC000Enabled);
    EXPECT_FALSE(bench.session.Controls().flashWriteEnabled);
}

TEST(Hardware, OverridesAreForThisRunOnly)
{
    CTempDir dir;
    // Only COM7 needs a placeholder: the override takes the place of port 4 from the file before a
    // port is opened.
    NoPortHere(dir, 7);
    WriteFileBytes(dir.File("Tarvic.cfg"), B({4, 0, 0, 0, 1}));
    CScriptedFrontEnd ui;
    CCompanionDlg session(ui);
    // Both overrides must be set before OnInitDialog, which opens the port with them.
    session.m_comPortOverride = 7;
    session.m_hardwareOverride = 3;
    session.OnInitDialog();
    EXPECT_EQ(session.Link().port.Mode(), "COM7: baud=115200 parity=N data=8 stop=1");
    session.SaveConfiguration();
    EXPECT_EQ(ReadFileBytes(dir.File("Tarvic.cfg")), B({4, 0, 0, 0, 1}));
    session.SelectHardware(2);                   // chosen now: kept
    session.SaveConfiguration();
    // Only the type was chosen by hand, so it becomes 2, while the port saved is still the 4 from
    // the file and not the override 7.
    EXPECT_EQ(ReadFileBytes(dir.File("Tarvic.cfg")), B({4, 0, 0, 0, 2}));
}
