// SPDX-License-Identifier: GPL-3.0-or-later
// tarvic-cli: the window without the window. The same start-up, the very
// handlers the menu entries and buttons call, the same shut-down; dialogs and
// message boxes are served from the arguments and the terminal.

#include "app/CompanionDlg.h"
#include "base/StartDirectory.h"
#include "card/CardState.h"
#include "base/TextUtil.h"
#include "card/commands/CardHandlers.h"
#include "cli/Chain.h"
#include "cli/CliFrontEnd.h"
#include "cli/CommandList.h"
#include "link/PortNames.h"

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// --trace: one line per burst on the line, with the time since start; the
// log-in sequence is never written. Unlike every other file of the program it
// is streamed, not written whole through base/Files.h: it is read after
// crashes and kills, when a whole-file write would never have happened. It is
// opened in place, so a terminal or pipe named by the user (--trace
// /dev/stderr) gets the lines and no node at the path is ever replaced.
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

// The line on stderr for a command that did not succeed: its outcome and
// why, in the words of the last warning, error, refusal or No it gave.
void ReportFailure(CCliFrontEnd& ui, const std::string& name, Outcome outcome, size_t later)
{
    const std::string cause = ui.Cause();
    ui.Note(name + ": " + OutcomeName(outcome) + (cause.empty() ? "" : ": " + cause) +
            (later ? Format("; %zu later command(s) not run", later) : std::string()));
}

// A run that holds a command with --json keeps stdout for its JSON lines.
bool WritesJson(const std::vector<CPlannedCommand>& plan)
{
    return std::any_of(plan.begin(), plan.end(), [](const CPlannedCommand& c) { return c.json; });
}

// Runs one command. Nothing it throws may end the program before the
// shut-down has logged the monitor out and saved Tarvic.cfg.
Outcome RunOne(const CPlannedCommand& command, CCompanionDlg& session, CCliFrontEnd& ui)
{
    try {
        return command.run(session, ui);
    } catch (const std::exception& e) {
        ui.Note(command.name + ": stopped by an unexpected error: " + e.what());
    } catch (...) {
        ui.Note(command.name + ": stopped by an unexpected error");
    }
    return Outcome::Failed;
}

// Commands that need no start-up (`ports`), run alone: Tarvic.cfg is read
// for the port number but neither the working folders nor the file are
// made, and the port is opened only for a command that reports on it.
int RunWithoutStartUp(const CGlobalOptions& options, std::vector<CPlannedCommand>& plan)
{
    CCliFrontEnd ui(options.assumeYes, options.verbose);
    ui.KeepStdoutForJson(WritesJson(plan));
    CCompanionDlg session(ui);
    std::error_code ec;
    session.Config().startDirectory = std::filesystem::current_path(ec).string();
    session.LoadConfiguration();
    if (options.port)
        session.Config().comPort = *options.port;
    if (options.hardware)
        session.Config().hardwareType = *options.hardware;
    bool needsLine = options.verbose;
    for (const CPlannedCommand& command : plan)
        needsLine = needsLine || command.needsLine;
    if (needsLine)
        session.OpenSerialPort(false);
    int status = kExitOk;
    for (const CPlannedCommand& command : plan) {
        ui.BeginCommand();
        const Outcome outcome = RunOne(command, session, ui);
        if (outcome != Outcome::Done) {
            ReportFailure(ui, command.name, outcome, 0);
            status = kExitFailed;
            break;
        }
    }
    session.Link().port.Close();
    session.m_closed = true;                     // nothing of the shut-down is due
    return status;
}

int RunChain(const CGlobalOptions& options, std::vector<CPlannedCommand>& plan)
{
    CTraceFile trace;
    if (!options.traceFile.empty() && !trace.Open(options.traceFile)) {
        std::perror(("tarvic-cli: cannot write the trace file " + options.traceFile).c_str());
        return kExitFailed;
    }

    CCliFrontEnd ui(options.assumeYes, options.verbose);
    ui.KeepStdoutForJson(WritesJson(plan));
    CCompanionDlg session(ui);
    session.m_comPortOverride = options.port;
    session.m_hardwareOverride = options.hardware;
    CardState(session).m_noSerialPort = !options.cardImage.empty();
    if (!options.traceFile.empty())
        session.Link().port.SetTrace(trace.Sink());

    // Caught from the start: a Ctrl-C during start-up skips every command and
    // still gets the normal shut-down.
    CatchFirstInterrupt();
    session.OnInitDialog();
    const CSerialPort& port = session.Link().port;
    if (options.verbose)
        std::cerr << "tarvic-cli: COM" << session.Config().comPort << " -> "
                  << (port.DevicePath().empty() ? "(no device)" : port.DevicePath())
                  << (port.IsOpen() ? ", open, " + LowLatencyNote(port.LowLatencyMode(), port.DevicePath())
                                    : std::string(", not open"))
                  << ", hardware type "
                  << int(session.Config().hardwareType) << "\n";

    if (!options.cardImage.empty()) {
        std::string why, note;
        if (!UseCardFile(session, options.cardImage, why, &note)) {
            ui.Note(why);
            session.OnDestroy();
            return kExitFailed;
        }
        if (!note.empty())
            ui.Note(note);
        if (options.verbose)
            std::cerr << "tarvic-cli: " << CardSourceText(session) << "\n";
    }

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
        Outcome outcome = RunOne(command, session, ui);
        // A refusal of the tool's own (an answer the arguments lack) looks to
        // the handler like a Cancel; the command was refused.
        if (ui.Refused() && outcome != Outcome::Failed)
            outcome = Outcome::Refused;
        ui.EndCommand(command.name, outcome);
        if (outcome != Outcome::Done) {
            if (session.Link().port.LineLost())
                ui.NoteLineLost(Format("the line on COM%d hung up", session.Config().comPort));
            ReportFailure(ui, command.name, outcome, plan.size() - n - 1);
            status = kExitFailed;
            break;
        }
    }
    // Messages of the shut-down (an unanswered log-out) are shown, but the
    // status is that of the commands.
    session.OnDestroy();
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
        if (options.version) {
            PrintVersion(std::cout);
            return kExitOk;
        }
        if (first == words.size())
            throw CUsageError("no command given (tarvic-cli --help lists them)");
        // File arguments are made absolute while the chain is planned: from
        // the directory the shell started us in, not from --dir.
        if (!PlanChain(words, first, plan, std::cerr))
            return kExitUsage;
        // A run on a card image opens no port: a command for the board has
        // nothing to talk to.
        if (!options.cardImage.empty())
            for (const CPlannedCommand& command : plan)
                if (!IsCardCommand(command.name) && !command.withoutBoard)
                    throw CUsageError(command.name + " needs the board: with --card-image only the card "
                                      "commands run (" + CardCommandNames() + "), and load-image "
                                      "before image-seq");
    } catch (const CUsageError& e) {
        std::cerr << "tarvic-cli: " << e.what() << "\n";
        return kExitUsage;
    }
    if (!options.startDir.empty()) {
        std::string why;
        if (!EnterStartDirectory(options.startDir, why)) {
            std::cerr << "tarvic-cli: --dir: " << TerminalText(why) << "\n";
            return kExitFailed;
        }
    }
    const bool withoutStartUp = std::all_of(plan.begin(), plan.end(),
                                            [](const CPlannedCommand& c) { return c.withoutStartUp; });
    return withoutStartUp ? RunWithoutStartUp(options, plan) : RunChain(options, plan);
}
