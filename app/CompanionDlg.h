// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main object: the session every command works on, with start-up,
// shut-down and the configuration around it. The window, the command line
// tool and the tests all drive one of these; the commands themselves live in
// their subsystems and are found through the command table (app/CommandTable.h).

#include "app/AboutDlg.h"
#include "link/Session.h"

#include <cstdint>
#include <optional>

class CCompanionDlg : public CSession {
public:
    explicit CCompanionDlg(CFrontEnd& ui);
    ~CCompanionDlg() override;

    // ---- Start-up, shut-down, configuration ----
    void OnInitDialog();                     // start-up: folders, Tarvic.cfg, port, buffers, panel
    void OnDestroy();                        // shut-down: config, log-out, pause, close
    void LoadConfiguration();
    void SaveConfiguration();
    bool OpenSerialPort(bool report);        // true when the port is open
    Outcome OnSerialPort();                  // Options > "Serial Port"
    Outcome OnReconnect();                   // Options > "Reconnect": the same port opened afresh
    // Before a command of the window: a port that is not open is opened again,
    // silently unless the line had been lost and still cannot be opened.
    void ReconnectIfClosed();
    void ForgetLogInOfLostLine();
    Outcome SelectHardware(uint8_t type);    // Options > Hardware
    void UpdateHardwareMenu();
    Outcome OnAbout();
    Outcome OnExit();                        // "Exit" / File > "Exit Program": controls read, then close

    CAboutDlg m_aboutDlg;
    bool m_closed = false;                   // shut-down has run

    // tarvic-cli --port / --hardware: used for this run only. Start-up applies
    // them after reading Tarvic.cfg; the file keeps its own values unless the
    // user chooses a port or a type with a command.
    std::optional<int> m_comPortOverride;
    std::optional<uint8_t> m_hardwareOverride;
    int m_configuredComPort = 1;
    uint8_t m_configuredHardware = 0;
    // No Tarvic.cfg was found at start: the port and type are the defaults.
    bool m_firstStart = false;
};
