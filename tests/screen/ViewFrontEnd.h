#pragma once
// A front end for the view's tests: records what a user would have seen (boxes,
// file dialogs, pictures shown) and answers file dialogs from a script. A file
// dialog nobody scripted fails the test instead of guessing.

#include "app/FrontEnd.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

class CViewFrontEnd : public CFrontEnd {
public:
    std::vector<std::string> messages;       // every box, in order
    std::vector<MsgIcon> icons;
    std::deque<std::optional<std::string>> files;   // answers to open and save dialogs; nullopt cancels
    std::vector<CFileQuery> queries;         // every file dialog opened
    int views = 0;                           // how often the view was shown

    void ShowMessage(const std::string& text, const std::string&, MsgIcon icon) override
    {
        messages.push_back(text);
        icons.push_back(icon);
    }
    bool AskYesNo(const std::string& question, const std::string&) override
    {
        ADD_FAILURE() << "unscripted question: " << question;
        return false;
    }
    std::optional<std::string> AskOpenFile(const CFileQuery& query) override { return Answer(query); }
    std::optional<std::string> AskSaveFile(const CFileQuery& query) override { return Answer(query); }
    bool RunModal(CModalDlg&) override
    {
        ADD_FAILURE() << "unscripted dialog";
        return false;
    }
    void ShowStatus(const std::string&) override {}
    void ShowView(const uint8_t*) override { ++views; }

private:
    std::optional<std::string> Answer(const CFileQuery& query)
    {
        queries.push_back(query);
        if (files.empty()) {
            ADD_FAILURE() << "unscripted file dialog: " << query.title;
            return std::nullopt;
        }
        std::optional<std::string> answer = files.front();
        files.pop_front();
        return answer;
    }
};
