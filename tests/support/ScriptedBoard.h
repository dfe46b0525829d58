// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A board that follows a script on the master side of a pseudo-terminal while
// the real CSerialPort uses the slave side. Each step expects exact bytes from
// the PC and answers with bytes of its own.

#include "support/Bytes.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CScriptedBoard {
public:
    CScriptedBoard();
    ~CScriptedBoard();

    const std::string& SlavePath() const { return m_slavePath; }

    // Expect exactly `bytes` from the PC, then answer `reply` after `delayMs`.
    CScriptedBoard& Expect(const Bytes& bytes, const Bytes& reply = {}, int delayMs = 0);
    // The same, but a failure report shows "<login>" instead of the bytes.
    CScriptedBoard& ExpectSecret(const Bytes& bytes, const Bytes& reply = {});
    // Send without being asked (before the next expected bytes arrive).
    CScriptedBoard& Say(const Bytes& bytes, int delayMs = 0);
    void Start();

    // Waits up to `waitMs` for the script to finish. "" when every step was met
    // and nothing else arrived; otherwise what went wrong.
    std::string Unmet(int waitMs = 3000);
    Bytes Received();                        // everything the PC sent
    // True while the board has an answer of its own on the way (bytes of the
    // PC not yet read, a reply being delayed or written, a message due);
    // false while it waits for the PC.
    bool Busy() const;

private:
    struct Step {
        Bytes expect;
        Bytes reply;
        int delayMs;
        bool secret;
        bool sayOnly;
    };
    void Run();
    // answerFollows: the board counts as busy from the moment the last of the
    // n bytes is there to read, so the program never sees a gap between the
    // bytes leaving the line and the reply being prepared.
    bool ReadExactly(size_t n, Bytes& out, int timeoutMs, bool answerFollows = false);

    int m_master = -1;
    int m_slaveKeep = -1;                    // keeps the slave side alive between opens
    std::string m_slavePath;
    std::vector<Step> m_steps;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_busy{false};
    std::mutex m_mutex;
    std::string m_problem;
    Bytes m_received;
};
