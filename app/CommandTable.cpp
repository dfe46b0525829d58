// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandTable.h"

#include "app/CompanionDlg.h"
#include "base/HardwareType.h"
#include "card/commands/CardMenu.h"
#include "firmware/commands/FirmwareMenu.h"
#include "link/commands/LinkMenu.h"
#include "screen/commands/ScreenMenu.h"
#include "snapshot/commands/SnapshotMenu.h"

#include <algorithm>
#include <sstream>

namespace {

// The main object's own commands run on the main object; every session the
// program makes is one.
CCompanionDlg& Main(CSession& session)
{
    // The cast is to a reference, so a session of another class throws std::bad_cast instead of
    // yielding a null pointer.
    return dynamic_cast<CCompanionDlg&>(session);
}

// A table handler receives only the session, so the type is fixed at compile time:
// SelectHardwareType<2> calls SelectHardware(2).
template <uint8_t Type>
Outcome SelectHardwareType(CSession& session)
{
    return Main(session).SelectHardware(Type);
}

const CCommandList& MainMenu()
{
    using namespace CommandId;
    // The four hardware rows share one command-line name, so a lookup by "hardware" stops at the
    // first of them, kHardwareEntries[0]. A row with an empty name can be found by id only.
    static const CCommandList commands = {
        {kSerialPort, "&Serial Port", "serial-port", [](CSession& s) { return Main(s).OnSerialPort(); }},
        {kReconnect, "&Reconnect", "", [](CSession& s) { return Main(s).OnReconnect(); }},
        {kHardwareEntries[0].commandId, kHardwareEntries[0].menuText, "hardware", SelectHardwareType<0>},
        {kHardwareEntries[1].commandId, kHardwareEntries[1].menuText, "hardware", SelectHardwareType<1>},
        {kHardwareEntries[2].commandId, kHardwareEntries[2].menuText, "hardware", SelectHardwareType<2>},
        {kHardwareEntries[3].commandId, kHardwareEntries[3].menuText, "hardware", SelectHardwareType<3>},
        {kAbout, "&About Tarvic...", "", [](CSession& s) { return Main(s).OnAbout(); }},
        {kExit, "E&xit Program", "", [](CSession& s) { return Main(s).OnExit(); }},
    };
    // The hardware rows above are written out for indexes 0 to 3; a changed count stops the build
    // until they are brought into line.
    static_assert(kHardwareTypeCount == 4, "one Options > Hardware entry a type");
    return commands;
}

CCommandList JoinTables()
{
    CCommandList all;
    // The order matters when an id or name occurs twice: both lookups take the first match, so an
    // earlier list wins.
    for (const CCommandList* list : {&LinkMenu(), &ScreenMenu(), &SnapshotMenu(), &CardMenu(),
                                     &FirmwareMenu(), &MainMenu()})
        all.insert(all.end(), list->begin(), list->end());
    return all;
}

}  // namespace

std::vector<std::string> CliNamesOf(const CCommand& command)
{
    // Extraction splits at white space, so "a b" gives two names and an empty text gives an empty
    // list.
    std::istringstream in(command.cliNames);
    std::vector<std::string> names;
    for (std::string name; in >> name;)
        names.push_back(name);
    return names;
}

std::string PlainText(const char* text)
{
    std::string plain;
    for (const char* c = text; *c; ++c) {
        // A mark is skipped and the character after it is kept: "E&xit Program" becomes "Exit
        // Program", and "&&" leaves one "&". A lone "&" at the end has already moved c onto the
        // terminator, so the loop must stop before its own ++c steps past it.
        if (*c == '&' && *++c == '\0')
            break;
        plain += *c;
    }
    return plain;
}

const CCommandList& AllCommands()
{
    // Joined once, at the first call, and constant afterwards, so the pointers the Find functions
    // return into it stay valid.
    static const CCommandList all = JoinTables();
    return all;
}

const CCommand* FindCommand(int id)
{
    for (const CCommand& command : AllCommands())
        if (command.id == id)
            return &command;
    return nullptr;
}

const CCommand* FindCliCommand(const std::string& cliName)
{
    // The name must equal a whole word of the command's names, case included.
    for (const CCommand& command : AllCommands())
        if (const std::vector<std::string> names = CliNamesOf(command);
            std::find(names.begin(), names.end(), cliName) != names.end())
            return &command;
    return nullptr;
}

Outcome RunCommand(CSession& session, int id)
{
    const CCommand* command = FindCommand(id);
    return command ? command->handler(session) : Outcome::Refused;
}

const std::vector<CMenuLayout>& MenuBar()
{
    using namespace CommandId;
    // Only ids stand here; texts and handlers stay in the command table. The hardware commands
    // appear through kHardwareMenu alone.
    static const std::vector<CMenuLayout> menus = {
        {"&File", "File",
         {kLoadMemoryBlock, kSaveMemoryBlock, kSeparator, kUploadSnapshot, kSeparator, kUploadRom16K, kUploadRom32K,
          kUploadRom64K, kSeparator, kLoadImage, kSaveBitmap, kExit}},
        {"&Options", "Options", {kHardwareMenu, kSeparator, kSerialPort, kReconnect}},
        {"&Tools", "Tools",
         {kDummyReceive, kReloadAndJump, kSeparator, kSetRtc, kGetRtc, kSeparator, kDumpRamChip, kDumpRomChip}},
        {"S&nap", "Snap", {kSnapshot16K, kSnapshot48K, kSnapshot128K, kSeparator, kEditSnapshot}},
        {"Fl&ash", "Flash", {kFlashRom, kSeparator, kFlashBootrom, kSeparator, kGetRomBank}},
        {"SD/&MMC", "SD/MMC",
         {kEditFat, kSeparator, kBackupRestoreVerify, kSendImageSequence, kSeparator, kReadRawCard, kWriteRawCard,
          kCompareRawCard, kSeparator, kUseCardReader, kBrowseSnapshots}},
        {"F&pga", "Fpga",
         {kSerialBootLoad, kReloadAndBoot, kSeparator, kBitFileProgram, kBitFileCompare, kSeparator,
          kSpiBootromProgram}},
        {"&Help", "Help", {kAbout}},
    };
    return menus;
}
