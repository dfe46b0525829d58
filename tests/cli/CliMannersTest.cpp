// SPDX-License-Identifier: GPL-3.0-or-later
// What a shell user expects of tarvic-cli: --version, --opt=value, --dir,
// a failure line that says why, results on stdout and questions on stderr,
// commands that only look creating nothing, and --json that scripts can read.

#include "CliFixture.h"

#include "base/StartDirectory.h"
#include "cli/Chain.h"
#include "cli/Commands.h"
#include "cli/Json.h"

#include <cstdlib>
#include <optional>

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {
const char* const kMadeByStartUp[] = {"zx-data", "mmc-backup", "ROMS", "Tarvic.cfg"};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines that look like JSON objects, each checked for its shape: braces
// around it, quotes in pairs outside escapes, no raw control byte.
std::vector<std::string> JsonLines(const std::string& text)
{
    std::vector<std::string> objects;
    for (const std::string& line : Lines(text)) {
        if (line.empty() || line.front() != '{')
            continue;
        EXPECT_EQ(line.back(), '}') << line;
        int quotes = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            EXPECT_GE(static_cast<uint8_t>(line[i]), 0x20) << line;
            if (line[i] == '\\')
                ++i;
            else if (line[i] == '"')
                ++quotes;
        }
        EXPECT_EQ(quotes % 2, 0) << line;
        objects.push_back(line);
    }
    return objects;
}
}  // namespace

TEST(CliManners, VersionHelpAndPortsCreateNothing)
{
    const std::vector<std::vector<std::string>> runs = {
        {"--version"}, {"--help"}, {"ports"}, {"ports", "--json"}, {"--verbose", "ports"}, {"ports", "+", "ports"},
    };
    for (const std::vector<std::string>& args : runs) {
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
        CStartDir dir;
        const CProcessResult r = RunCli(dir, args);
        EXPECT_EQ(r.exitCode, 0) << Shown(r);
        for (const char* name : kMadeByStartUp)
            EXPECT_FALSE(fs::exists(dir.File(name))) << name << " was made\n" << Shown(r);
        EXPECT_THAT(r.out, Not(::testing::ContainsRegex("\n  COM[0-9]+ *-> \\(no device\\)")));
    }
    CStartDir dir;
    const CProcessResult version = RunCli(dir, {"--version"});
    EXPECT_THAT(version.out, HasSubstr("tarvic-cli (Tarvic) 5."));
    EXPECT_THAT(version.out, HasSubstr("GPL-3.0-or-later"));
    // --help explains the options before the commands.
    const CProcessResult help = RunCli(dir, {"--help"});
    for (const CGlobalOptionSpec& option : GlobalOptions())
        EXPECT_THAT(help.out, HasSubstr(std::string("  ") + option.name)) << option.name;
    EXPECT_THAT(help.out, HasSubstr("--opt=VALUE"));
}

// Only the numbers that lead somewhere are listed; each device with the
// numbers that reach it.
TEST(CliManners, PortsListsWhereTheNumbersLead)
{
    CStartDir dir;
    CSimBoard board(dir, {"--port", "3"});
    ASSERT_TRUE(board.Ready());
    const CProcessResult r = RunCli(dir, {"ports"});
    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    EXPECT_THAT(r.out, HasSubstr("COM3  -> " + dir.File("COM3") + "\n"));
    EXPECT_THAT(r.out, Not(HasSubstr("COM4 ")));
    EXPECT_THAT(r.out, HasSubstr("  COM3\n"));              // after the device it reaches

    const CProcessResult json = RunCli(dir, {"ports", "--json"});
    ASSERT_EQ(json.exitCode, 0) << Shown(json);
    const std::vector<std::string> objects = JsonLines(json.out);
    ASSERT_EQ(objects.size(), Lines(json.out).size()) << "only JSON on stdout\n" << json.out;
    int reached = 0;
    for (const std::string& object : objects)
        reached += object.find("\"com\": [3]") != std::string::npos;
    EXPECT_EQ(reached, 1) << json.out;
}

