// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and shut-down of the main window, the configuration file, the
// serial port choice and the hardware type.

#include "app/CompanionDlg.h"
#include "base/Files.h"
#include "base/TextUtil.h"
#include "card/CardState.h"
#include "card/commands/CardHandlers.h"
#include "firmware/FirmwareState.h"
#include "link/PortNames.h"
#include "link/commands/LinkHandlers.h"
#include "screen/commands/ScreenHandlers.h"
#include "screen/ViewState.h"
#include "screen/formats/PictureFile.h"
#include "snapshot/SnapshotState.h"
#include "snapshot/commands/SnapshotHandlers.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kConfigFileName = "Tarvic.cfg";
constexpr int kConfigFileSize = 5;           // port (signed 32-bit, LE) and the hardware type
constexpr const char* kWorkingDirectories[] = {"zx-data", "mmc-backup", "ROMS"};
constexpr int kLogoutPauseMs = 1000;

std::string CurrentDirectory()
{
    std::error_code ec;
    return fs::current_path(ec).string().substr(0, 498);
}

void MakeCurrent(const std::string& dir)
{
    std::error_code ec;
    fs::current_path(dir, ec);
}

}  // namespace

CCompanionDlg::CCompanionDlg(CFrontEnd& ui) : CSession(ui)
{
    m_bufferChanged = [this] { RenderScreen(*this); };
}

CCompanionDlg::~CCompanionDlg() = default;

void CCompanionDlg::OnInitDialog()
{
    InitPictureLibrary();
    Config().startDirectory = CurrentDirectory();
    for (const char* dir : kWorkingDirectories)
        ::mkdir((Config().startDirectory + "/" + dir).c_str(), 0777);   // one that exists is fine

    Config().comPort = 1;
    Config().hardwareType = 0;
    LoadConfiguration();
    m_configuredComPort = Config().comPort;
    m_configuredHardware = Config().hardwareType;
    if (m_comPortOverride)
        Config().comPort = *m_comPortOverride;
    if (m_hardwareOverride)
        Config().hardwareType = *m_hardwareOverride;
    std::vector<std::string> problems;
    LoadBoardSettings(Config().startDirectory + "/" + kSettingsFileName, Config().settings, problems);
    for (const std::string& problem : problems)
        Message(problem);
    UpdateHardwareMenu();
    OpenSerialPort(false);
    Config().startDirectory = CurrentDirectory();

    ViewState(*this).bitmapInfo = BitmapInfoHeader{};
    // Zero-filled: the first picture drawn at start is black.
    Transfer().buffer.assign(kTransferBufferSize, 0);
    ViewState(*this).displayPixels.assign(kPixelBufferSize, 0);
    ViewState(*this).sourcePixels.assign(kPixelBufferSize, 0);
    Transfer().bufferOffset = 0;
    BufferChanged();

    Link().loggedIn = false;
    Link().stateKnown = false;
    Link().skipRegisterRequest = false;
    Link().regs = RegisterState{};
    Transfer().bank = 0;
    Controls().screen = 0;
    RefreshRegisterPanel(*this);

    Controls().zxAddress = "16384";
    Controls().length = "6912";
    Controls().bufferAddress = "0";
    Controls().jumpAddress = "0";
    Transfer().lastLoadedFile.clear();
    Transfer().reloadAddress = 0;
    Transfer().reloadOffset = 0;
    Controls().status.clear();

    Link().logoutMode = 0;
    FirmwareState(*this).romBankDlg.m_bank = 0;
    FirmwareState(*this).romBankDlg.m_step = 1;
    FirmwareState(*this).romBankDlg.m_hardwareType = Config().hardwareType;
    ViewState(*this).lowThreshold = Controls().lowThreshold = kDefaultLowThreshold;
    ViewState(*this).highThreshold = Controls().highThreshold = kDefaultHighThreshold;
    ViewState(*this).picturePath.clear();
    UpdateData(false);
    ReadTransferFields(*this);
    Ui().ShowCardSource(CardSourceText(*this));
}

