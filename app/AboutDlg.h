// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "base/ModalDlg.h"
#include <string>

// "About Tarvic": the icon, the version and OK.
class CAboutDlg : public CModalDlg {
public:
    int ResourceId() const override { return 100; }
    std::string Caption() const override { return "About Tarvic"; }
    static constexpr const char* kVersionText = "Tarvic Version 5.4";
};
