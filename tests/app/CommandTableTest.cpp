// SPDX-License-Identifier: GPL-3.0-or-later
// The command table that the window's menus and buttons, tarvic-cli and the
// tests share: each id names one command, every menu entry has one, and each
// tarvic-cli name leads to one handler.

#include "app/CommandTable.h"
#include "link/ControlIds.h"
#include "base/HardwareType.h"
#include "support/Bench.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

TEST(CommandTable, EachIdAndEachCliNameLeadsToOneCommand)
{
    std::set<int> ids;
    std::map<std::string, CommandHandler> handlerOf;
    for (const CCommand& command : AllCommands()) {
        SCOPED_TRACE(command.text);
        EXPECT_TRUE(ids.insert(command.id).second) << "id " << command.id << " twice";
        EXPECT_NE(command.handler, nullptr);
        EXPECT_NE(std::string(command.text), "");
        for (const std::string& name : CliNamesOf(command)) {
            // One tarvic-cli name may press several buttons of one kind (update
            // picks the register group), never two different kinds of command.
            const bool added = handlerOf.emplace(name, command.handler).second;
            if (!added) {
                EXPECT_TRUE(name == "update" || name == "hardware") << name << " names two commands";
            }
            EXPECT_NE(FindCliCommand(name), nullptr) << name;
        }
    }
    EXPECT_EQ(FindCliCommand("no-such-command"), nullptr);
}

TEST(CommandTable, EveryMenuEntryIsACommandAndEveryCommandIsReachable)
{
    std::set<int> inMenus;
    for (const CMenuLayout& menu : MenuBar())
        for (const int id : menu.ids) {
            if (id == kSeparator || id == kHardwareMenu)
                continue;
            EXPECT_NE(FindCommand(id), nullptr) << menu.name << " entry " << id;
            EXPECT_TRUE(inMenus.insert(id).second) << "entry " << id << " twice";
        }
    // What is in no menu is a control of the main window (its ids are below
    // the menu commands'), or an Options > Hardware entry.
    std::set<int> hardware;
    for (const CHardwareEntry& entry : kHardwareEntries)
        hardware.insert(entry.commandId);
    for (const CCommand& command : AllCommands()) {
        if (!inMenus.count(command.id)) {
            EXPECT_TRUE(command.id < CommandId::kLoadMemoryBlock || hardware.count(command.id))
                << command.text << " (" << command.id << ") is in no menu";
        }
    }
}

TEST(CommandTable, RunsTheHandlerOfTheIdOnTheSession)
{
    CBench bench;
    bench.Start();
    // The Screen button moves the transfer fields to the screen's place.
    bench.session.Controls().zxAddress = "0";
    EXPECT_EQ(RunCommand(bench.session, MainControlId::kPresetScreen), Outcome::Done);
    EXPECT_EQ(bench.session.Transfer().address, 16384);
    EXPECT_EQ(bench.session.Transfer().length, 6912);
    EXPECT_EQ(RunCommand(bench.session, 12345), Outcome::Refused);
}
