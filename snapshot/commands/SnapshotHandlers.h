// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands of snapshots and memory files.

#include "base/Outcome.h"
#include "snapshot/exchanges/Z80Registers.h"

#include <string>

class CSession;

// 'Q' with its status line; a read that failed has been told. The block, when
// read, is the checked copy in the result.
CZ80ReadResult GetZ80Registers(CSession& session, std::string& statusText);
// The message box's text for a read that failed ("No reply.", "CheckSum Error.", ...).
const char* Z80ReadProblemText(const CZ80ReadResult& result);
Outcome CaptureSnapshot(CSession& session);
Outcome OnSnapshot16K(CSession& session);
Outcome OnSnapshot48K(CSession& session);
Outcome OnSnapshot128K(CSession& session);
Outcome UploadSnapshot(CSession& session);
// The same for a file chosen elsewhere, without the file dialog.
Outcome UploadSnapshotFile(CSession& session, const std::string& path);
Outcome EditSnapshot(CSession& session);
Outcome SaveMemoryBlock(CSession& session);
Outcome LoadMemoryFile(CSession& session);
Outcome DummyReceive(CSession& session);
Outcome ReloadAndJump(CSession& session);
