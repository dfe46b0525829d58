#pragma once
// The tests' front end: records what a user would have seen and answers from a
// script. A question, file dialog or dialog nobody scripted fails the test.

#include "app/FrontEnd.h"
#include "app/MainControls.h"
#include "app/ModalDlg.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class CScriptedFrontEnd : public CAnsweringFrontEnd {
public:
    struct Shown {
        std::string text;
        std::string caption;
        MsgIcon icon;
    };
    std::vector<Shown> shown;                // every box, in order
    std::deque<bool> answers;                // to AskYesNo
    std::deque<std::string> openFiles;       // "" answers Cancel
    std::deque<std::string> saveFiles;
    std::deque<std::function<bool(CModalDlg&)>> dialogs;
    std::vector<CFileQuery> fileQueries;     // what each file dialog asked
    std::vector<std::string> statuses;       // every status text shown
    std::vector<std::string> notes;          // every ShowNote line
    int viewsShown = 0;

    // The texts of the boxes, in order.
    std::vector<std::string> Messages() const;
    // The same without the remedy some boxes add on a line of their own (after
    // a lone "\n"; the board's own texts break lines with "\r\n").
    std::vector<std::string> Headlines() const;
    void Clear() { shown.clear(); statuses.clear(); }

    void ShowMessage(const std::string& text, const std::string& caption, MsgIcon icon) override;
    bool AskYesNo(const std::string& question, const std::string& caption) override;
    std::optional<std::string> AskOpenFile(const CFileQuery& query) override;
    std::optional<std::string> AskSaveFile(const CFileQuery& query) override;
    bool Answer(CModalDlg& dlg) override;
    void ShowStatus(const std::string& text) override { statuses.push_back(text); }
    void ShowView(const uint8_t*) override { ++viewsShown; }
    void ShowNote(const std::string& text) override { notes.push_back(text); }

    // Long commands: the titles begun, every part shown, and the answer to
    // "stop?" at each safe point (false when no test says otherwise).
    std::vector<std::string> longCommands;
    std::vector<std::string> parts;
    std::function<bool()> cancel;
    void BeginLongCommand(const std::string& title) override { longCommands.push_back(title); }
    void ShowLongProgress(const CProgress& p) override
    {
        if (!p.part.empty() && (parts.empty() || parts.back() != p.part))
            parts.push_back(p.part);
    }
    bool CancelRequested() override { return cancel && cancel(); }
};
