// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tests' front end: records what a user would have seen and answers from a
// script. A question, file dialog or dialog nobody scripted fails the test.

#include "app/AnsweringFrontEnd.h"
#include "link/MainControls.h"
#include "base/ModalDlg.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// A dialog came where the script expected another: the test fails, naming both.
void ReportOtherDialog(const std::string& expected, const CModalDlg& shown);

// A scripted answer to a dialog of class D only; any other dialog fails the
// test and is cancelled.
template <class D, class Fn>
std::function<bool(CModalDlg&)> AnswerAs(Fn answer)
{
    return [answer](CModalDlg& modal) -> bool {
        D* dlg = As<D>(modal);
        if (!dlg) {
            ReportOtherDialog(D().Caption(), modal);
            return false;
        }
        return answer(*dlg);
    };
}

class CScriptedFrontEnd : public CAnsweringFrontEnd {
public:
    struct Shown {
        std::string text;
        std::string caption;
        MsgIcon icon;
    };
    std::vector<Shown> shown;                // every box, in order
    std::deque<bool> answers;                // to AskYesNo
    std::vector<std::string> questions;      // every AskYesNo text, in order
    std::deque<std::string> openFiles;       // "" answers Cancel
    std::deque<std::string> saveFiles;
    std::deque<std::function<bool(CModalDlg&)>> dialogs;   // AnswerAs<CFooDlg>(...) for one class
    std::vector<CFileQuery> fileQueries;     // what each file dialog asked
    std::vector<std::string> statuses;       // every status text shown
    std::vector<std::string> notes;          // every ShowNote line
    int viewsShown = 0;
    std::vector<std::string> documentsOpened;   // logs and reports handed to the desktop
    // A long command's Cancel: pressed once CancelRequested has answered
    // "go on" this many times; -1 never.
    int cancelAfter = -1;
    int cancelAsked = 0;
    std::vector<std::string> parts;          // each long command's part as it changed ("bank 3 of 32")
    std::vector<CProgress> progress;         // every progress shown, in order
    std::vector<std::string> results;        // every result in words (ShowResult)

    // The texts of the boxes, in order.
    std::vector<std::string> Messages() const;
    // The same without the remedy some boxes add on a line of their own (after
    // a lone "\n"; the board's own texts break lines with "\r\n").
    std::vector<std::string> Headlines() const;
    void Clear() { shown.clear(); statuses.clear(); results.clear(); progress.clear(); }

    void ShowMessage(const std::string& text, const std::string& caption, MsgIcon icon) override;
    bool AskYesNo(const std::string& question, const std::string& caption) override;
    std::optional<std::string> AskOpenFile(const CFileQuery& query) override;
    std::optional<std::string> AskSaveFile(const CFileQuery& query) override;
    bool Answer(CModalDlg& dlg) override;
    void ShowStatus(const std::string& text) override { statuses.push_back(text); }
    void ShowView(const uint8_t*) override { ++viewsShown; }
    void OpenDocument(const std::string& path) override { documentsOpened.push_back(path); }
    void ShowNote(const std::string& text) override { notes.push_back(text); }
    void ShowResult(const std::string& text) override { results.push_back(text); }

    // Long commands: the titles begun; the answer to "stop?" at each safe
    // point from `cancel` when a test sets it, else from cancelAfter.
    std::vector<std::string> longCommands;
    std::function<bool()> cancel;
    void BeginLongCommand(const std::string& title) override { longCommands.push_back(title); }
    bool CancelRequested() override
    {
        if (cancel)
            return cancel();
        return cancelAfter >= 0 && cancelAsked++ >= cancelAfter;
    }
    // Where a test sets it, "stop?" after a block is answered as the window
    // answers it: with what CancelRequested() said the moment the block went
    // through, not at the later question.
    bool stopAsOfBlockEnd = false;
    void BlockThrough() override
    {
        if (stopAsOfBlockEnd)
            m_stopAtBlockEnd = CancelRequested();
    }
    bool CancelRequestedInBlock() override
    {
        return stopAsOfBlockEnd && m_stopAtBlockEnd >= 0 ? m_stopAtBlockEnd == 1 : CancelRequested();
    }
    void ShowLongProgress(const CProgress& shownProgress) override
    {
        progress.push_back(shownProgress);
        if (parts.empty() || parts.back() != shownProgress.part)
            parts.push_back(shownProgress.part);
    }

private:
    int m_stopAtBlockEnd = -1;               // -1: no block through yet
};
