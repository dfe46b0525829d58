// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An area of the main window: its controls bound to their members of
// CMainControls as the area makes them, read and written all at once.

#include "link/MainControls.h"
#include "window/Bindings.h"

class CWindowArea {
public:
    void Read(CMainControls& c) const { m_bind.Read(c); }
    void Write(const CMainControls& c) const { m_bind.Write(c); }

protected:
    CBindings<CMainControls> m_bind;
};
