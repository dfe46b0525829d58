// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliFrontEnd.h"

#include "base/Files.h"

#include "base/ModalDlg.h"
#include "base/TextUtil.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>

namespace {
constexpr int kBarWidth = 40;

// A message on one line: its lines joined, the blanks between them folded.
std::string OneLine(const std::string& text)
{
    std::string line;
    for (char c : ToUnixLines(text)) {
        const bool blank = c == '\n' || c == ' ' || c == '\t';
        if (blank && (line.empty() || line.back() == ' '))
            continue;
        line += blank ? ' ' : c;
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

const char* Describe(const CFileQuery& query)
{
    return query.title.empty() ? "a file" : query.title.c_str();
}

// Why `path` is no file to open: what it is, or why it cannot be looked at.
// Empty for a regular file (a link to one included).
std::string WhyNotAFile(const std::string& path)
{
    std::string why;
    switch (const PathKind kind = KindOfPath(path, why)) {
    case PathKind::Regular: return "";
    case PathKind::Missing:
    case PathKind::ThroughAFile: return "no such file";
    case PathKind::LinkLoop:
    case PathKind::Unreachable: return why;
    default: return std::string("is ") + DescribePathKind(kind);
    }
}
} // namespace

// Everything this front end prints goes through TerminalText: messages carry
// names from the card and texts from files (a .bit header), and none of their
// bytes may act on the terminal.

// The icon is presentation only: a warning may precede a command that completes.
void CCliFrontEnd::ShowMessage(const std::string& text, const std::string& caption, MsgIcon icon)
{
    NoteCause(text, icon == MsgIcon::Information);
    EndProgressLine();
    EndStatusLine();
    std::ostream& out = Results();
    if (caption != "Tarvic" && !caption.empty())
        out << TerminalText(caption) << ": ";
    out << TerminalText(text) << "\n" << std::flush;
}

void CCliFrontEnd::ShowNote(const std::string& text)
{
    Note(text);
    NoteCause(text);
}

void CCliFrontEnd::ShowResult(const std::string& text)
{
    m_result = OneLine(text);
}

bool CCliFrontEnd::AskYesNo(const std::string& question, const std::string& caption)
{
    (void)caption;
    EndProgressLine();
    EndStatusLine();
    // Questions go to stderr with the progress: stdout keeps the results.
    std::cout << std::flush;
    const std::string text = TerminalText(question);
    bool yes = false;
    if (m_assumeYes) {
        std::cerr << text << " [y/N] y (--yes)\n" << std::flush;
        yes = true;
    } else if (!isatty(STDIN_FILENO)) {
        // A script that did not say --yes has not agreed.
        std::cerr << text << " [y/N] n\n" << std::flush;
        std::cerr << "tarvic-cli: answered No: stdin is not a terminal (--yes answers Yes)\n";
        NoteCause("answered No (stdin is not a terminal; --yes answers Yes)");
    } else {
        std::cerr << text << " [y/N] " << std::flush;
        std::string answer;
        yes = std::getline(std::cin, answer) && (answer == "y" || answer == "Y");
        if (!yes)
            NoteCause("answered No");
    }
    return yes;
}

std::optional<std::string> CCliFrontEnd::NextFile(const CFileQuery& query, bool forSaving)
{
    if (m_files.empty()) {
        Refuse(Format("the command asked for %s (\"%s\") and no argument answers it",
                    forSaving ? "a file to save" : "a file to open", Describe(query)));
        return std::nullopt;
    }
    std::filesystem::path path = m_files.front();
    m_files.pop_front();

    // The save dialog adds its default extension to a name typed without one
    // that names nothing yet.
    if (forSaving)
        path = SaveNameOf(path.string(), query.defaultExt);
    // The open dialog accepts only a file that exists; here that means the
    // command is refused, and says why.
    if (!forSaving && query.mustExist) {
        if (const std::string why = WhyNotAFile(path.string()); !why.empty()) {
            Refuse(Format("%s: %s (\"%s\")", path.c_str(), why.c_str(), Describe(query)));
            return std::nullopt;
        }
    }
    return path.string();
}

std::optional<std::string> CCliFrontEnd::AskOpenFile(const CFileQuery& query)
{
    return NextFile(query, false);
}

std::optional<std::string> CCliFrontEnd::AskSaveFile(const CFileQuery& query)
{
    return NextFile(query, true);
}

bool CCliFrontEnd::Answer(CModalDlg& dlg)
{
    if (m_dialogs.empty()) {
        Refuse(Format("the command opened the dialog \"%s\" and no argument answers it",
                    dlg.Caption().c_str()));
        return false;
    }
    const ModalAnswer answer = std::move(m_dialogs.front());
    m_dialogs.pop_front();
    const std::optional<bool> ok = answer(dlg);
    if (!ok) {
        Refuse(Format("the command opened the dialog \"%s\", which its arguments do not answer",
                    dlg.Caption().c_str()));
        return false;
    }
    return *ok;
}

void CCliFrontEnd::ShowStatus(const std::string& text)
{
    if (!m_verbose) {
        m_status = text;
        return;
    }
    EndProgressLine();
    // Transfers grow the text a piece at a time; print only the new piece,
    // so each attempt reads as one line on stderr.
    const bool grows = !m_status.empty() && text.compare(0, m_status.size(), m_status) == 0;
    const std::string added = grows ? text.substr(m_status.size()) : text;
    if (!grows)
        EndStatusLine();
    m_status = text;
    if (added.empty())
        return;
    // A status text breaks lines with a lone "\r" too.
    std::cerr << TerminalText(ToUnixLines(added)) << std::flush;
    m_statusLineOpen = added.back() != '\n';
}

void CCliFrontEnd::ShowProgress(long done, long total)
{
    if (total <= 0 || !isatty(STDERR_FILENO))
        return;
    const int perMille = static_cast<int>(std::min(done, total) * 1000 / total);
    if (perMille / 10 == m_progressShown / 10 && m_progressShown >= 0)
        return;                              // redraw once per percent, not once per read
    EndStatusLine();
    const int filled = perMille * kBarWidth / 1000;
    std::cerr << "\r[" << std::string(filled, '#') << std::string(kBarWidth - filled, '.')
              << "] " << perMille / 10 << "%  " << done << "/" << total << " bytes" << std::flush;
    m_progressShown = perMille;
    if (done >= total)
        EndProgressLine();
}

void CCliFrontEnd::OpenDocument(const std::string& path)
{
    m_lastDocument = path;
    Print("Log: " + path + "\n");
    if (!m_verbose)
        return;
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Print(ToUnixLines(text) + (text.empty() || text.back() == '\n' ? "" : "\n"));
}

void CCliFrontEnd::ShowLongProgress(const CProgress& progress)
{
    if (progress.total <= 0 || !isatty(STDERR_FILENO))
        return;
    const long done = std::min(progress.done, progress.total);
    const int perMille = static_cast<int>(done * 1000 / progress.total);
    EndStatusLine();
    const int filled = perMille * kBarWidth / 1000;
    std::cerr << "\r[" << std::string(filled, '#') << std::string(kBarWidth - filled, '.') << "] "
              << perMille / 10 << "%";
    if (!progress.part.empty())
        std::cerr << "  " << progress.part;
    if (progress.secondsLeft >= 0)
        std::cerr << "  " << static_cast<int>(progress.secondsLeft + 0.5) << " s left";
    std::cerr << (CancelRequested() ? "  stopping after this block   " : "   ") << std::flush;
    m_progressShown = perMille;
}

void CCliFrontEnd::EndLongCommand()
{
    EndProgressLine();
}

void CCliFrontEnd::BeginCommand()
{
    m_files.clear();
    m_dialogs.clear();
    m_refused = false;
    m_cause.clear();
    m_lastSaid.clear();
    m_result.clear();
    m_lineLost.clear();
    m_lastDocument.clear();
}

void CCliFrontEnd::EndCommand(const std::string& command, Outcome outcome)
{
    // A command that stopped early left answers unused, and has said why already.
    if (outcome != Outcome::Done)
        return;
    for (const std::string& file : m_files)
        std::cerr << "tarvic-cli: " << command << ": note: " << file << " was not asked for\n";
    if (!m_dialogs.empty())
        std::cerr << "tarvic-cli: " << command << ": note: " << m_dialogs.size()
                  << " dialog answer(s) were not asked for\n";
}

void CCliFrontEnd::Refuse(const std::string& why)
{
    Note(why);
    NoteCause(why);
    m_refused = true;
}

void CCliFrontEnd::NoteCause(const std::string& text, bool information)
{
    const std::string line = OneLine(text);
    if (!line.empty())
        (information ? m_lastSaid : m_cause) = line;
}

std::string CCliFrontEnd::Cause() const
{
    // A run that failed with no warning (a verify with bad items) ends with
    // its summary, and one without a box at all (a compare that found
    // differences) with its result: that is the cause then.
    std::string cause = !m_cause.empty() ? m_cause : !m_lastSaid.empty() ? m_lastSaid : m_result;
    // After a hang-up the command reports what failed next ("Error reading
    // FAT data"); the hang-up is why, unless the command said so itself.
    if (!m_lineLost.empty() && ToLower(cause).find("hung up") == std::string::npos)
        cause = m_lineLost + (cause.empty() ? "" : ": " + cause);
    if (cause.empty())
        return "";
    if (!m_lastDocument.empty() && cause.find(m_lastDocument) == std::string::npos)
        cause += " (see " + m_lastDocument + ")";
    return cause;
}

void CCliFrontEnd::Note(const std::string& text)
{
    EndProgressLine();
    EndStatusLine();
    std::cerr << "tarvic-cli: " << TerminalText(text) << "\n" << std::flush;
}

void CCliFrontEnd::Print(const std::string& text)
{
    EndProgressLine();
    EndStatusLine();
    Results() << TerminalText(text) << std::flush;
}

void CCliFrontEnd::PrintJson(const std::string& lines)
{
    EndProgressLine();
    EndStatusLine();
    std::cout << lines << std::flush;
}

std::ostream& CCliFrontEnd::Results() const
{
    return m_jsonRun ? std::cerr : std::cout;
}

void CCliFrontEnd::EndProgressLine()
{
    if (m_progressShown < 0)
        return;
    std::cerr << "\n" << std::flush;
    m_progressShown = -1;
}

void CCliFrontEnd::EndStatusLine()
{
    if (!m_statusLineOpen)
        return;
    std::cerr << "\n" << std::flush;
    m_statusLineOpen = false;
}
