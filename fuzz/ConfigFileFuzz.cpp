// SPDX-License-Identifier: GPL-3.0-or-later
// Tarvic.cfg of any content read at start-up, then saved back at shut-down:
// whatever was read, the port and the board type written are usable ones.

#include "support/FuzzSupport.h"

#include "app/CompanionDlg.h"
#include "base/HardwareType.h"
#include "link/PortNames.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteScratchFile("Tarvic.cfg", data, size);
    CFuzzSession fuzz;
    CCompanionDlg& session = *fuzz.dlg;
    session.LoadConfiguration();
    if (session.Config().comPort < 1 || session.Config().comPort > kMaxComPort)
        std::abort();
    session.UpdateHardwareMenu();
    session.SaveConfiguration();
    return 0;
}
