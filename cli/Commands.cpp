// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Commands.h"

#include "app/CommandTable.h"
#include "base/TextUtil.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>

namespace {
// Turns the words of one command into checked values, and builds the table rows whose parsers do
// so. A parser takes its options first, each of which is erased from the word list, then the
// positional words through a cursor that only moves forward, and last calls End to refuse
// leftovers. That order matters because a positional read rejects a word that still looks like an
// option. Bad input throws CUsageError, while a row that contradicts the program's own command
// table throws std::logic_error.
constexpr int64_t kKilo = 1024;
constexpr int64_t kMega = 1024 * 1024;
// Far beyond any address, length or card position; keeps the arithmetic exact.
constexpr int64_t kNumberLimit = int64_t(1) << 40;

// A lone "--" and a single-dash word such as "-5" count as positional. "-5" then fails in
// ParseNumber, since '-' has no digit value, so negative numbers are never accepted.
bool IsOptionWord(const std::string& word)
{
    return word.size() > 2 && word.compare(0, 2, "--") == 0;
}

// Returns -1 for a character that is no digit in `base`: 'f' gives 15 in base 16 but is refused in
// base 10. The casts are needed because the character functions are undefined for negative char
// values.
int DigitValue(char c, int base)
{
    const int v = std::isdigit(static_cast<unsigned char>(c))
                      ? c - '0'
                      : std::isxdigit(static_cast<unsigned char>(c))
                            ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                            : -1;
    return v < base ? v : -1;
}
} // namespace

// "$1F" gives 31 and, with `units`, "4K" gives 4096. A bare "0x" or "$" is too short to count as a
// prefix, so it stays decimal and is refused at its first non-digit.
int64_t ParseNumber(const std::string& text, const char* what, bool units)
{
    std::string digits = text;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.erase(0, 2);
    } else if (digits.size() > 1 && digits[0] == '$') {
        base = 16;
        digits.erase(0, 1);
    }

    int64_t scale = 1;
    if (units && !digits.empty()) {
        const char unit = static_cast<char>(std::toupper(static_cast<unsigned char>(digits.back())));
        // Units go with decimal numbers only: "$1M" is refused, not read as 1 MB.
        if (base == 10 && (unit == 'K' || unit == 'M')) {
            scale = unit == 'K' ? kKilo : kMega;
            digits.pop_back();
        }
    }

    // Also reached by a lone "K" or "M", whose only character was taken as the unit.
    if (digits.empty())
        throw CUsageError(Format("%s: \"%s\" is not a number", what, text.c_str()));
    int64_t value = 0;
    for (char c : digits) {
        const int d = DigitValue(c, base);
        if (d < 0)
            throw CUsageError(Format("%s: \"%s\" is not a number (decimal, or hexadecimal "
                                     "with 0x or $%s)",
                                     what, text.c_str(), units ? "; K or M for KB or MB" : ""));
        value = value * base + d;
        // Checked after each digit, so the next step starts from at most 2^40 and cannot overflow.
        // The final scaling by at most 2^20 stays within 2^60.
        if (value > kNumberLimit)
            throw CUsageError(Format("%s: \"%s\" is far too large", what, text.c_str()));
    }
    return value * scale;
}

// Units are not accepted here: "4K" as an option value is refused as not a number.
std::optional<int64_t> CArgs::Option(const std::string& name, int64_t min, int64_t max)
{
    const std::optional<std::string> text = TextOption(name);
    if (!text)
        return std::nullopt;
    const int64_t value = ParseNumber(*text, name.c_str());
    if (value < min || value > max)
        throw CUsageError(Format("%s must be %lld..%lld, not %s", name.c_str(),
                                 static_cast<long long>(min), static_cast<long long>(max),
                                 text->c_str()));
    return value;
}

// The first word from the positional ones on that is `name` itself or
// "name=value".
std::vector<std::string>::iterator CArgs::FindOption(const std::string& name)
{
    return std::find_if(m_words.begin() + m_next, m_words.end(), [&name](const std::string& word) {
        // The '=' test keeps "--port" from matching a longer option such as "--portable=1".
        return word == name || (word.size() > name.size() && word.compare(0, name.size(), name) == 0 &&
                                word[name.size()] == '=');
    });
}

