// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's state and every command of the program. The window, the
// command line tool and the tests all drive this one object; it reaches the
// person in front of it only through CFrontEnd.

#include "app/AboutDlg.h"
#include "app/Clock.h"
#include "app/FrontEnd.h"
#include "app/HardwareType.h"
#include "app/MainControls.h"
#include "app/Settings.h"
#include "link/LinkState.h"
#include "link/TransferState.h"
#include "link/commands/RegisterPanel.h"
#include "screen/ViewState.h"
#include "screen/formats/SpectrumScreen.h"

#include <array>
#include <memory>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

struct CCardState;
struct CFirmwareState;
struct CSnapshotState;
class CLongCommand;

// How a resynchronisation ended: the monitor back at its command level, a
// board that answered but never settled, or one that answered nothing at all
// (its caller stops trying then: a silent board will not come back by itself).
enum class ResyncResult { InStep, Unsettled, Silent };

// Every command handler (a menu entry, a button) returns how it ended; the
// helpers they share return flags or result codes of their own.
class CCompanionDlg {
public:
    explicit CCompanionDlg(CFrontEnd& ui);
    ~CCompanionDlg();
    CCompanionDlg(const CCompanionDlg&) = delete;
    CCompanionDlg& operator=(const CCompanionDlg&) = delete;

    // ---- Start-up, shut-down, configuration (app/) ----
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

    // ---- Log-in and handshake (link/commands/LogIn.cpp) ----
    bool CheckAck(bool show);
    Outcome LogInOut();                      // button 1004
    // The log-out byte and its '*', whatever the log-in state says.
    // `unknownState`: the program does not know that the monitor is logged in
    // (a new run after a crash); a monitor that turns out not to be logged in
    // ends it Done as well.
    Outcome LogOut(bool unknownState = false);
    ResyncResult Resync();
    bool EnsureLoggedIn();

    // ---- Registers (link/commands/Registers.cpp) ----
    // True when the six registers came and the panel shows them.
    bool RequestRegisters();
    void RefreshRegisterPanel();
    void UpdateMemoryMapText();
    // Done when the monitor acknowledged the write.
    Outcome WriteRegister(uint8_t letter, const uint8_t* values, int count);
    Outcome OnUpdate7FFD();
    Outcome OnUpdate1FFD();
    Outcome OnUpdate24DF();
    Outcome OnUpdate34DF();
    Outcome OnUpdate54DF();
    // Up-down controls: the control's proposed change of position (negative for
    // the upper arrow). These and the field notifications below only change
    // what the panel shows; they are not commands and end with no outcome.
    void OnRamBankSpin(int proposedDelta);   // 1021
    void OnRomBankSpin(int proposedDelta);   // 1026
    void OnClockSpin(int proposedDelta);     // 1028
    void OnFastPageBankSpin(int proposedDelta);   // 1114
    void OnDdrMsbSpin(int proposedDelta);    // 1118

    // ---- Block transfer (link/commands/BlockTransfer.cpp) ----
    int SendBlock(std::string& status, bool replace, uint8_t letter);
    int ReceiveBlock(std::string& status);
    void ReadTransferFields();
    void ShowTransferFields();
    Outcome OnTxBlock();
    Outcome OnRxBlock();
    Outcome OnJump();
    enum class Preset { RomSpace, First16K, Area0x8000, Area48K, Screen, Upper16K, Addr30000, Addr40000 };
    Outcome OnPreset(Preset preset);
    Outcome OnKeepAddress();                 // check box 1034 clicked
    void OnChangeZxAddress();                // edit 1019 text changed
    void OnChangeBufferAddress();            // edit 1033 text changed
    void OnChangeLengthOrJump();             // edits 1020 and 1037
    // Refuses, with its message, a length or range that the TX and RX buttons
    // must not send; true when the transfer may go ahead.
    bool CheckBlockRange();

    // ---- Screen view and pictures (screen/) ----
    void RenderScreen();
    void BlitView();
    Outcome SaveBitmap();
    // The view as .bmp or .png, or its screen memory as .scr, by the extension.
    bool WritePicture(const std::string& path, std::string& why);
    static bool WriteBmpFile(const std::string& path, const BitmapInfoHeader& info, const uint8_t* pixels);
    bool LoadPicture(const std::string& path);
    // The same; on failure `why` says what is wrong with the file.
    bool LoadPicture(const std::string& path, std::string& why);
    bool LoadScreenFile(const std::string& path, std::string& why);
    void ApplyThresholds();
    Outcome OpenPicture();                   // File > "Load Image"
    Outcome OnThresholdScroll();                // either track bar moved

    // ---- Snapshots and memory files (snapshot/) ----
    bool GetZ80Registers(std::string& statusText);
    Outcome CaptureSnapshot();
    Outcome OnSnapshot16K();
    Outcome OnSnapshot48K();
    Outcome OnSnapshot128K();
    Outcome UploadSnapshot();
    Outcome EditSnapshot();
    Outcome SaveMemoryBlock();
    Outcome LoadMemoryFile();
    Outcome DummyReceive();
    Outcome ReloadAndJump();

    // ---- Helpers shared by the commands ----
    // "Read every control into its member" / "write every member into its control".
    void UpdateData(bool saveAndValidate);
    // Sets the status text (control 1035) and shows it at once.
    void ShowStatusText(const std::string& text);
    // Open and save dialogs; a chosen file makes its directory the current one.
    std::optional<std::string> ChooseOpenFile(const CFileQuery& query);
    std::optional<std::string> ChooseSaveFile(const CFileQuery& query);
    void Message(const std::string& text, MsgIcon icon = MsgIcon::Warning);

    // Bytes a second the line carries at the hardware type's speed.
    double LineBytesPerSecond() const;
    // Tests replace the clocks; the port waits on the same clock.
    void SetClocks(CClock& clock, CWallClock& wallClock);

    // ---- State ----
    CFrontEnd* m_ui;
    CClock* m_clock = &SystemClock();
    CWallClock* m_wallClock = &SystemWallClock();
    CLongCommand* m_longCommand = nullptr;   // the long command running, if any
    CMainControls m_controls;
    CAboutDlg m_aboutDlg;
    bool m_closed = false;                   // shut-down has run

    // Configuration: the start directory, Tarvic.ini and Tarvic.cfg.
    std::string m_startDirectory;
    CBoardSettings m_settings;
    int m_comPort = 1;
    uint8_t m_hardwareType = 0;

    // Each subsystem's state. The line and the transfer fields are used by
    // nearly every command; the others belong to their folders alone.
    CLinkState m_link;
    CTransferState m_transfer;
    CViewState m_view;
    std::unique_ptr<CSnapshotState> m_snapshot;  // snapshot/SnapshotState.h
    std::unique_ptr<CCardState> m_card;          // card/CardState.h
    std::unique_ptr<CFirmwareState> m_firmware;  // firmware/FirmwareState.h

    // tarvic-cli --port / --hardware: used for this run only. Start-up applies
    // them after reading Tarvic.cfg; the file keeps its own values unless the
    // user chooses a port or a type with a command.
    std::optional<int> m_comPortOverride;
    // tarvic-cli --card-image: the run needs no board, and no port is opened.
    bool m_noSerialPort = false;
    std::optional<uint8_t> m_hardwareOverride;
    int m_configuredComPort = 1;
    uint8_t m_configuredHardware = 0;
    // No Tarvic.cfg was found at start: the port and type are the defaults.
    bool m_firstStart = false;
};
