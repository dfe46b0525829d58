// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A front end for the benchmarks: it answers no question, cancels every file
// dialog and keeps the last message, which a failed run shows.

#include "app/AnsweringFrontEnd.h"

#include <optional>
#include <string>

class CQuietFrontEnd : public CAnsweringFrontEnd {
public:
    void ShowMessage(const std::string& text, const std::string&, MsgIcon) override { last = text; }
    bool AskYesNo(const std::string&, const std::string&) override { return false; }
    std::optional<std::string> AskOpenFile(const CFileQuery&) override { return std::nullopt; }
    std::optional<std::string> AskSaveFile(const CFileQuery&) override { return std::nullopt; }
    bool Answer(CModalDlg&) override { return false; }
    void ShowStatus(const std::string&) override {}
    std::string last;
};
