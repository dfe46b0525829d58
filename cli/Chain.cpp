#include "cli/Chain.h"

#include "app/HardwareType.h"
#include "app/TextUtil.h"
#include "link/PortNames.h"

namespace {
constexpr size_t kHelpColumn = 44;

std::string UsageLine(const CCommandEntry& entry)
{
    return std::string("usage: tarvic-cli ") + entry.name + (*entry.arguments ? " " : "") +
           entry.arguments;
}
}  // namespace

const std::vector<CGlobalOptionSpec>& GlobalOptions()
{
    static const std::vector<CGlobalOptionSpec> options = {
        {"--port", "N", "use COM N for this run only (Tarvic.cfg keeps its own)"},
        {"--hardware", "T", "use board type T for this run only"},
        {"--yes", "", "answer yes to every question"},
        {"--verbose", "", "tell the port, the board type and each command on stderr"},
        {"--trace", "FILE", "write every byte on the line to FILE"},
        {"--card-image", "PATH", "card commands on an image file or card reader; no port is opened"},
        {"--help", "", "show the commands and exit"},
    };
    return options;
}

void PrintUsage(std::ostream& out)
{
    out << "usage: tarvic-cli [--port N] [--hardware T] [--yes] [--verbose] [--trace FILE]\n"
           "                  [--card-image PATH] COMMAND [ARG...] [+ COMMAND [ARG...]]...\n\n"
           "Runs in the current directory as the window runs in its start directory.\n"
           "Numbers: decimal, or hexadecimal with 0x or $.\n"
           "Exit status: 0 all commands succeeded, 1 a command failed or was refused,\n"
           "2 usage error (nothing was sent).\n\nCommands:\n";
    for (const CCommandEntry& entry : AllCommands().All()) {
        std::string line = std::string("  ") + entry.name;
        if (*entry.arguments)
            line += std::string(" ") + entry.arguments;
        if (line.size() + 2 > kHelpColumn)
            line += "\n" + std::string(kHelpColumn, ' ');
        else
            line.resize(kHelpColumn, ' ');
        out << line << entry.runs << "\n";
    }
}

size_t ParseGlobalOptions(const std::vector<std::string>& words, CGlobalOptions& options)
{
    size_t i = 0;
    auto value = [&](const std::string& name) -> const std::string& {
        if (i + 1 >= words.size())
            throw CUsageError(name + " needs a value");
        return words[++i];
    };
    for (; i < words.size() && words[i].compare(0, 1, "-") == 0; ++i) {
        const std::string& word = words[i];
        // Each number is checked whole before it is narrowed to its type.
        if (word == "--port") {
            const int64_t port = ParseNumber(value(word), "--port");
            if (port < 1 || port > kMaxComPort)
                throw CUsageError(Format("--port must be 1..%d", kMaxComPort));
            options.port = static_cast<int>(port);
        } else if (word == "--hardware") {
            const int64_t type = ParseNumber(value(word), "--hardware");
            if (type < 0 || type >= kHardwareTypeCount)
                throw CUsageError(Format("--hardware must be 0..%d", kHardwareTypeCount - 1));
            options.hardware = static_cast<uint8_t>(type);
        }
        else if (word == "--yes")
            options.assumeYes = true;
        else if (word == "--verbose")
            options.verbose = true;
        else if (word == "--trace")
            options.traceFile = value(word);
        else if (word == "--card-image")
            options.cardImage = value(word);
        else if (word == "--help" || word == "-h")
            options.help = true;
        else
            throw CUsageError("unknown option " + word);
    }
    return i;
}

bool PlanChain(const std::vector<std::string>& words, size_t first,
               std::vector<CPlannedCommand>& plan, std::ostream& errors)
{
    std::vector<std::vector<std::string>> groups(1);
    for (size_t i = first; i < words.size(); ++i) {
        if (words[i] == kChainSeparator)
            groups.emplace_back();
        else
            groups.back().push_back(words[i]);
    }

    bool good = true;
    for (size_t n = 0; n < groups.size(); ++n) {
        std::vector<std::string>& group = groups[n];
        if (group.empty()) {
            errors << "tarvic-cli: command " << n + 1 << " of the chain is empty"
                   << " (a lone '+' separates two commands)\n";
            good = false;
            continue;
        }
        const CCommandEntry* entry = AllCommands().Find(group.front());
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
            plan.push_back({entry->name, std::move(run)});
        } catch (const CUsageError& e) {
            errors << "tarvic-cli: " << entry->name << ": " << e.what() << "\n"
                   << UsageLine(*entry) << "\n";
            good = false;
        }
    }
    return good;
}
