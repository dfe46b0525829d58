// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ScriptedFrontEnd.h"

#include <gtest/gtest.h>

// Answers the program's questions, file choices and dialogs from queues filled by the test, and
// records messages, questions and file queries for later checks. Each answer comes off the front
// of its queue, so the order must match the order in which the program asks. An empty queue adds a
// test failure and gives the declining answer, so the program runs on as if the user had refused.
std::vector<std::string> CScriptedFrontEnd::Messages() const
{
    std::vector<std::string> texts;
    for (const Shown& s : shown)
        texts.push_back(s.text);
    return texts;
}

std::vector<std::string> CScriptedFrontEnd::Headlines() const
{
    std::vector<std::string> texts;
    for (const Shown& s : shown) {
        size_t at = s.text.find('\n');
        // Skips each "\n" that follows a "\r": "A\r\nB\nC" gives "A\r\nB". Without a lone "\n", at
        // ends as npos and substr returns the whole text.
        while (at != std::string::npos && at > 0 && s.text[at - 1] == '\r')
            at = s.text.find('\n', at + 1);
        texts.push_back(s.text.substr(0, at));
    }
    return texts;
}

void CScriptedFrontEnd::ShowMessage(const std::string& text, const std::string& caption, MsgIcon icon)
{
    shown.push_back({text, caption, icon});
}

bool CScriptedFrontEnd::AskYesNo(const std::string& question, const std::string&)
{
    questions.push_back(question);
    if (answers.empty()) {
        ADD_FAILURE() << "unscripted question: " << question;
        return false;
    }
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
}

namespace {
std::optional<std::string> Take(std::deque<std::string>& queue, const CFileQuery& query)
{
    if (queue.empty()) {
        ADD_FAILURE() << "unscripted file dialog: " << query.title;
        return std::nullopt;
    }
    std::string path = queue.front();
    queue.pop_front();
    if (path.empty())
        return std::nullopt;
    return path;
}
}  // namespace

std::optional<std::string> CScriptedFrontEnd::AskOpenFile(const CFileQuery& query)
{
    fileQueries.push_back(query);
    return Take(openFiles, query);
}

std::optional<std::string> CScriptedFrontEnd::AskSaveFile(const CFileQuery& query)
{
    fileQueries.push_back(query);
    return Take(saveFiles, query);
}

void ReportOtherDialog(const std::string& expected, const CModalDlg& shown)
{
    ADD_FAILURE() << "the script answers \"" << expected << "\", but \"" << shown.Caption() << "\" came";
}

bool CScriptedFrontEnd::Answer(CModalDlg& dlg)
{
    if (dialogs.empty()) {
        ADD_FAILURE() << "unscripted dialog: " << dlg.Caption();
        return false;
    }
    // Taken off the queue before it runs, so a dialog raised from within the answer gets the next
    // entry.
    auto answer = std::move(dialogs.front());
    dialogs.pop_front();
    return answer(dlg);
}