// Removes the option and its value, so that later positional reads never see them. The search
// starts at the cursor, so erasing leaves the words already read, and the cursor itself, in place.
std::optional<std::string> CArgs::TextOption(const std::string& name)
{
    const auto at = FindOption(name);
    if (at == m_words.end())
        return std::nullopt;
    std::string value;
    if (at->size() > name.size()) {          // --name=value
        value = at->substr(name.size() + 1);
        m_words.erase(at);
    } else {
        if (at + 1 == m_words.end())
            throw CUsageError(name + " needs a value");
        // The following word is the value whatever it looks like, even one that starts with "--".
        value = *(at + 1);
        m_words.erase(at, at + 2);
    }
    // The first occurrence is gone by now, so any match is a repeat.
    if (FindOption(name) != m_words.end())
        throw CUsageError(name + " is given twice");
    return value;
}

bool CArgs::Flag(const std::string& name)
{
    const auto at = FindOption(name);
    if (at == m_words.end())
        return false;
    if (at->size() > name.size())
        throw CUsageError(name + " takes no value");
    m_words.erase(at);
    if (FindOption(name) != m_words.end())
        throw CUsageError(name + " is given twice");
    return true;
}

// The cursor advances only when a word is accepted. An empty word passes; File rejects it itself.
std::string CArgs::Word(const char* what)
{
    if (!More())
        throw CUsageError(Format("%s is missing", what));
    const std::string& word = m_words[m_next];
    if (IsOptionWord(word))
        throw CUsageError(Format("unknown option %s", word.c_str()));
    ++m_next;
    return word;
}

std::string CArgs::File(const char* what)
{
    const std::string name = Word(what);
    if (name.empty())
        throw CUsageError(Format("%s is empty", what));
    // Fails when the current directory is gone: a relative name then means nothing.
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(name, ec);
    if (ec)
        throw CUsageError(Format("%s: \"%s\": %s", what, name.c_str(), ec.message().c_str()));
    // Folds "." and ".." by text alone, without looking at the disk: "/a/../b" becomes "/b" even
    // if "/a" is a link.
    return path.lexically_normal().string();
}

// The range applies after scaling: with `units`, "4K" is compared as 4096.
int64_t CArgs::Number(const char* what, int64_t min, int64_t max, bool units)
{
    const std::string text = Word(what);
    const int64_t value = ParseNumber(text, what, units);
    if (value < min || value > max)
        throw CUsageError(Format("%s must be %lld..%lld, not %s", what,
                                 static_cast<long long>(min), static_cast<long long>(max),
                                 text.c_str()));
    return value;
}

// Only an absent word gives nothing; one that is present but malformed or out of range still
// throws.
std::optional<int64_t> CArgs::OptionalNumber(const char* what, int64_t min, int64_t max, bool units)
{
    if (!More())
        return std::nullopt;
    return Number(what, min, max, units);
}

void CArgs::End() const
{
    if (!More())
        return;
    const std::string& word = m_words[m_next];
    throw CUsageError(IsOptionWord(word) ? Format("unknown option %s", word.c_str())
                                         : Format("unexpected argument \"%s\"", word.c_str()));
}

CCommandEntry OwnCommand(const char* name, const char* arguments, const char* runs, OwnParser parse)
{
    return {name, arguments, runs, kOwnCommand, parse};
}

CCommandEntry TableCommand(int command, const char* arguments, const char* runs, TableParser parse)
{
    return TableCommand(command, nullptr, arguments, runs, parse);
}

// A mistake here is the program's, not the user's: it stops the tool at its
// first look at its commands, and every test with it.
CCommandEntry TableCommand(int command, const char* name, const char* arguments, const char* runs,
                           TableParser parse)
{
    const CCommand* entry = FindCommand(command);
    if (!entry)
        throw std::logic_error(Format("tarvic-cli claims command %d, which no table has", command));
    const std::vector<std::string> names = CliNamesOf(*entry);
    // Without an explicit name the table must supply exactly one; none is as wrong as several.
    if (!name && names.size() != 1)
        throw std::logic_error(Format("command %d has %zu tarvic-cli names: which is meant?", command,
                                      names.size()));
    std::string text = runs;
    // Only the first "{}" is replaced, and a text without one is kept as it is.
    if (const size_t at = text.find("{}"); at != std::string::npos)
        text.replace(at, 2, "\"" + PlainText(entry->text) + "\"");
    // The id is bound into the row, so one parser function can serve several commands of the
    // table.
    return {name ? name : names.front(), arguments, text, command,
            [parse, command](CArgs& args) { return parse(args, command); }};
}

void CCliTable::Add(const std::vector<CCommandEntry>& entries)
{
    m_entries.insert(m_entries.end(), entries.begin(), entries.end());
}

// The first row with the name wins. The pointer refers into the table's vector, so a later Add may
// invalidate it.
const CCommandEntry* CCliTable::Find(const std::string& name) const
{
    for (const CCommandEntry& entry : m_entries)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

std::string DecimalText(int64_t value)
{
    return std::to_string(value);
}