void CCompanionDlg::OnDestroy()
{
    if (m_closed)
        return;
    m_closed = true;
    SaveConfiguration();
    ReleasePictureLibrary();
    if (Link().loggedIn)
        LogInOut(*this);
    if (!CardState(*this).m_noSerialPort)
        Clock().SleepMs(kLogoutPauseMs);
    Link().port.Close();
    Transfer().buffer.clear();
    Transfer().buffer.shrink_to_fit();
    ViewState(*this).displayPixels.clear();
    ViewState(*this).displayPixels.shrink_to_fit();
    ViewState(*this).sourcePixels.clear();
    ViewState(*this).sourcePixels.shrink_to_fit();
}

// A file of another size is not ours to guess at: the defaults stay. A port
// number outside 1..32 names no port, so port 1 is used instead. Only a
// regular file is read: a FIFO or device there would block or never end.
void CCompanionDlg::LoadConfiguration()
{
    MakeCurrent(Config().startDirectory);
    const PathKind kind = KindOfPath(kConfigFileName);
    m_firstStart = kind == PathKind::Missing;
    if (m_firstStart)
        return;
    auto damaged = [this](const std::string& what) {
        Message(Format("%s is damaged (%s): port COM%d and \"%s\" are used.", kConfigFileName,
                       what.c_str(), Config().comPort, kHardwareEntries[Config().hardwareType].menuText));
    };
    std::vector<uint8_t> bytes;
    std::string why;
    if (kind != PathKind::Regular) {
        damaged(Format("it is %s, not a regular file", DescribePathKind(kind)));
        return;
    }
    if (!ReadFileStart(kConfigFileName, kConfigFileSize + 1, bytes, why)) {
        damaged(why);
        return;
    }
    if (bytes.size() != kConfigFileSize) {
        struct stat st {};
        const long long size = ::stat(kConfigFileName, &st) == 0 ? static_cast<long long>(st.st_size)
                                                                   : static_cast<long long>(bytes.size());
        damaged(Format("%lld bytes instead of %d", size, kConfigFileSize));
        return;
    }
    const int32_t port = static_cast<int32_t>(
        bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    Config().hardwareType = bytes[4];
    if (port >= 1 && port <= kMaxComPort)
        Config().comPort = port;
    else
        Message(Format("%s names port %d, which is outside 1..%d: COM%d is used.", kConfigFileName,
                       port, kMaxComPort, Config().comPort));
}

// Written beside and renamed, so an interrupted write never leaves a damaged
// file; a Tarvic.cfg that is not a regular file is left alone and the user told.
void CCompanionDlg::SaveConfiguration()
{
    MakeCurrent(Config().startDirectory);
    const int32_t port = m_comPortOverride ? m_configuredComPort : Config().comPort;
    const uint8_t type = m_hardwareOverride ? m_configuredHardware : Config().hardwareType;
    const uint8_t bytes[kConfigFileSize] = {
        static_cast<uint8_t>(port), static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port >> 16),
        static_cast<uint8_t>(port >> 24), type};
    std::string why;
    if (!WriteWholeFile(kConfigFileName, {{bytes, sizeof bytes}}, why))
        Message(Format("%s was not saved (%s): the port and hardware type will not be remembered.",
                       kConfigFileName, why.c_str()));
}

bool CCompanionDlg::OpenSerialPort(bool report)
{
    Link().port.Close();
    if (CardState(*this).m_noSerialPort)
        return false;
    OpenComPort(Link().port, Config().comPort, BaudRateFor(Config().hardwareType), Config().startDirectory);
    // A port that is simply absent is not news at start; one that another
    // program holds is: every exchange would fail without saying why.
    if (!report && Link().port.LastError() != PortError::Busy)
        return Link().port.IsOpen();
    if (Link().port.IsOpen()) {
        Ui().ShowMessage("Port Opened Successfully.", "Tarvic", MsgIcon::Information);
        return true;
    }
    std::string text = "Unable to Open Serial Port.";
    const CSerialPort& port = Link().port;
    const std::string problem =
        DescribePortProblem(port.LastError(), port.DevicePath(), Config().comPort, Config().startDirectory);
    if (!problem.empty())
        text += "\n" + problem;
    Ui().ShowMessage(text, "Tarvic", MsgIcon::Error);
    return false;
}

