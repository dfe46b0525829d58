// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file dialogs of the snapshot commands and the messages that go with
// them: a .snap file is asked for in "zx-data" and read, or the user is told
// why it cannot be used.

#include "base/CommonTexts.h"
#include "snapshot/formats/SnapFile.h"

constexpr const char* kSnapVersionWarning =
    "Warning, this SnapShot was taken with a different SW version.";

// Asks for a .snap file to open and reads it: Done when `snap` holds a usable
// file. Otherwise the command stops with the outcome returned: Cancelled when
// no file was chosen, Failed when it could not be opened, Refused when its
// contents cannot be used; the user has been told why, followed by
// `refusedTail` (what did not happen).
class CSession;
enum class Outcome;
Outcome OpenSnapFile(CSession& session, CSnapFile& snap, const char* refusedTail);
// The same for a file chosen elsewhere (a tile of "Browse Snapshots").
Outcome ReadChosenSnapFile(CSession& session, const std::string& path, CSnapFile& snap, const char* refusedTail);

// The open and save dialogs of the snapshot commands: "zx-data", *.snap.
struct CFileQuery;
CFileQuery SnapOpenQuery();
CFileQuery SnapSaveQuery();

