// SPDX-License-Identifier: GPL-3.0-or-later
// tarvic-cli and the program's command table agree: a name the table gives
// is a command of the tool, a command of the tool that runs a command of the
// table is one of that command's names, and the help shows the table's text.

#include "app/CommandTable.h"
#include "cli/CommandList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

using ::testing::Contains;

TEST(CliTable, EveryNameOfTheTableIsACommandAndEveryClaimIsNamed)
{
    for (const CCommand& command : AllCommands())
        for (const std::string& name : CliNamesOf(command)) {
            SCOPED_TRACE(command.text);
            const CCommandEntry* entry = CliCommands().Find(name);
            ASSERT_NE(entry, nullptr) << name << " is named in the table but is no tarvic-cli command";
            // update and hardware claim the first of their family; the rest name them too.
            const CCommand* claimed = FindCommand(entry->command);
            ASSERT_NE(claimed, nullptr) << name;
            EXPECT_TRUE(claimed->id == command.id || name == "update" || name == "hardware")
                << name << " claims " << claimed->text;
        }

    std::set<std::string> names;
    for (const CCommandEntry& entry : CliCommands().All()) {
        SCOPED_TRACE(entry.name);
        EXPECT_TRUE(names.insert(entry.name).second) << "two commands named " << entry.name;
        if (entry.command == kOwnCommand) {
            EXPECT_EQ(FindCliCommand(entry.name), nullptr) << "the table names a command the tool calls its own";
            continue;
        }
        const CCommand* command = FindCommand(entry.command);
        ASSERT_NE(command, nullptr) << "claims id " << entry.command << ", which no table has";
        EXPECT_THAT(CliNamesOf(*command), Contains(entry.name));
    }
}

TEST(CliTable, HelpShowsTheMenuTextWithoutMnemonics)
{
    struct Row {
        const char* text;
        const char* plain;
    };
    const Row plain[] = {
        {"&Load Memory Block", "Load Memory Block"},
        {"Get FASTPAGE dump of entire R&AM Chip", "Get FASTPAGE dump of entire RAM Chip"},
        {"&Reload && JP (firmware debug)", "Reload & JP (firmware debug)"},
        {"30.000", "30.000"},
        {"Trailing &", "Trailing "},
    };
    for (const Row& row : plain)
        EXPECT_EQ(PlainText(row.text), row.plain);

    // "{}" in a command's help stands for its text in quotes, wherever it stands.
    const Row runs[] = {
        {"upload-rom32", "\"Upload 32K ROM\" (FILE2 answers the second file dialog)"},
        {"rx", "transfer fields, then \"RX block\""},
        {"dump-rom-chip", "\"Get FASTPAGE dump of entire ROM chip\""},
        {"restore", "\"SnapShot Backup / Restore / Verify\", Restore (--verify: each written sector read back "
                    "and compared)"},
    };
    for (const Row& row : runs) {
        const CCommandEntry* entry = CliCommands().Find(row.text);
        ASSERT_NE(entry, nullptr) << row.text;
        EXPECT_EQ(entry->runs, row.plain);
    }
}

// The commands a run on a card image may hold are those of the card's table:
// exactly the ones the refusal of any other names.
TEST(CliTable, TheCardCommandsAreTheCardTablesOnes)
{
    std::set<std::string> card;
    for (const CCommandEntry& entry : CliCommands().All())
        if (IsCardCommand(entry.name))
            card.insert(entry.name);
    const std::set<std::string> named = {"fat",      "fat-set",   "backup",      "restore",   "verify", "raw-read",
                                         "raw-write", "raw-compare", "image-seq", "screens", "screen"};
    EXPECT_EQ(card, named);
    EXPECT_FALSE(IsCardCommand("no-such-command"));
}