Outcome CCompanionDlg::OnSerialPort()
{
    Link().comPortDlg.m_comPort = Config().comPort;
    Link().comPortDlg.m_startDirectory = Config().startDirectory;
    Link().comPortDlg.m_openDevice = Link().port.IsOpen() ? Link().port.DevicePath() : "";
    Link().comPortDlg.m_openLineNote =
        Link().port.IsOpen() ? LowLatencyNote(Link().port.LowLatencyMode(), Link().port.DevicePath()) : "";
    Link().comPortDlg.Refresh();
    if (!Ui().RunModal(Link().comPortDlg))
        return Outcome::Cancelled;           // the number stays as it was
    Config().comPort = Link().comPortDlg.m_comPort;
    m_comPortOverride.reset();               // chosen now: this is what the file keeps
    m_configuredComPort = Config().comPort;
    SaveConfiguration();
    // Reopened even on the same number: OK is how a user gets a board back
    // that went away and came back.
    ForgetLogInOfLostLine();
    return OpenSerialPort(true) ? Outcome::Done : Outcome::Failed;
}

// A board behind a line that hung up may have been restarted: whether it is
// still logged in is unknown. Logged out here, the next command sends 'U',
// which a monitor still at command level answers with '?' (and is taken as
// logged in), so nothing is lost either way.
void CCompanionDlg::ForgetLogInOfLostLine()
{
    if (!Link().port.LineLost() || !Link().loggedIn)
        return;
    Link().loggedIn = false;
    Link().stateKnown = false;
    Controls().logInButton = "Log IN";
    UpdateData(false);
}

Outcome CCompanionDlg::OnReconnect()
{
    ForgetLogInOfLostLine();
    return OpenSerialPort(true) ? Outcome::Done : Outcome::Failed;
}

void CCompanionDlg::ReconnectIfClosed()
{
    // A line that hung up while nothing used it still looks open: left so,
    // the command's first exchange would find it gone, fail, and leave the
    // reconnecting to the command after it.
    if (!Link().port.NoticeHangUp() && Link().port.IsOpen())
        return;
    const bool lost = Link().port.LineLost();
    ForgetLogInOfLostLine();
    OpenSerialPort(false);
    if (Link().port.IsOpen() || !lost)
        return;                              // a port that never opened stays quiet, as at start
    std::string text = Format("The line to the board on COM%d was lost and cannot be opened again.",
                              Config().comPort);
    const CSerialPort& port = Link().port;
    const std::string problem =
        DescribePortProblem(port.LastError(), port.DevicePath(), Config().comPort, Config().startDirectory);
    if (!problem.empty())
        text += "\n" + problem;
    text += "\nConnect the board, then choose Options > \"Reconnect\".";
    Ui().ShowMessage(text, "Tarvic", MsgIcon::Error);
}

// The type is chosen even when the port cannot be opened at its speed; the
// command still fails then, as no board can be reached.
Outcome CCompanionDlg::SelectHardware(uint8_t type)
{
    Config().hardwareType = type;
    m_hardwareOverride.reset();
    m_configuredHardware = type;
    UpdateHardwareMenu();
    RefreshRegisterPanel(*this);
    return OpenSerialPort(true) ? Outcome::Done : Outcome::Failed;
}

void CCompanionDlg::UpdateHardwareMenu()
{
    if (!IsKnownHardware(Config().hardwareType)) {
        Controls().checkedHardware = -1;
        return;                              // the bank dialog keeps its values
    }
    Controls().checkedHardware = Config().hardwareType;
    const CHardwareEntry& e = kHardwareEntries[Config().hardwareType];
    FirmwareState(*this).romBankDlg.m_bankCount = e.bankCount;
    FirmwareState(*this).romBankDlg.m_reservedBank = e.reservedBank;
    FirmwareState(*this).romBankDlg.m_firstBank = e.firstBank;
}

Outcome CCompanionDlg::OnAbout()
{
    Ui().RunModal(m_aboutDlg);
    return Outcome::Done;
}

Outcome CCompanionDlg::OnExit()
{
    UpdateData(true);
    return Outcome::Done;
}
