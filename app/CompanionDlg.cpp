// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CompanionDlg.h"

#include "app/LongCommand.h"
#include "card/CardState.h"
#include "firmware/FirmwareState.h"
#include "snapshot/SnapshotState.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {
// Waits shorter than this are replies, not transfers: no progress shown.
constexpr uint32_t kProgressFrom = 1024;
}

CCompanionDlg::CCompanionDlg(CFrontEnd& ui)
    : m_ui(&ui), m_snapshot(std::make_unique<CSnapshotState>()), m_card(std::make_unique<CCardState>()),
      m_firmware(std::make_unique<CFirmwareState>())
{
    m_link.port.SetProgress([this](uint32_t got, uint32_t wanted) {
        if (m_longCommand)
            m_longCommand->InBlock(got);
        else if (wanted >= kProgressFrom)
            m_ui->ShowProgress(got, wanted);
    });
    m_link.port.SetIdle([this] { m_ui->KeepAlive(); });
}

double CCompanionDlg::LineBytesPerSecond() const
{
    constexpr double kBitsPerByte = 10;      // start, eight data bits, stop
    return BaudRateFor(m_hardwareType) / kBitsPerByte;
}

void CCompanionDlg::SetClocks(CClock& clock, CWallClock& wallClock)
{
    m_clock = &clock;
    m_wallClock = &wallClock;
    m_link.port.SetClock(clock);
}

CCompanionDlg::~CCompanionDlg()
{
    m_link.port.Close();
}

void CCompanionDlg::UpdateData(bool saveAndValidate)
{
    if (saveAndValidate)
        m_ui->ReadControls(m_controls);
    else
        m_ui->WriteControls(m_controls);
}

void CCompanionDlg::ShowStatusText(const std::string& text)
{
    m_controls.status = text;
    m_ui->ShowStatus(text);
}

void CCompanionDlg::Message(const std::string& text, MsgIcon icon)
{
    m_ui->ShowMessage(text, "Tarvic", icon);
}

namespace {

// The chosen file's directory becomes the current one, as after a file dialog;
// the path handed back is absolute, so it stays valid after that move.
std::optional<std::string> TakeChosenPath(std::optional<std::string> chosen)
{
    if (!chosen || chosen->empty())
        return std::nullopt;
    std::error_code ec;
    const fs::path path = fs::absolute(*chosen, ec);
    if (ec)
        return chosen;
    fs::current_path(path.parent_path(), ec);
    return path.string();
}

}  // namespace

std::optional<std::string> CCompanionDlg::ChooseOpenFile(const CFileQuery& query)
{
    return TakeChosenPath(m_ui->AskOpenFile(query));
}

std::optional<std::string> CCompanionDlg::ChooseSaveFile(const CFileQuery& query)
{
    return TakeChosenPath(m_ui->AskSaveFile(query));
}
