// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/Session.h"

#include "base/TextUtil.h"
#include "link/LongCommand.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {
// Waits shorter than this are replies, not transfers: no progress shown.
constexpr uint32_t kProgressFrom = 1024;
}

CSession::CSession(CFrontEnd& ui) : m_ui(&ui)
{
    m_link.port.SetProgress([this](uint32_t got, uint32_t wanted) {
        if (m_longCommand)
            m_longCommand->InBlock(got);
        else if (wanted >= kProgressFrom)
            m_ui->ShowProgress(got, wanted);
    });
    m_link.port.SetIdle([this] { m_ui->KeepAlive(); });
}

double CSession::LineBytesPerSecond() const
{
    constexpr double kBitsPerByte = 10;      // start, eight data bits, stop
    return BaudRateFor(m_config.hardwareType) / kBitsPerByte;
}

void CSession::SetClocks(CClock& clock, CWallClock& wallClock)
{
    m_clock = &clock;
    m_wallClock = &wallClock;
    m_link.port.SetClock(clock);
}

CSession::~CSession()
{
    m_link.port.Close();
}

void CSession::UpdateData(bool saveAndValidate)
{
    if (saveAndValidate)
        m_ui->ReadControls(m_controls);
    else
        m_ui->WriteControls(m_controls);
}

void CSession::ShowStatusText(const std::string& text)
{
    m_controls.status = text;
    m_ui->ShowStatus(text);
}

void CSession::Message(const std::string& text, MsgIcon icon)
{
    m_ui->ShowMessage(text, "Tarvic", icon);
}

void CSession::ResultSaved(const std::string& path, uint64_t bytes)
{
    m_ui->ShowResult("saved " + path + " (" + GroupedNumber(bytes) + " bytes)");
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

std::optional<std::string> CSession::ChooseOpenFile(const CFileQuery& query)
{
    return TakeChosenPath(m_ui->AskOpenFile(query));
}

std::optional<std::string> CSession::ChooseSaveFile(const CFileQuery& query)
{
    return TakeChosenPath(m_ui->AskSaveFile(query));
}
