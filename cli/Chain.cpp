// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Chain.h"

#include "base/HardwareType.h"
#include "base/TextUtil.h"
#include "cli/CommandList.h"
#include "link/PortNames.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <sstream>

namespace {
// Turns the words from the shell into a plan of commands, and prints the help and version texts.
// ParseGlobalOptions takes the leading options and returns where the commands begin; PlanChain
// goes on from there, splits the rest into commands and lets each one's parser check its words. No
// command runs here: the closures are only stored, so a mistake in the last command can still stop
// the first. The help reads GlobalOptions but the parser spells out the names itself, so a new
// option belongs in both.
constexpr size_t kHelpColumn = 44;
constexpr size_t kOptionColumn = 20;
constexpr size_t kHelpWidth = 79;

// --card-image's path, made absolute from the directory the shell is in, as
// every file argument is before --dir moves the run elsewhere. An empty path
// names nothing: taken as "no image", it would send the card commands to the
// board's card.
std::string CardImagePath(const std::string& given)
{
    if (given.empty())
        throw CUsageError("--card-image needs a path: an image file or a card reader's device");
    // With an error code the call reports a failure instead of throwing, so it can be turned into
    // a usage error that names the path.
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(given, ec);
    if (ec)
        throw CUsageError("--card-image: \"" + given + "\": " + ec.message());
    // Works on the text alone and does not ask the disk, so the image need not exist yet:
    // "/a/b/../c.img" becomes "/a/c.img".
    return path.lexically_normal().string();
}

std::string UsageLine(const CCommandEntry& entry)
{
    return std::string("usage: tarvic-cli ") + entry.name + (!entry.arguments.empty() ? " " : "") +
           entry.arguments;
}
}  // namespace

const std::vector<CGlobalOptionSpec>& GlobalOptions()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. An empty value marks a switch, and the order is that of the help.
    static const std::vector<CGlobalOptionSpec> options = {
        {"--port", "N", "use COM N for this run only (Tarvic.cfg keeps its own)"},
        {"--hardware", "T", "use board type T (0..3) for this run only"},
        {"--dir", "DIR", "work in DIR (made when missing; a leading ~/ is the home folder) "
                         "instead of the current directory"},
        {"--yes", "", "answer yes to every question"},
        {"--verbose", "", "tell the port, the board type, each command and the status text on stderr"},
        {"--trace", "FILE", "write every byte on the line to FILE"},
        {"--card-image", "PATH", "card commands on an image file or card reader (load-image may come first); no port is opened"},
        {"--help", "", "show this text and exit"},
        {"--version", "", "show the version and exit"},
    };
    return options;
}

void PrintUsage(std::ostream& out)
{
    out << "usage: tarvic-cli [OPTION...] COMMAND [ARG...] [+ COMMAND [ARG...]]...\n\n"
           "Runs the window's commands from a shell, in the current directory (or --dir)\n"
           "as the window runs in its start directory. Commands joined by a lone + run\n"
           "in order on one connection. Results go to stdout; questions, progress and\n"
           "what went wrong to stderr.\n"
           "Numbers: decimal, or hexadecimal with 0x or $.\n"
           "Options take their value as --opt VALUE or --opt=VALUE.\n"
           "Exit status: 0 all commands succeeded, 1 a command failed or was refused,\n"
           "2 usage error (nothing was sent).\n\nOptions (before the first command):\n";
    for (const CGlobalOptionSpec& option : GlobalOptions()) {
        std::string line = std::string("  ") + option.name;
        if (*option.value)
            line += std::string(" ") + option.value;
        // At least two blanks follow the option, even a long one: "  --port N" has 10 characters
        // and is filled up to 20, while "  --card-image PATH" has 19 and grows to 21.
        line.resize(std::max(line.size() + 2, kOptionColumn), ' ');
        // The explanation word by word, its lines under each other.
        std::istringstream words(option.what);
        size_t column = line.size();
        for (std::string word; words >> word;) {
            // The 1 is the blank before the word, so a line may fill all 79 columns. A word at the
            // very start of the text column is never wrapped, however long, which avoids blank
            // lines.
            if (column > kOptionColumn && column + 1 + word.size() > kHelpWidth) {
                line += "\n" + std::string(kOptionColumn, ' ');
                column = kOptionColumn;
            } else if (column > kOptionColumn) {
                line += ' ';
                ++column;
            }
            line += word;
            column += word.size();
        }
        out << line << "\n";
    }
    out << "\nCommands:\n";
    for (const CCommandEntry& entry : CliCommands().All()) {
        std::string line = std::string("  ") + entry.name;
        if (!entry.arguments.empty())
            line += std::string(" ") + entry.arguments;
        // Two blanks have to fit before the explanation: a command of 42 characters still shares
        // its line, one of 43 pushes the explanation to the next.
        if (line.size() + 2 > kHelpColumn)
            line += "\n" + std::string(kHelpColumn, ' ');
        else
            line.resize(kHelpColumn, ' ');
        out << line << entry.runs << "\n";
    }
}

