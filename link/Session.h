// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every command works with: the person in front of the program (through
// CFrontEnd), the controls' values, the line and the transfer fields, the
// board settings and the clocks. The main object is one of these; each
// subsystem keeps its own state in it as a part, made on first use, so that
// nothing here names a subsystem above the line.

#include "base/Clock.h"
#include "base/FrontEnd.h"
#include "base/HardwareType.h"
#include "link/MainControls.h"
#include "base/Settings.h"
#include "link/LinkState.h"
#include "link/TransferState.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>

class CLongCommand;

// Where the program starts and which board it talks to: the start directory,
// Tarvic.ini's settings, and Tarvic.cfg's port and hardware type.
struct CSessionConfig {
    std::string startDirectory;
    CBoardSettings settings;
    int comPort = 1;
    uint8_t hardwareType = 0;
};

class CSession {
public:
    explicit CSession(CFrontEnd& ui);
    virtual ~CSession();
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;

    // "Read every control into its member" / "write every member into its control".
    void UpdateData(bool saveAndValidate);
    // Sets the status text (control 1035) and shows it at once.
    void ShowStatusText(const std::string& text);
    // Open and save dialogs; a chosen file makes its directory the current one.
    std::optional<std::string> ChooseOpenFile(const CFileQuery& query);
    std::optional<std::string> ChooseSaveFile(const CFileQuery& query);
    void Message(const std::string& text, MsgIcon icon = MsgIcon::Warning);
    // The file a command wrote, named in its result: "saved <path> (49,171
    // bytes)", so that the user sees where it went without opening a folder.
    void ResultSaved(const std::string& path, uint64_t bytes);

    // Bytes a second the line carries at the hardware type's speed.
    double LineBytesPerSecond() const;
    // Tests replace the clocks; the port waits on the same clock.
    void SetClocks(CClock& clock, CWallClock& wallClock);

    // The transfer buffer changed where the screen may lie (a block received,
    // a file loaded, the fields moved): whoever shows the screen draws it
    // again. The main object hooks the view here.
    void BufferChanged()
    {
        if (m_bufferChanged)
            m_bufferChanged();
    }
    std::function<void()> m_bufferChanged;

    // A subsystem's own state (the view, the snapshot dialogs, the card store,
    // the firmware dialogs): made the first time it is asked for, kept until
    // the session ends.
    template <class Part>
    Part& State()
    {
        std::shared_ptr<void>& slot = m_parts[std::type_index(typeid(Part))];
        if (!slot)
            slot = std::make_shared<Part>();
        return *static_cast<Part*>(slot.get());
    }

    // Who the commands speak to, and the clocks that waits, pauses and
    // timestamps take their time from.
    CFrontEnd& Ui() const { return *m_ui; }
    CClock& Clock() const { return *m_clock; }
    CWallClock& WallClock() const { return *m_wallClock; }
    // The long command running, if any: a nested one adds to its progress.
    CLongCommand* LongCommand() const { return m_longCommand; }
    void SetLongCommand(CLongCommand* running) { m_longCommand = running; }

    // Configuration: the start directory, Tarvic.ini and Tarvic.cfg.
    CSessionConfig& Config() { return m_config; }
    const CSessionConfig& Config() const { return m_config; }

    // The line and the transfer fields, used by nearly every command, and the
    // window's controls as their values.
    CLinkState& Link() { return m_link; }
    const CLinkState& Link() const { return m_link; }
    CTransferState& Transfer() { return m_transfer; }
    const CTransferState& Transfer() const { return m_transfer; }
    CMainControls& Controls() { return m_controls; }
    const CMainControls& Controls() const { return m_controls; }

private:
    CFrontEnd* m_ui;
    CClock* m_clock = &SystemClock();
    CWallClock* m_wallClock = &SystemWallClock();
    CLongCommand* m_longCommand = nullptr;
    CSessionConfig m_config;
    CLinkState m_link;
    CTransferState m_transfer;
    CMainControls m_controls;
    std::map<std::type_index, std::shared_ptr<void>> m_parts;
};
