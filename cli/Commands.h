// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands of tarvic-cli. Each subsystem's file adds its commands to one
// table. A command's parser checks every argument and returns what to run, so
// that a whole chain is checked before the first byte goes to the board.

#include "base/Outcome.h"
#include "link/Command.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class CCompanionDlg;
class CCliFrontEnd;

// A missing, extra or malformed argument: reported before anything runs, exit status 2.
class CUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Numbers are decimal, or hexadecimal with "0x" or "$"; with `units`, a suffix
// K or M multiplies by 1,024 or 1,048,576. `what` names the argument in the error.
int64_t ParseNumber(const std::string& text, const char* what, bool units = false);

// The arguments of one command. Options ("--name VALUE" or "--name=VALUE") are taken first,
// wherever they stand; then the positional words in order; End() refuses
// anything left over.
class CArgs {
public:
    explicit CArgs(std::vector<std::string> words) : m_words(std::move(words)) {}

    std::optional<int64_t> Option(const std::string& name, int64_t min, int64_t max);
    std::optional<std::string> TextOption(const std::string& name);
    // An option without a value ("--verify"): true when given.
    bool Flag(const std::string& name);

    bool More() const { return m_next < m_words.size(); }
    std::string Word(const char* what);
    // A file argument, made absolute now: the commands move the current
    // directory to the folder of each file they open or save.
    std::string File(const char* what);
    int64_t Number(const char* what, int64_t min, int64_t max, bool units = false);
    std::optional<int64_t> OptionalNumber(const char* what, int64_t min, int64_t max,
                                          bool units = false);
    void End() const;

    // The command needs no start-up: it neither creates the working folders
    // nor saves Tarvic.cfg, and opens the port only when `needsLine`.
    void RunsWithoutStartUp(bool needsLine)
    {
        m_withoutStartUp = true;
        m_needsLine = needsLine;
    }
    bool WithoutStartUp() const { return m_withoutStartUp; }
    bool NeedsLine() const { return m_needsLine; }

    // The command works on this computer alone (a picture read into the
    // view): it may run beside the card commands of a --card-image run,
    // where no port is opened.
    void RunsWithoutBoard() { m_withoutBoard = true; }
    bool WithoutBoard() const { return m_withoutBoard; }

    // The option "--json": true when given. A run that holds such a command
    // keeps its stdout for JSON lines; every message goes to stderr.
    bool JsonFlag()
    {
        m_json = Flag("--json");
        return m_json;
    }
    bool WritesJson() const { return m_json; }

private:
    std::vector<std::string>::iterator FindOption(const std::string& name);

    std::vector<std::string> m_words;
    size_t m_next = 0;
    bool m_withoutStartUp = false;
    bool m_needsLine = true;
    bool m_withoutBoard = false;
    bool m_json = false;
};

// What a command does once its arguments have passed. It ends with the
// outcome of the handler it ran (or Refused, for a refusal the tool found
// itself); the exit status and the rest of the chain follow that outcome.
using CommandRun = std::function<Outcome(CCompanionDlg& session, CCliFrontEnd& ui)>;

// The parser of one of the tool's own commands, and of a command of the
// program's table (app/CommandTable.h): that one is given the id of the
// table's command, which its run hands to RunCommand. Both throw CUsageError.
using OwnParser = CommandRun (*)(CArgs& args);
using TableParser = CommandRun (*)(CArgs& args, int command);

constexpr int kOwnCommand = 0;               // no command of the table has id 0

struct CCommandEntry {
    std::string name;
    std::string arguments;                   // as the usage text shows them
    std::string runs;                        // what it runs in the window, one line
    // The command of the table whose tarvic-cli names include this one, or
    // kOwnCommand. `update` and `hardware` each pick one of a family of
    // buttons or entries by their argument; they name the first of it.
    int command = kOwnCommand;
    std::function<CommandRun(CArgs& args)> parse;
};

// One of the tool's own commands (ports, registers): nothing of it is in the table.
CCommandEntry OwnCommand(const char* name, const char* arguments, const char* runs, OwnParser parse);
// A command that runs `command` of the table, named by the table's one
// tarvic-cli name for it, or by `name`, one of its several. "{}" in `runs`
// stands for the command's menu or button text in quotes, without its
// mnemonic marks: "{} (FILE2 answers ...)" -> "\"Upload 32K ROM\" (FILE2 answers ...)".
CCommandEntry TableCommand(int command, const char* arguments, const char* runs, TableParser parse);
CCommandEntry TableCommand(int command, const char* name, const char* arguments, const char* runs,
                           TableParser parse);

class CCliTable {
public:
    void Add(const std::vector<CCommandEntry>& entries);
    const CCommandEntry* Find(const std::string& name) const;
    const std::vector<CCommandEntry>& All() const { return m_entries; }

private:
    std::vector<CCommandEntry> m_entries;
};

// A number as the window's decimal edit fields hold it.
std::string DecimalText(int64_t value);
