// Writes the parts of tarvic-cli's manual page and its bash completion that
// follow from the command table, at build time, so that both always list the
// commands and options that --help lists.
//   tarvic-cli-docs man TEMPLATE OUTPUT      @OPTIONS@ and @COMMANDS@ filled in
//   tarvic-cli-docs completion OUTPUT

#include "cli/Chain.h"
#include "cli/CommandList.h"

#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Text for roff: backslashes and hyphens escaped, no line may start a request.
std::string Roff(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // In roff a line that begins with a dot or an apostrophe is a request. The zero-width \& in
    // front makes ".scr" print as text.
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out.insert(0, "\\&");
    return out;
}

// Each option becomes a .TP paragraph: the line after .TP is the tag, with the name in bold and
// the value in italics, and the next line is the description. The section ends with a newline,
// which the replacement in main relies on.
std::string OptionsSection()
{
    std::ostringstream out;
    for (const CGlobalOptionSpec& o : GlobalOptions()) {
        out << ".TP\n\\fB" << Roff(o.name) << "\\fR";
        // An empty value marks an option that takes none. The pointer is dereferenced, so it must
        // not be null.
        if (*o.value)
            out << " \\fI" << Roff(o.value) << "\\fR";
        out << "\n" << Roff(o.what) << "\n";
    }
    return out.str();
}

// Same layout as OptionsSection, filled from the command table in its own order. Names, arguments
// and descriptions all pass through Roff, since each may hold hyphens or backslashes.
std::string CommandsSection()
{
    std::ostringstream out;
    for (const CCommandEntry& entry : CliCommands().All()) {
        out << ".TP\n\\fB" << Roff(entry.name) << "\\fR";
        if (!entry.arguments.empty())
            out << " \\fI" << Roff(entry.arguments) << "\\fR";
        out << "\n" << Roff(entry.runs) << "\n";
    }
    return out.str();
}

// Replaces the first occurrence only; a text without the mark stays as it is and no error is
// raised.
void Replace(std::string& text, const std::string& mark, const std::string& with)
{
    const size_t at = text.find(mark);
    if (at != std::string::npos)
        text.replace(at, mark.size(), with);
}

// The "--name" words of a command's argument text.
std::vector<std::string> CommandOptions(const std::string& arguments)
{
    std::vector<std::string> options;
    std::istringstream words(arguments);
    std::string word;
    while (words >> word) {
        // Brackets are stripped in loops because optional arguments may nest. "FILE [--7ffd V]"
        // splits into "FILE", "[--7ffd" and "V]", and only "--7ffd" is kept.
        while (!word.empty() && word.front() == '[')
            word.erase(0, 1);
        while (!word.empty() && word.back() == ']')
            word.pop_back();
        if (word.size() > 2 && word.compare(0, 2, "--") == 0)
            options.push_back(word);
    }
    return options;
}

// A file or a folder: both complete as names of the file system.
bool TakesFile(const std::string& arguments)
{
    return arguments.find("FILE") != std::string::npos || arguments.find("DIR") != std::string::npos;
}

