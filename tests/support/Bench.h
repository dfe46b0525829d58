// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A start directory in /tmp with COM1 leading to a scripted board, and the
// program's state object started in it.

#include "app/CompanionDlg.h"
#include "support/ScriptedBoard.h"
#include "support/ScriptedFrontEnd.h"
#include "support/TestClock.h"

#include <memory>
#include <string>

class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
    std::string m_previous;
};

Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& bytes);

class CBench {
public:
    static constexpr uint8_t kFill = 0xE5;   // what the transfer buffer holds before a test

    // hardwareType is written to Tarvic.cfg before start-up.
    explicit CBench(uint8_t hardwareType = 0, bool startBoard = true);
    ~CBench();

    // The board's script is written before Start(); Start() also starts the program.
    void Start();
    void LogInQuietly() { session.Link().loggedIn = true; session.Controls().logInButton = "Log OUT"; }
    void SetTransfer(int address, int length, int offset);
    Bytes Buffer(int offset, int length) const;
    Bytes LoginSequence() const;

    CTempDir dir;
    CScriptedBoard board;
    CScriptedFrontEnd ui;
    CTestClock clock;                        // waits and pauses take no real time
    CCompanionDlg session{ui};

private:
    uint8_t m_hardwareType;
};
