// SPDX-License-Identifier: GPL-3.0-or-later
#include "snapshot/commands/SnapFileChoice.h"

#include "link/Session.h"
#include "base/Outcome.h"

// The commands copy a file's data into the transfer buffer whole.
static_assert(kSnapMaxDataBytes <= kTransferBufferSize, "a .snap file must fit the transfer buffer");

CFileQuery SnapOpenQuery()
{
    CFileQuery query{"Open Snap File", {{"SNAP *.snap", "*.snap"}}, "zx-data", "snap"};
    // Only the open query asks for an existing file; SnapSaveQuery leaves the flag at its default,
    // since a save may name a new one.
    query.mustExist = true;
    return query;
}

CFileQuery SnapSaveQuery()
{
    return CFileQuery{"Save Snap File", {{"SNAP *.snap", "*.snap"}}, "zx-data", "snap"};
}

Outcome OpenSnapFile(CSession& session, CSnapFile& snap, const char* refusedTail)
{
    const std::optional<std::string> path = session.ChooseOpenFile(SnapOpenQuery());
    // A dismissed dialog ends here without a message and with snap untouched.
    if (!path)
        return Outcome::Cancelled;
    return ReadChosenSnapFile(session, *path, snap, refusedTail);
}

Outcome ReadChosenSnapFile(CSession& session, const std::string& path, CSnapFile& snap, const char* refusedTail)
{
    // Set before the read, so the path is there whatever the outcome; EditSnapshot later writes
    // the registers back to it.
    snap.path = path;
    std::string why;
    switch (ReadSnapFile(path, snap, why)) {
    case SnapReadResult::CannotOpen:
        session.Message(kUnableToOpen);
        return Outcome::Failed;
    case SnapReadResult::Unusable:
        // Only this case shows the reader's reason and refusedTail, for example "Nothing was
        // sent." on a line of its own.
        session.Message(why + "\r\n" + refusedTail);
        return Outcome::Refused;
    case SnapReadResult::Ok:
        break;
    }
    return Outcome::Done;
}
