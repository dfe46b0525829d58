// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every dialog of the program: what a front end implements to show them all.
// A front end is a CFrontEnd and a CDialogViews.

#include "app/AppDialogs.h"
#include "card/dialogs/CardDialogs.h"
#include "firmware/dialogs/FirmwareDialogs.h"
#include "link/dialogs/LinkDialogs.h"
#include "snapshot/dialogs/SnapshotDialogs.h"

class CDialogViews : public CAppDialogs,
                     public CLinkDialogs,
                     public CSnapshotDialogs,
                     public CCardDialogs,
                     public CFirmwareDialogs {
};
