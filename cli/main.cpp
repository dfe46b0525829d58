// tarvic-cli: the window without the window. The same start-up, the very
// handlers the menu entries and buttons call, the same shut-down; dialogs and
// message boxes are served from the arguments and the terminal.

#include "app/CompanionDlg.h"
#include "app/TextUtil.h"
#include "cli/CliFrontEnd.h"
#include "cli/Commands.h"
#include "link/PortNames.h"

#include <csignal>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr const char* kChainSeparator = "+";
constexpr size_t kHelpColumn = 44;

struct CGlobalOptions {
    std::optional<int> port;
    std::optional<uint8_t> hardware;
    bool assumeYes = false;
    bool verbose = false;
    bool help = false;
    std::string traceFile;
};

struct CPlannedCommand {
    std::string name;
    CommandRun run;
};

void PrintUsage(std::ostream& out)
{
    out << "usage: tarvic-cli [--port N] [--hardware T] [--yes] [--verbose] [--trace FILE]\n"
           "                  COMMAND [ARG...] [+ COMMAND [ARG...]]...\n\n"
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

std::string UsageLine(const CCommandEntry& entry)
{
    return std::string("usage: tarvic-cli ") + entry.name + (*entry.arguments ? " " : "") +
           entry.arguments;
}

// The options before the first command; returns the index of the command word.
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
        } else if (word == "--yes") {
            options.assumeYes = true;
        } else if (word == "--verbose") {
            options.verbose = true;
        } else if (word == "--trace") {
            options.traceFile = value(word);
        } else if (word == "--help" || word == "-h") {
            options.help = true;
        } else {
            throw CUsageError("unknown option " + word);
        }
    }
    return i;
}

// Checks every command of the chain; any usage error stops the whole run
// before start-up, so nothing at all reaches the board.
bool PlanChain(const std::vector<std::string>& words, size_t first,
               std::vector<CPlannedCommand>& plan)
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
            std::cerr << "tarvic-cli: command " << n + 1 << " of the chain is empty"
                      << " (a lone '+' separates two commands)\n";
            good = false;
            continue;
        }
        const CCommandEntry* entry = AllCommands().Find(group.front());
        if (!entry) {
            std::cerr << "tarvic-cli: unknown command \"" << group.front()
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
            std::cerr << "tarvic-cli: " << entry->name << ": " << e.what() << "\n"
                      << UsageLine(*entry) << "\n";
            good = false;
        }
    }
    return good;
}

// --trace: one line per burst on the line, with the time since start; the
// log-in sequence is never written.
class CTraceFile {
public:
    bool Open(const std::string& path)
    {
        m_file.reset(std::fopen(path.c_str(), "w"));
        if (!m_file)
            return false;
        const std::time_t now = std::time(nullptr);
        char stamp[64];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
        std::fprintf(m_file.get(), "# tarvic-cli trace started %s; seconds since then, "
                                   "> sent, < received\n", stamp);
        std::fflush(m_file.get());
        return true;
    }

