// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the snapshot and memory-file commands keep between uses.

#include "link/Session.h"
#include "snapshot/dialogs/AddrLenDlg.h"
#include "snapshot/dialogs/SnapRegsDlg.h"

#include <string>

struct CSnapshotState {
    CAddrLenDlg addrLenDlg;
    CSnapRegsDlg snapRegsDlg;
};

// What the snapshot commands keep, in the session.
inline CSnapshotState& SnapshotState(CSession& session)
{
    return session.State<CSnapshotState>();
}
