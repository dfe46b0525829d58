// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The front end of tarvic-cli: message boxes become lines on stdout (on
// stderr in a run that writes JSON), the answers to file and small dialogs
// come from the command's arguments, and confirmations from --yes or the
// terminal. How a command ended is the
// handler's outcome; this front end only notes a refusal it found itself (an
// answer the arguments do not give, a file that is not there).

#include "app/AnsweringFrontEnd.h"

#include <csignal>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

// The answer to one small dialog: sets its members as a user would type them
// and ends it (true for OK). Nothing when the dialog is not the one expected.
using ModalAnswer = std::function<std::optional<bool>(CModalDlg& dlg)>;

// An answer for dialogs of class Dlg only.
template <class Dlg, class Fn>
ModalAnswer AnswerDialog(Fn answer)
{
    return [answer](CModalDlg& dlg) -> std::optional<bool> {
        Dlg* typed = dynamic_cast<Dlg*>(&dlg);
        if (!typed)
            return std::nullopt;
        return answer(*typed);
    };
}

class CCliFrontEnd : public CAnsweringFrontEnd {
public:
    CCliFrontEnd(bool assumeYes, bool verbose) : m_assumeYes(assumeYes), m_verbose(verbose) {}
    bool Verbose() const { return m_verbose; }

    void ShowMessage(const std::string& text, const std::string& caption, MsgIcon icon) override;
    bool AskYesNo(const std::string& question, const std::string& caption) override;
    std::optional<std::string> AskOpenFile(const CFileQuery& query) override;
    std::optional<std::string> AskSaveFile(const CFileQuery& query) override;
    bool Answer(CModalDlg& dlg) override;
    void ShowStatus(const std::string& text) override;
    void ShowProgress(long done, long total) override;
    // A log or report the window would open: its path, and with --verbose its text.
    void OpenDocument(const std::string& path) override;
    // Long commands: a bar over the whole command on a terminal, and Ctrl-C
    // as the request to stop at the command's next safe point.
    void ShowLongProgress(const CProgress& progress) override;
    void EndLongCommand() override;
    bool CancelRequested() override { return m_stopFlag && *m_stopFlag; }
    // Where the signal handler notes Ctrl-C (and SIGTERM).
    void WatchStopFlag(const volatile std::sig_atomic_t* flag) { m_stopFlag = flag; }
    // Why a command did less than asked (a picture that could not be read):
    // a note on stderr, and the cause of the command's failure.
    void ShowNote(const std::string& text) override;
    // A command's result in words (the differences a compare found): the
    // cause when the command failed without a box to say why.
    void ShowResult(const std::string& text) override;

    // Answers for the next command, in the order its dialogs ask.
    void QueueFile(const std::string& path) { m_files.push_back(path); }
    void QueueDialog(ModalAnswer answer) { m_dialogs.push_back(std::move(answer)); }

    // A fresh command: no answers left over, no refusal yet.
    void BeginCommand();
    // Notes answers a completed command never asked for: an argument that was ignored.
    void EndCommand(const std::string& command, Outcome outcome);
    // A refusal found by the tool itself (not by a handler), told on stderr;
    // the command ends Refused whatever the handler then makes of the missing answer.
    void Refuse(const std::string& why);
    bool Refused() const { return m_refused; }
    // The line hung up during the command: every exchange after that failed
    // for this one reason, which the cause then names first.
    void NoteLineLost(const std::string& text) { m_lineLost = text; }
    // Why the command ended as it did, on one line: the last warning or error
    // it showed, refusal or No (else its last message, else its result), with
    // the log it opened; empty when it said nothing.
    std::string Cause() const;
    // What the tool adds about a command, on stderr after "tarvic-cli: ".
    void Note(const std::string& text);
    // A command's own output, on stdout; on stderr in a run that writes JSON.
    void Print(const std::string& text);
    // JSON lines, already escaped: stdout, always.
    void PrintJson(const std::string& lines);
    // A command of the run writes JSON: stdout is for its lines alone, and
    // every message box, view and log path goes to stderr instead.
    void KeepStdoutForJson(bool on) { m_jsonRun = on; }

private:
    std::optional<std::string> NextFile(const CFileQuery& query, bool forSaving);
    void EndProgressLine();
    void EndStatusLine();
    void NoteCause(const std::string& text, bool information = false);

    // Where message boxes and views go: stdout, or stderr in a JSON run.
    std::ostream& Results() const;

    bool m_assumeYes;
    bool m_verbose;
    bool m_jsonRun = false;
    bool m_refused = false;
    std::string m_cause;                     // the last warning, error, refusal or No
    std::string m_lastSaid;                  // the last information message
    std::string m_result;                    // the last result in words
    std::string m_lineLost;                  // the line hung up: how to say it
    std::string m_lastDocument;              // the log or report the command opened
    std::deque<std::string> m_files;
    std::deque<ModalAnswer> m_dialogs;

    std::string m_status;                    // as last shown, to print only what was added
    bool m_statusLineOpen = false;
    int m_progressShown = -1;                // per mille drawn, -1 when no bar is on the line
    const volatile std::sig_atomic_t* m_stopFlag = nullptr;
};
