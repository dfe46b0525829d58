// SPDX-License-Identifier: GPL-3.0-or-later
#include "card/formats/CardLayout.h"

#include "base/TextUtil.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace Card {
// Translates between the raw bytes of a slot entry and the names, types and times people read, and
// derives backup file names from them. A type code selects a row of one constant table, which
// supplies its text, its extent and its file suffix. MmcFileName joins the slot number, the
// cleaned entry name and that suffix; the functions that recognise backup names rely on the same
// prefix and character rule, so these must change together. The rest formats the compare report
// and packs view pixels into picture sectors. No call leaves state behind for the next.
bool HasSignature(const uint8_t* sector)
{
    return sector[0] == kSignature[0] && sector[1] == kSignature[1];
}
}  // namespace Card

namespace {
struct CTypeRow {
    const char* text;
    int extent;
    const char* suffix;
};

// Codes 0..9; every later code reads as Unknown with 256 sectors and no suffix.
constexpr CTypeRow kTypes[] = {
    {"Free", 0, ""},
    {"16K Snapshot", 32, " (16K).mmc"},
    {"48K Snapshot", 96, " (48K).mmc"},
    {"Raw data (128K)", 256, ""},
    {"Ram backup (1 of 4)", 1024, " (512K).mmc"},
    {"Flash backup (1 of 4)", 1024, " (512K).mmc"},
    {"Invalid", 256, ""},
    {"Invalid", 256, ""},
    {"128K Snapshot", 256, " (128K).mmc"},
    {"Invalid", 256, ""},
};
// Taken from the table itself, so a row added at the end also widens the range of codes that RowOf
// and Label treat as named.
constexpr int kNamedTypes = sizeof kTypes / sizeof kTypes[0];
constexpr CTypeRow kUnknownType = {"", 256, ""};

const CTypeRow& RowOf(uint8_t code)
{
    return code < kNamedTypes ? kTypes[code] : kUnknownType;
}

// Digits of a time field; '/' ':' and ' ' move between fields.
constexpr int kDayOfWeek = 3, kDay = 4, kYear = 6, kHours = 2;
}  // namespace

const char* SlotType::Text() const { return RowOf(code).text; }
int SlotType::Extent() const { return RowOf(code).extent; }
const char* SlotType::FileSuffix() const { return RowOf(code).suffix; }

std::string SlotType::Label() const
{
    return code < kNamedTypes ? Format("[%d] - %s", code, Text()) : Format("[%d] - Unknown", code);
}

std::string FatEntry::RawName() const
{
    const uint8_t* name = m_bytes + kName;
    // The search is bounded by the field: a name that fills all 32 bytes has no NUL, and an
    // unbounded search would run on into the time bytes at offset 35.
    const size_t n = std::find(name, name + kNameSize, 0) - name;
    return std::string(reinterpret_cast<const char*>(name), n);
}

void FatEntry::SetNameAsTyped(const std::string& text)
{
    uint8_t* name = m_bytes + kName;
    std::fill(name, name + kNameSize, ' ');
    const size_t n = std::min<size_t>(text.size(), kNameSize);
    std::memcpy(name, text.data(), n);
    // "Abc" is stored as its three letters, a NUL and 28 spaces, so RawName gives back "Abc"
    // without padding. Text of 32 characters or more is cut to 32 and gets no NUL.
    if (n < size_t(kNameSize))
        name[n] = 0;
}

void FatEntry::SetNameZeroFilled(const std::string& text)
{
    uint8_t* name = m_bytes + kName;
    std::fill(name, name + kNameSize, 0);
    std::memcpy(name, text.data(), std::min<size_t>(text.size(), kNameSize));
}

std::string EntryTimeText(const uint8_t* e)
{
    return Format("%d %02d/%02d/%02d %d:%02d:%02d ", e[38], e[39], e[40], e[41], e[37], e[36], e[35]);
}

// The separators steer an index through the seven bytes: '/' steps up from the day at 4, a space
// jumps to the hours at 2, ':' steps down towards the seconds at 0. "1 02/03/24 5:06:07 " gives
// {7, 6, 5, 1, 2, 3, 24}.
std::array<uint8_t, 7> ParseEntryTime(const std::string& text)
{
    std::array<uint8_t, 7> time{};
    if (text.size() < 2 || !std::isdigit(static_cast<unsigned char>(text[0])) || text[1] != ' ')
        return time;
    time[kDayOfWeek] = static_cast<uint8_t>(text[0] - '0');
    size_t at = 1;
    while (at < text.size() && text[at] == ' ')
        ++at;
    int index = kDay;
    // The index stays inside the array: ':' stops at 0, and digits after a further '/' beyond the
    // year are dropped. Digits accumulate in a byte, so values above 255 wrap.
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '/')
            ++index;
        else if (c == ' ')
            index = kHours;
        else if (c == ':')
            index = std::max(index - 1, 0);
        else if (std::isdigit(static_cast<unsigned char>(c)) && index <= kYear)
            time[index] = static_cast<uint8_t>(time[index] * 10 + (c - '0'));
    }
    return time;
}

// ---- .mmc files ----