TEST(CliManners, OptionsTakeTheirValueAfterAnEqualsSign)
{
    // Global options.
    struct Global {
        std::vector<std::string> words;
        int port;
        int hardware;
        const char* dir;
        const char* error;                   // a usage error, or nullptr
    } globals[] = {
        {{"--port=3", "--hardware=2", "--dir=x", "ports"}, 3, 2, "x", nullptr},
        {{"--port", "3", "--hardware", "2", "--dir", "x", "ports"}, 3, 2, "x", nullptr},
        {{"--port=", "ports"}, 0, 0, "", "is not a number"},
        {{"--yes=1", "ports"}, 0, 0, "", "--yes takes no value"},
        {{"--dir=", "ports"}, 0, 0, "", "--dir needs a folder"},
    };
    for (const Global& g : globals) {
        SCOPED_TRACE(g.words.front());
        CGlobalOptions options;
        if (g.error) {
            try {
                ParseGlobalOptions(g.words, options);
                ADD_FAILURE() << "accepted";
            } catch (const CUsageError& e) {
                EXPECT_THAT(e.what(), HasSubstr(g.error));
            }
            continue;
        }
        EXPECT_EQ(ParseGlobalOptions(g.words, options), g.words.size() - 1);
        EXPECT_EQ(options.port.value_or(0), g.port);
        EXPECT_EQ(options.hardware.value_or(0), g.hardware);
        EXPECT_EQ(options.startDir, g.dir);
    }

    // A command's options, wherever they stand.
    struct Case {
        std::vector<std::string> words;
        int64_t value;                       // of --7ffd; -1 for none
        bool verify;
        const char* error;
    } cases[] = {
        {{"--7ffd=5", "a"}, 5, false, nullptr},
        {{"a", "--7ffd", "5", "--verify"}, 5, true, nullptr},
        {{"a", "--7ffd=$1F"}, 31, false, nullptr},
        {{"a"}, -1, false, nullptr},
        {{"a", "--7ffd="}, -1, false, "is not a number"},
        {{"a", "--7ffd=1", "--7ffd", "2"}, -1, false, "--7ffd is given twice"},
        {{"a", "--verify=yes"}, -1, false, "--verify takes no value"},
        {{"a", "--7ffdx=1"}, -1, false, "unknown option --7ffdx=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.back());
        CArgs args(c.words);
        try {
            const std::optional<int64_t> value = args.Option("--7ffd", 0, 63);
            const bool verify = args.Flag("--verify");
            EXPECT_EQ(args.Word("FILE"), "a");
            args.End();
            EXPECT_EQ(c.error, nullptr) << "accepted";
            EXPECT_EQ(value.value_or(-1), c.value);
            EXPECT_EQ(verify, c.verify);
        } catch (const CUsageError& e) {
            ASSERT_NE(c.error, nullptr) << e.what();
            EXPECT_THAT(e.what(), HasSubstr(c.error));
        }
    }

    // End to end: the forms give the same run.
    CStartDir dir;
    CSimBoard board(dir);
    ASSERT_TRUE(board.Ready());
    const CProcessResult r = RunCli(dir, {"--port=1", "--trace=t.txt", "update", "7FFD", "$10", "+", "registers"});
    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    EXPECT_THAT(r.out, HasSubstr("$7FFD = $10\n"));
    EXPECT_TRUE(fs::exists(dir.File("t.txt")));
}

// The last line on stderr says which command ended how, and why, in the
// command's own words; questions go to stderr, never among the results.
TEST(CliManners, TheFailureLineNamesTheCause)
{
    struct Case {
        const char* situation;
        std::vector<std::string> simArgs;
        std::vector<std::string> args;
        const char* lastLine;                // begins the last line on stderr
    } cases[] = {
        {"a block failing its sum every try",
         {"--fault", "bad-sum:1", "--fault", "bad-sum:2", "--fault", "bad-sum:3"},
         {"rx", "16384", "6912", "+", "registers"},
         "tarvic-cli: rx: failed: CheckSum Error.; 1 later command(s) not run"},
        {"No to a question", {"--hardware", "1"}, {"--hardware", "1", "rtc-set"},
         "tarvic-cli: rtc-set: cancelled: answered No (stdin is not a terminal; --yes answers Yes)"},
        {"a file that is not there", {}, {"upload-snap", "missing.snap"},
         "tarvic-cli: upload-snap: refused: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        CStartDir dir;
        CSimBoard board(dir, c.simArgs);
        ASSERT_TRUE(board.Ready());
        const CProcessResult r = RunCli(dir, c.args);
        EXPECT_EQ(r.exitCode, 1) << Shown(r);
        const std::vector<std::string> err = Lines(r.err);
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(err.back().rfind(c.lastLine, 0), 0u) << Shown(r);
        EXPECT_THAT(r.out, Not(HasSubstr("[y/N]")));
    }

    // A card run that found a difference: its summary and its log.
    CStartDir dir;
    CSimBoard board(dir, {"--format-card", "0"});
    ASSERT_TRUE(board.Ready());
    ASSERT_EQ(RunCli(dir, {"fat-set", "3", "--name", "Jet", "--type", "2", "+", "backup", "3", "3"}).exitCode, 0);
    WriteBytes(dir.File("one.bin"), Bytes(512, 0x77));
    const CProcessResult r = RunCli(dir, {"raw-write", "one.bin", "896K", "1K", "+", "verify", "3", "3"});
    EXPECT_EQ(r.exitCode, 1) << Shown(r);
    EXPECT_EQ(Lines(r.err).back(), "tarvic-cli: verify: failed: 0 Items OK, 0 Bad FAT, 1 Bad Data. (see " +
                                       dir.File("mmc-backup/MMCVerify-log.txt") + ")")
        << Shown(r);
}

// Commands that fail without a warning to say why: the compare tells what it
// found, the picture why it was not loaded; a restore whose line hung up
// says itself which sector it was and why, and the line keeps its words.
TEST(CliManners, TheFailureLineNamesWhatNoWarningSays)
{
    CStartDir dir;
    ASSERT_TRUE(MakeCardImage(dir, "card.img"));
    {
        CSimBoard board(dir, {"--card", dir.File("card.img")});
        ASSERT_TRUE(board.Ready());
        const CProcessResult r = RunCli(dir, {"fat-set", "3", "--name", "Jet", "--type", "2", "+", "backup", "3", "3"});
        ASSERT_EQ(r.exitCode, 0) << Shown(r);
    }
    WriteBytes(dir.File("short.bin"), Bytes(1000, 0));   // as the card there: only the missing bytes differ
    WriteBytes(dir.File("bad.bmp"), B("not a picture"));
    struct Case {
        const char* situation;
        std::vector<std::string> simArgs;    // none: no board
        std::vector<std::string> args;
        std::string lastLine;                // begins the last line on stderr
    } cases[] = {
        {"a compare that found differences", {},
         {"--card-image", "card.img", "raw-compare", "short.bin", "1M", "2K"},
         "tarvic-cli: raw-compare: failed: 1048 mismatches \u2013 report: " + dir.File("CardCompare.txt")},
        {"a picture that cannot be read", {}, {"--card-image", "card.img", "load-image", "bad.bmp"},
         "tarvic-cli: load-image: failed: bad.bmp was not loaded: it cannot be read as a BMP picture"},
        // Block 10 is one of the slot's data sectors the restore sends: 1796.
        {"a restore whose line hung up", {"--card", dir.File("card.img"), "--fault", "hangup:10"},
         {"restore", "3", "3"},
         "tarvic-cli: restore: failed: Card sector 1796 (slot 3) could not be written. The line on COM1 hung up: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        std::optional<CSimBoard> board;
        if (!c.simArgs.empty()) {
            board.emplace(dir, c.simArgs);
            ASSERT_TRUE(board->Ready());
        }
        const CProcessResult r = RunCli(dir, c.args);
        EXPECT_EQ(r.exitCode, 1) << Shown(r);
        const std::vector<std::string> err = Lines(r.err);
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(err.back().rfind(c.lastLine, 0), 0u) << Shown(r);
    }
}

TEST(CliManners, JsonForScripts)
{
    struct Row {
        std::string text;
        std::string json;
    } rows[] = {
        {"Manic", "\"Manic\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {std::string("\x01\n\x7F", 3), "\"\\u0001\\n\\u007F\""},
        {"\xC3\xA9t\xC3\xA9", "\"\xC3\xA9t\xC3\xA9\""},        // valid UTF-8 stays
        {"\xFF\xC3", "\"\\u00FF\\u00C3\""},                    // stray bytes as Latin-1
        {"\xC2\x9B" "31m", "\"\\u009B31m\""},                  // C1 control escaped
        {"\xED\xA0\x80", "\"\\u00ED\\u00A0\\u0080\""},          // a surrogate is no UTF-8
    };
    for (const Row& row : rows)
        EXPECT_EQ(JsonString(row.text), row.json);

    CStartDir dir;
    CSimBoard board(dir, {"--format-card", "0", "--hardware", "1", "--rtc", "5:4:3:7:25:12:11"});
    ASSERT_TRUE(board.Ready());
    const CProcessResult r =
        RunCli(dir, {"--hardware", "1", "fat-set", "2", "--name", "Say \"hi\"\\", "--type", "1", "+", "fat", "--json",
                     "0", "+", "rtc-get", "--json"});
    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    const std::vector<std::string> objects = JsonLines(r.out);
    ASSERT_EQ(objects.size(), 9u) << r.out;        // eight slots, then the clock
    for (int slot = 0; slot < 8; ++slot)
        EXPECT_EQ(objects[slot].rfind("{\"slot\": " + std::to_string(slot) + ", \"fat_sector\": 0, ", 0), 0u)
            << objects[slot];
    EXPECT_THAT(objects[2], HasSubstr("\"type\": 1, \"type_text\": \"16K Snapshot\", \"name\": \"Say \\\"hi\\\"\\\\\""));
    // Beside the name, the 32 bytes of its field as they are on the card: the
    // NUL that ends the name and the padding after it included.
    std::string nameBytes = "53617920226869225c" "00";   // the nine bytes typed, then the NUL
    while (nameBytes.size() < 2 * 32)
        nameBytes += "20";
    EXPECT_THAT(objects[2], HasSubstr("\"name_bytes\": \"" + nameBytes + "\", \"time\": "));
    // The board's clock runs from the time it was set: a slow run reads it a
    // second or more later.
    EXPECT_THAT(objects[8], ContainsRegex("^\\{\"board\": \"2011-12-25 03:04:[0-9]{2}\", \"board_valid\": true, "
                                          "\"record\": \\[[0-9]+, 4, 3, 7, 25, 12, 11\\], \"pc\": \""));
}

// --dir: the start directory is DIR, made when missing; file arguments stay
// relative to where the shell is.
TEST(CliManners, DirIsTheStartDirectory)
{
    CStartDir dir;
    WriteBytes(dir.File("in.bin"), Pattern(16));
    const CProcessResult r =
        RunCli(dir, {"--dir", "work/deeper", "load-block", "in.bin", "0", "16", "+", "save-block", "out.bin", "0", "16"});
    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    for (const char* name : kMadeByStartUp) {
        EXPECT_TRUE(fs::exists(dir.File("work/deeper/" + std::string(name)))) << name;
        EXPECT_FALSE(fs::exists(dir.File(name))) << name;
    }
    EXPECT_EQ(ReadBytes(dir.File("out.bin")), Pattern(16));

    WriteBytes(dir.File("plain"), Pattern(1));
    const CProcessResult notAFolder = RunCli(dir, {"--dir=plain", "thresholds", "1", "2"});
    EXPECT_EQ(notAFolder.exitCode, 1) << Shown(notAFolder);
    EXPECT_THAT(notAFolder.err, HasSubstr("tarvic-cli: --dir: "));

    // The desktop entry's "~/Tarvic": no shell expands it there.
    const char* home = std::getenv("HOME");
    const std::string saved = home ? home : "";
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(ExpandHome("~/Tarvic"), "/home/someone/Tarvic");
    EXPECT_EQ(ExpandHome("~"), "/home/someone");
    EXPECT_EQ(ExpandHome("~other/Tarvic"), "~other/Tarvic");
    EXPECT_EQ(ExpandHome("a/~/b"), "a/~/b");
    if (home)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
}

// With --json, stdout holds the JSON lines and nothing else: message boxes,
// views, log paths and warnings of the whole run go to stderr.
TEST(CliManners, JsonRunsKeepStdoutForTheirLines)
{
    CStartDir dir;
    ASSERT_TRUE(MakeCardImage(dir, "card.img"));
    WriteBytes(dir.File("blank.img"), Bytes(1 << 20, 0));
    fs::create_directories(dir.File("MMCSector.bin"));   // the fat view's copy cannot be written: a warning
    struct Case {
        const char* situation;
        std::vector<std::string> args;
        int exitCode;
        size_t objects;
        const char* onStderr;
    } cases[] = {
        {"messages of earlier commands",
         {"--card-image", "card.img", "fat-set", "2", "--name", "Jet", "--type", "1", "+", "backup", "2", "2", "+",
          "fat", "0", "--json"},
         0, 8, "1 Items saved."},
        {"a log's path", {"--card-image", "card.img", "verify", "2", "2", "+", "fat", "0", "--json"}, 0, 8,
         "Log: "},
        {"a warning of the view itself", {"--card-image", "card.img", "fat", "0", "--json"}, 0, 8,
         "Unable to write "},
        {"the box of a failed view", {"--card-image", "blank.img", "fat", "0", "--json"}, 1, 0,
         "$AA55 marker was not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        const CProcessResult r = RunCli(dir, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << Shown(r);
        EXPECT_EQ(JsonLines(r.out).size(), c.objects) << Shown(r);
        EXPECT_EQ(Lines(r.out).size(), c.objects) << "only JSON on stdout\n" << Shown(r);
        EXPECT_THAT(r.err, HasSubstr(c.onStderr)) << Shown(r);
    }
}

// A device's path comes from the file system: whatever its bytes, each stays
// on its own line of the ports view.
TEST(CliManners, PortNamesCannotForgeLines)
{
    CStartDir dir;
    const std::string evil = dir.File("evil\n  COM9 -> forged\t\"q\"");
    WriteBytes(evil, B("x"));
    fs::create_symlink(evil, dir.File("COM7"));
    const CProcessResult r = RunCli(dir, {"ports"});
    ASSERT_EQ(r.exitCode, 0) << Shown(r);
    EXPECT_THAT(r.out, HasSubstr("evil\\n  COM9 -> forged\\t\\\"q\\\"  COM7\n"));
    for (const std::string& line : Lines(r.out))
        EXPECT_NE(line.rfind("  COM9", 0), 0u) << Shown(r);
    EXPECT_THAT(r.out, Not(HasSubstr("\t")));

    const CProcessResult json = RunCli(dir, {"ports", "--json"});
    ASSERT_EQ(json.exitCode, 0) << Shown(json);
    EXPECT_EQ(JsonLines(json.out).size(), Lines(json.out).size()) << Shown(json);
    EXPECT_THAT(json.out, HasSubstr("evil\\n  COM9 -> forged\\t\\\"q\\\"\", "));
}
