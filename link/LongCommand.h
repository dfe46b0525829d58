// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A command that moves many blocks, banks, slots, sectors or pieces shows its
// progress over the whole command and can be cancelled between them:
//
//     CLongCommand run(session, "Backup", totalBytes);
//     for (int k = 0; k < n; ++k) {
//         if (run.Cancelled())
//             return Outcome::Cancelled;          // at a safe point only
//         run.Part(Format("slot %d of %d", k + 1, n));
//         ... one exchange ...
//         run.Advance(bytesOfThatExchange);
//     }
//
// While it lives, the bytes of each block on the line count into the whole
// (the port reports them), the window stays responsive and shows Cancel,
// and tarvic-cli turns Ctrl-C into a cancel request.
//
// A command of one block (RX block, a 48K capture) lives the same way: the
// bar follows the block, and once the block is through it asks whether the
// user asked to stop while the block was still on the line, before anything
// is written:
//
//     {
//         CLongCommand run(session, "RX block", length + 4);
//         received = ReceiveBlock(session, status) == BlockRun::Done;
//         cancelled = run.CancelledInBlock();
//     }                                           // progress and Cancel go away here
//
// End the run's scope before a file dialog, so that no progress stays shown
// under it. A cancelled command leaves no file (or none that looks complete)
// and tells so in the status text; its outcome is Outcome::Cancelled.

#include <cstdint>
#include <string>

class CSession;

class CLongCommand {
public:
    // `totalBytes`: what the whole command moves on the line (an estimate is
    // fine); `extraSeconds`: waits the line speed does not show (flash erase
    // and program times), spread evenly over the bytes.
    CLongCommand(CSession& session, const std::string& title, long totalBytes,
                 double extraSeconds = 0);
    ~CLongCommand();
    CLongCommand(const CLongCommand&) = delete;
    CLongCommand& operator=(const CLongCommand&) = delete;

    // The part now running, e.g. "bank 3 of 8".
    void Part(const std::string& part);
    // `bytes` more of the whole are done (the block that just completed).
    void Advance(long bytes);
    // Bytes of the block on the line now (from the port), not yet advanced.
    void InBlock(long bytes);
    // True once the user asked to stop; ask only between exchanges.
    bool Cancelled();
    // After a block: true when the user asked to stop before it went through
    // (CFrontEnd::CancelRequestedInBlock). A request that came after its last
    // byte finds the command done, not cancelled.
    bool CancelledInBlock();
    // What the whole command moves, once more is known of it than at the
    // start (the real sizes of the items met so far); shown at once. A run
    // that ends sets it to what it moved, so that its bar ends full.
    void SetTotal(long totalBytes);
    // The bytes of the whole command done so far.
    long Done() const { return m_outer ? m_outer->Done() : m_done; }

private:
    void Show();

    CSession& m_session;
    CLongCommand* m_outer;
    std::string m_part;
    long m_total;
    long m_done = 0;
    long m_inBlock = 0;
    double m_extraSeconds;
    int64_t m_startMs;
    int64_t m_shownMs = -1000;
};
