// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the fuzz targets share: a clock on which every time-out passes at once,
// a front end that answers from the target's queue, a scratch directory, and
// a line in memory whose board answers each burst the program sends with the
// next reply taken from the fuzz input.

#include "base/Clock.h"
#include "app/AnsweringFrontEnd.h"
#include "base/ModalDlg.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CSerialPort;

// A property the target holds the program to: when it fails, the run stops
// with the text, and the input is kept as a finding.
void FuzzCheck(bool holds, const char* what);

// Time moves only when the program waits: a wait with nothing to read lasts
// exactly as long as asked, so a silent board costs no real time.
class CFuzzClock : public CClock {
public:
    int64_t NowMs() override { return m_now; }
    void SleepMs(int ms) override { m_now += ms > 0 ? ms : 0; }
    int WaitReadable(int fd, int ms) override;

private:
    int64_t m_now = 0;
};

class CFuzzWallClock : public CWallClock {
public:
    std::tm LocalNow() override;
    bool SetLocal(const std::tm&, std::string& why) override
    {
        why = "not in a fuzz run";
        return false;
    }
};

// Questions are answered `yes`, dialogs OK, file dialogs from the queues (an
// empty queue is Cancel). Messages are counted, and shown on stderr only when
// TARVIC_FUZZ_VERBOSE is set (to see what one input does); status texts are dropped.
class CFuzzFrontEnd : public CAnsweringFrontEnd {
public:
    std::deque<std::string> openFiles;
    std::deque<std::string> saveFiles;
    std::function<void(CModalDlg&)> editDialog;   // changes a dialog before OK
    bool yes = false;                        // the answer to every question
    size_t messages = 0;

    void ShowMessage(const std::string& text, const std::string& caption, MsgIcon) override;
    bool AskYesNo(const std::string&, const std::string&) override { return yes; }
    std::optional<std::string> AskOpenFile(const CFileQuery&) override { return Take(openFiles); }
    std::optional<std::string> AskSaveFile(const CFileQuery&) override { return Take(saveFiles); }
    bool Answer(CModalDlg& dlg) override
    {
        if (editDialog)
            editDialog(dlg);
        return true;
    }
    void ShowStatus(const std::string&) override {}

private:
    static std::optional<std::string> Take(std::deque<std::string>& queue);
};

// A directory of this process's own under the system's temporary directory,
// removed with everything in it when the process ends.
const std::string& ScratchDirectory();
// Writes `bytes` to `name` in the scratch directory and returns its full path.
std::string WriteScratchFile(const std::string& name, const uint8_t* bytes, size_t length);

// One end of a socket pair is the port's line; the target's side answers.
// Every burst the program sends is read and dropped, and the reply the source
// gives for it goes back at once (before the program starts to wait).
class CMemoryLine {
public:
    // Gets the burst the program sent; returns what the board answers.
    using ReplySource = std::function<std::vector<uint8_t>(const uint8_t* sent, uint32_t length)>;

    CMemoryLine(CSerialPort& port, ReplySource nextReply);
    ~CMemoryLine();
    CMemoryLine(const CMemoryLine&) = delete;
    CMemoryLine& operator=(const CMemoryLine&) = delete;

    size_t Bursts() const { return m_bursts; }

private:
    void OnSend(const uint8_t* sent, uint32_t length);

    CSerialPort& m_port;
    ReplySource m_nextReply;
    int m_board = -1;
    size_t m_bursts = 0;
};

class CCompanionDlg;

// A program as start-up leaves it, without a port, a Tarvic.cfg or the
// working folders: the buffers at their sizes, the fuzz clocks, the scratch
// directory as the start and current directory (the previous current
// directory comes back when the session ends). Each session is a new
// CCompanionDlg; its storage and its large buffers are reused from the last
// session, so that a run does not spend its time mapping fresh memory.
class CFuzzSession {
public:
    CFuzzClock clock;
    CFuzzWallClock wallClock;
    CFuzzFrontEnd ui;
    CCompanionDlg* const dlg;

    CFuzzSession();
    ~CFuzzSession();
    CFuzzSession(const CFuzzSession&) = delete;
    CFuzzSession& operator=(const CFuzzSession&) = delete;

private:
    std::filesystem::path m_previousDirectory;
};