void PrintVersion(std::ostream& out)
{
    out << "tarvic-cli (Tarvic) " << TARVIC_VERSION << "\n"
           "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

size_t ParseGlobalOptions(const std::vector<std::string>& words, CGlobalOptions& options)
{
    size_t i = 0;
    // The first word without a leading dash, an empty one included, ends the options. value()
    // moves the same index, so a value given as a word of its own is not read as an option.
    for (; i < words.size() && words[i].compare(0, 1, "-") == 0; ++i) {
        // "--name=value" and "--name value" alike.
        std::string word = words[i];
        std::optional<std::string> attached;
        // Split at the first '=' only, so "--dir=a=b" gives the value "a=b". Words with a single
        // dash are not split.
        if (const size_t eq = word.find('='); eq != std::string::npos && word.compare(0, 2, "--") == 0) {
            attached = word.substr(eq + 1);
            word.erase(eq);
        }
        // Call it once per option, because without an attached value each call uses up a word. An
        // attached value counts even when empty, as in "--trace=".
        auto value = [&]() -> std::string {
            if (attached)
                return *attached;
            if (i + 1 >= words.size())
                throw CUsageError(word + " needs a value");
            return words[++i];
        };
        auto isSwitch = [&](std::initializer_list<const char*> names) {
            for (const char* name : names)
                if (word == name) {
                    // Without this, "--yes=no" would switch the option on.
                    if (attached)
                        throw CUsageError(word + " takes no value");
                    return true;
                }
            return false;
        };
        // Each number is checked whole before it is narrowed to its type.
        if (word == "--port") {
            const int64_t port = ParseNumber(value(), "--port");
            if (port < 1 || port > kMaxComPort)
                throw CUsageError(Format("--port must be 1..%d", kMaxComPort));
            options.port = static_cast<int>(port);
        } else if (word == "--hardware") {
            // Narrowed to uint8_t before the test, 256 would turn into 0 and pass as a board type.
            const int64_t type = ParseNumber(value(), "--hardware");
            if (type < 0 || type >= kHardwareTypeCount)
                throw CUsageError(Format("--hardware must be 0..%d", kHardwareTypeCount - 1));
            options.hardware = static_cast<uint8_t>(type);
        } else if (word == "--trace") {
            options.traceFile = value();
        } else if (word == "--dir") {
            options.startDir = value();
            if (options.startDir.empty())
                throw CUsageError("--dir needs a folder");
        } else if (isSwitch({"--yes"})) {
            options.assumeYes = true;
        } else if (isSwitch({"--verbose"})) {
            options.verbose = true;
        } else if (word == "--card-image") {
            options.cardImage = CardImagePath(value());
        } else if (isSwitch({"--help", "-h"})) {
            options.help = true;
        } else if (isSwitch({"--version"})) {
            options.version = true;
        } else {
            throw CUsageError("unknown option " + word);
        }
    }
    // Equals words.size() when no command follows the options.
    return i;
}

bool PlanChain(const std::vector<std::string>& words, size_t first,
               std::vector<CPlannedCommand>& plan, std::ostream& errors)
{
    // Starts with one group so the words before the first separator have a place. Each separator
    // opens another, so one at the end leaves an empty group, which is refused below.
    std::vector<std::vector<std::string>> groups(1);
    for (size_t i = first; i < words.size(); ++i) {
        if (words[i] == kChainSeparator)
            groups.emplace_back();
        else
            groups.back().push_back(words[i]);
    }

    // A bad command does not end the loop, so one run reports the mistakes of the whole chain. The
    // plan then still holds the good commands, so it is to be used only when the result is true.
    bool good = true;
    for (size_t n = 0; n < groups.size(); ++n) {
        std::vector<std::string>& group = groups[n];
        if (group.empty()) {
            errors << "tarvic-cli: command " << n + 1 << " of the chain is empty"
                   << " (a lone '+' separates two commands)\n";
            good = false;
            continue;
        }
        const CCommandEntry* entry = CliCommands().Find(group.front());
        if (!entry) {
            errors << "tarvic-cli: unknown command \"" << group.front()
                   << "\" (tarvic-cli --help lists them)\n";
            good = false;
            continue;
        }
        try {
            CArgs args(std::vector<std::string>(group.begin() + 1, group.end()));
            CommandRun run = entry->parse(args);
            args.End();
            // The marks are read after the parser has run, because the parser sets them, as
            // ParseScreen does with RunsWithoutBoard. args ends with this block while the closure
            // lives on in the plan, so a parser must capture values and no reference to args.
            plan.push_back({entry->name, std::move(run), args.WithoutStartUp(), args.NeedsLine(),
                            args.WithoutBoard(), args.WritesJson()});
        } catch (const CUsageError& e) {
            // Only usage errors are turned into a message here; other exceptions go on to the
            // caller.
            errors << "tarvic-cli: " << entry->name << ": " << e.what() << "\n"
                   << UsageLine(*entry) << "\n";
            good = false;
        }
    }
    return good;
}
