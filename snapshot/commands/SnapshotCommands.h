// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands of snapshots and memory files.

#include "app/Outcome.h"
#include "snapshot/exchanges/Z80Registers.h"

#include <string>

class CSession;

// 'Q' with its status line; a read that failed has been told. The block, when
// read, is the checked copy in the result.
CZ80Registers GetZ80Registers(CSession& dlg, std::string& statusText);
Outcome CaptureSnapshot(CSession& dlg);
Outcome OnSnapshot16K(CSession& dlg);
Outcome OnSnapshot48K(CSession& dlg);
Outcome OnSnapshot128K(CSession& dlg);
Outcome UploadSnapshot(CSession& dlg);
// The same for a file chosen elsewhere, without the file dialog.
Outcome UploadSnapshotFile(CSession& dlg, const std::string& path);
Outcome EditSnapshot(CSession& dlg);
Outcome SaveMemoryBlock(CSession& dlg);
Outcome LoadMemoryFile(CSession& dlg);
Outcome DummyReceive(CSession& dlg);
Outcome ReloadAndJump(CSession& dlg);