// Builds the script in one pass: word lists from the two tables first, then shell text with those
// lists spliced in. The script finds the command under the cursor, then offers global options,
// command names, that command's options or files.
std::string Completion()
{
    std::ostringstream out;
    // commands and global are separated by spaces, as compgen -W expects; valued and withFiles by
    // "|", since they become case patterns.
    std::string commands, global, valued, withFiles;
    for (const CCommandEntry& entry : CliCommands().All()) {
        commands += std::string(commands.empty() ? "" : " ") + entry.name;
        if (TakesFile(entry.arguments))
            withFiles += std::string(withFiles.empty() ? "" : "|") + entry.name;
    }
    for (const CGlobalOptionSpec& o : GlobalOptions()) {
        global += std::string(global.empty() ? "" : " ") + o.name;
        if (*o.value)
            valued += std::string(valued.empty() ? "" : "|") + o.name;
    }

    // The shell loop walks the words before the cursor. A "+" clears the command but leaves
    // started at 1, so the next command name is offered and global options no longer are. A global
    // option with a value skips one more word, so that the value is not taken for the command.
    out << "# bash completion for tarvic-cli: its options, its commands and each\n"
           "# command's options; file names where a command takes a file.\n"
           "_tarvic_cli()\n{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    local i command=\"\" started=0\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        local w=${COMP_WORDS[i]}\n"
           "        if [[ $w == + ]]; then command=\"\"; started=1; continue; fi\n"
           "        if [[ -z $command && $started == 0 && $w == -* ]]; then\n"
           "            case $w in " << valued << ") ((i++)) ;; esac\n"
           "            continue\n"
           "        fi\n"
           "        [[ -z $command ]] && command=$w\n"
           "        started=1\n"
           "    done\n"
           "    if [[ -z $command && $started == 0 ]]; then\n"
           "        case $prev in\n"
           "            --trace|--card-image) COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
    // Valued options other than the two completed as files above. Their arm returns an empty
    // reply, so nothing misleading is offered for the value.
    std::string numeric;
    for (const CGlobalOptionSpec& o : GlobalOptions())
        if (*o.value && std::string(o.name) != "--trace" && std::string(o.name) != "--card-image")
            numeric += std::string(numeric.empty() ? "" : "|") + o.name;
    out << "            " << numeric << ") COMPREPLY=(); return ;;\n"
           "        esac\n"
           "        if [[ $cur == -* ]]; then\n"
           "            COMPREPLY=($(compgen -W \"" << global << "\" -- \"$cur\"))\n"
           "            return\n"
           "        fi\n"
           "    fi\n"
           "    if [[ -z $command ]]; then\n"
           "        COMPREPLY=($(compgen -W \"" << commands << "\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    local options=\"\"\n"
           "    case $command in\n";
    // Commands without options get no arm; the shell variable then stays empty and both option
    // tests after the case fall through.
    for (const CCommandEntry& entry : CliCommands().All()) {
        const std::vector<std::string> options = CommandOptions(entry.arguments);
        if (options.empty())
            continue;
        out << "        " << entry.name << ") options=\"";
        for (size_t i = 0; i < options.size(); ++i)
            out << (i ? " " : "") << options[i];
        out << "\" ;;\n";
    }
    // The word after one of the command's options gets no suggestions: after "--7ffd" the reply is
    // empty rather than a list of files.
    out << "    esac\n"
           "    if [[ $cur == -* && -n $options ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    [[ \" $options \" == *\" $prev \"* ]] && { COMPREPLY=(); return; }\n";
    // An empty withFiles would leave a case arm without a pattern, which bash rejects as a syntax
    // error.
    if (!withFiles.empty())
        out << "    case $command in\n"
               "        " << withFiles << ") COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n"
               "        *) COMPREPLY=($(compgen -W \"+\" -- \"$cur\")) ;;\n"
               "    esac\n";
    // With -o filenames, bash treats the replies as file names, adding a slash to directories and
    // quoting special characters.
    out << "}\n"
           "complete -o filenames -F _tarvic_cli tarvic-cli\n";
    return out.str();
}

bool WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Closing flushes the buffer, so a write that fails only then still shows in the stream state
    // tested next. A failed open ends in the same test.
    out.close();
    if (!out) {
        std::cerr << "tarvic-cli-docs: cannot write " << path << "\n";
        return false;
    }
    return true;
}

}  // namespace

// Exit status is 0 when the output was written, 1 when a file could not be read or written, and 2
// for wrong arguments.
int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "man") {
        std::ifstream in(args[1], std::ios::binary);
        if (!in) {
            std::cerr << "tarvic-cli-docs: cannot read " << args[1] << "\n";
            return 1;
        }
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The marks include their newline because each section already ends with one; otherwise a
        // blank line would be left in the page.
        Replace(page, "@OPTIONS@\n", OptionsSection());
        Replace(page, "@COMMANDS@\n", CommandsSection());
        return WriteText(args[2], page) ? 0 : 1;
    }
    if (args.size() == 2 && args[0] == "completion")
        return WriteText(args[1], Completion()) ? 0 : 1;
    std::cerr << "usage: tarvic-cli-docs man TEMPLATE OUTPUT | completion OUTPUT\n";
    return 2;
}