    CSerialPort::TraceSink Sink()
    {
        return [this](char dir, const uint8_t* bytes, uint32_t n, bool secret) {
            const double seconds = std::chrono::duration<double>(
                                       std::chrono::steady_clock::now() - m_start).count();
            std::FILE* f = m_file.get();
            std::fprintf(f, "%11.6f %c", seconds, dir);
            if (secret)
                std::fputs(" <login>", f);
            else
                for (uint32_t i = 0; i < n; ++i)
                    std::fprintf(f, " %02X", bytes[i]);
            std::fputc('\n', f);
            std::fflush(f);                  // a trace is read after crashes and kills too
        };
    }

private:
    struct CCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, CCloser> m_file;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// Ctrl-C asks the run to stop: the exchange in progress ends within its own
// time-outs, a long command stops at its next safe point (between blocks,
// banks, sectors or items) with the outcome "cancelled" and no file written,
// the later commands are skipped, and the shut-down still logs the monitor
// out and saves Tarvic.cfg. A second Ctrl-C ends the program at once.
volatile std::sig_atomic_t g_stopRequested = 0;

void OnInterrupt(int)
{
    g_stopRequested = 1;
}

void CatchFirstInterrupt()
{
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESETHAND;          // the next one takes the default way out
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Runs one command. Nothing it throws may end the program before the
// shut-down has logged the monitor out and saved Tarvic.cfg.
Outcome RunOne(const CPlannedCommand& command, CCompanionDlg& dlg, CCliFrontEnd& ui)
{
    try {
        return command.run(dlg, ui);
    } catch (const std::exception& e) {
        ui.Note(command.name + ": stopped by an unexpected error: " + e.what());
    } catch (...) {
        ui.Note(command.name + ": stopped by an unexpected error");
    }
    return Outcome::Failed;
}

int RunChain(const CGlobalOptions& options, std::vector<CPlannedCommand>& plan)
{
    CTraceFile trace;
    if (!options.traceFile.empty() && !trace.Open(options.traceFile)) {
        std::perror(("tarvic-cli: cannot write the trace file " + options.traceFile).c_str());
        return kExitFailed;
    }

    CCliFrontEnd ui(options.assumeYes, options.verbose);
    CCompanionDlg dlg(ui);
    dlg.m_comPortOverride = options.port;
    dlg.m_hardwareOverride = options.hardware;
    if (!options.traceFile.empty())
        dlg.m_port.SetTrace(trace.Sink());

    dlg.OnInitDialog();
    if (options.verbose)
        std::cerr << "tarvic-cli: COM" << dlg.m_comPort << " -> "
                  << (dlg.m_port.DevicePath().empty() ? "(no device)" : dlg.m_port.DevicePath())
                  << (dlg.m_port.IsOpen() ? ", open" : ", not open") << ", hardware type "
                  << int(dlg.m_hardwareType) << "\n";

    CatchFirstInterrupt();
    ui.WatchStopFlag(&g_stopRequested);
    int status = kExitOk;
    for (size_t n = 0; n < plan.size(); ++n) {
        const CPlannedCommand& command = plan[n];
        if (g_stopRequested) {
            std::cerr << "tarvic-cli: interrupted; " << command.name << " and what follows were not run\n";
            status = kExitFailed;
            break;
        }
        if (options.verbose)
            std::cerr << "tarvic-cli: " << command.name << "\n";
        ui.BeginCommand();
        Outcome outcome = RunOne(command, dlg, ui);
        // A refusal of the tool's own (an answer the arguments lack) looks to
        // the handler like a Cancel; the command was refused.
        if (ui.Refused() && outcome != Outcome::Failed)
            outcome = Outcome::Refused;
        ui.EndCommand(command.name, outcome);
        if (outcome != Outcome::Done) {
            const size_t later = plan.size() - n - 1;
            ui.Note(command.name + ": " + OutcomeName(outcome) +
                    (later ? Format("; %zu later command(s) not run", later) : std::string()));
            status = kExitFailed;
            break;
        }
    }
    // Messages of the shut-down (an unanswered log-out) are shown, but the
    // status is that of the commands.
    dlg.OnDestroy();
    return status;
}
} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> words(argv + 1, argv + argc);
    CGlobalOptions options;
    std::vector<CPlannedCommand> plan;
    try {
        const size_t first = ParseGlobalOptions(words, options);
        if (options.help) {
            PrintUsage(std::cout);
            return kExitOk;
        }
        if (first == words.size())
            throw CUsageError("no command given (tarvic-cli --help lists them)");
        if (!PlanChain(words, first, plan))
            return kExitUsage;
    } catch (const CUsageError& e) {
        std::cerr << "tarvic-cli: " << e.what() << "\n";
        return kExitUsage;
    }
    return RunChain(options, plan);
}
