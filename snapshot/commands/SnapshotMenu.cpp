// SPDX-License-Identifier: GPL-3.0-or-later
// The snapshot and memory-file commands, by the menu entries that run them.

#include "snapshot/commands/SnapshotMenu.h"

#include "snapshot/commands/SnapshotHandlers.h"

// Ties each snapshot and memory-file command id to its menu label, a short text name and the
// handler that runs on the session, in one table handed out by reference.
const CCommandList& SnapshotMenu()
{
    using namespace CommandId;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls share the same list.
    static const CCommandList commands = {
        {kLoadMemoryBlock, "&Load Memory Block", "load-block", LoadMemoryFile},
        {kSaveMemoryBlock, "&Save Memory Block", "save-block", SaveMemoryBlock},
        {kUploadSnapshot, "&UpLoad SnapShot", "upload-snap", UploadSnapshot},
        {kDummyReceive, "&Dummy Receive", "dummy-receive", DummyReceive},
        {kReloadAndJump, "&Reload && JP (firmware debug)", "reload-jp", ReloadAndJump},
        {kSnapshot16K, "&16K SnapShot", "snap16", OnSnapshot16K},
        {kSnapshot48K, "&48K SnapShot", "snap48", OnSnapshot48K},
        {kSnapshot128K, "1&28K SnapShot", "snap128", OnSnapshot128K},
        {kEditSnapshot, "&Edit SnapShot", "edit-snap", EditSnapshot},
    };
    return commands;
}