namespace {
char FileNameChar(uint8_t c)
{
    return c >= 0x20 && c < 0x7F && c != '/' ? static_cast<char>(c) : '_';
}
}  // namespace

std::string MmcFileName(int slot, const uint8_t* entry)
{
    // The cast is needed because FatEntry takes a writable pointer; the view only reads here.
    FatEntry view(const_cast<uint8_t*>(entry));
    std::string name = Format("[%04d] ", slot);
    for (char c : view.RawName())
        name += FileNameChar(static_cast<uint8_t>(c));
    // Trimmed before the suffix is added, because a suffix begins with a space of its own. An
    // empty name of type 1 in slot 3 becomes "[0003] (16K).mmc", and of type 3 just "[0003]".
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name + view.Type().FileSuffix();
}

bool IsMmcFileOf(const std::string& name, int slot)
{
    const std::string prefix = Format("[%04d]", slot);
    const std::string suffix = ".mmc";
    // The length test keeps prefix and suffix from overlapping. The comparison is case-sensitive.
    return name.size() >= prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

namespace {
// "<anything>.part<digits>-<digits>": a save still being written, or one a
// killed process left.
bool IsPartOfASave(const std::string& name)
{
    // The last ".part" counts, since an item's own name may contain the same text earlier on.
    const size_t part = name.rfind(".part");
    if (part == std::string::npos)
        return false;
    size_t at = part + 5;
    const size_t pidStart = at;
    while (at < name.size() && std::isdigit(static_cast<unsigned char>(name[at])))
        ++at;
    if (at == pidStart || at >= name.size() || name[at] != '-')
        return false;
    const size_t countStart = ++at;
    while (at < name.size() && std::isdigit(static_cast<unsigned char>(name[at])))
        ++at;
    // Digits must follow the hyphen and run to the end of the name: ".part12-3" matches,
    // ".part12-" and ".part12-3x" do not.
    return at == name.size() && at > countStart;
}
}  // namespace

bool IsSuffixlessBackupOf(const std::string& name, int slot)
{
    const std::string prefix = Format("[%04d]", slot);
    if (name.compare(0, prefix.size(), prefix) != 0 || IsMmcFileOf(name, slot) || IsPartOfASave(name))
        return false;
    if (name.size() == prefix.size())
        return true;
    // MmcFileName strips trailing spaces, so it never produces "[0003] " or "[0003] Scan "; such
    // names are not taken for backups.
    if (name[prefix.size()] != ' ' || name.size() == prefix.size() + 1 || name.back() == ' ')
        return false;
    for (size_t i = prefix.size(); i < name.size(); ++i)
        if (FileNameChar(static_cast<uint8_t>(name[i])) != name[i])
            return false;
    return true;
}

std::string MmcPattern(int slot)
{
    return Format("[%04d]*.mmc", slot);
}

// ---- compare report ----

namespace {
char Shown(uint8_t c)
{
    return c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : ' ';
}
}  // namespace

std::string CompareLine(int64_t cardAddress, int64_t fileOffset, uint8_t cardByte, uint8_t fileByte)
{
    // Six digits is a minimum width: addresses from $1000000 upwards print longer and are not cut.
    return Format("Card Absolute $%06llX     Offset $%06llX     Card = %02X [%c]     File = %02X [%c]\r\n",
                  static_cast<unsigned long long>(cardAddress), static_cast<unsigned long long>(fileOffset),
                  cardByte, Shown(cardByte), fileByte, Shown(fileByte));
}

std::string CompareTotalLine(int64_t mismatches)
{
    return Format("\r\nTotal Mismatches = %lld\r\n", static_cast<long long>(mismatches));
}

// ---- pictures ----

namespace CardImage {
constexpr int kViewWidth = 320, kViewHeight = 256, kRowBytes = kViewWidth * 3;
constexpr int kNormalLevel = 180, kBrightLevel = 255;

uint8_t PixelNibble(uint8_t red, uint8_t green, uint8_t blue)
{
    return static_cast<uint8_t>((red == kBrightLevel ? 8 : 0) | (green >= kNormalLevel ? 4 : 0) |
                                (red >= kNormalLevel ? 2 : 0) | (blue >= kNormalLevel ? 1 : 0));
}

Card::Sector PackSector(const uint8_t* view, int k)
{
    // Starts zeroed, and the loops fill only the first 480 bytes. The 32 zeros left over are what
    // IsPictureSector looks for.
    Card::Sector sector{};
    for (int l = 0; l < kLinesPerSector; ++l) {
        const int line = k * kLinesPerSector + l;    // from the top
        const uint8_t* row = view + (kViewHeight - 1 - line) * kRowBytes;   // rows are stored bottom-up
        uint8_t* out = sector.data() + l * kLineBytes;
        for (int i = 0; i < kLineBytes; ++i) {
            const uint8_t* a = row + (2 * i) * 3;
            const uint8_t* b = a + 3;
            // The left pixel goes into the high nibble. The view stores blue first, hence the
            // reversed indices.
            out[i] = static_cast<uint8_t>(PixelNibble(a[2], a[1], a[0]) << 4 | PixelNibble(b[2], b[1], b[0]));
        }
    }
    return sector;
}
}  // namespace CardImage
