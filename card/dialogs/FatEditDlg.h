#pragma once
#include "app/ModalDlg.h"

#include <string>

class CFatEditDlg : public CDialog<CFatEditDlg> {
public:
    int ResourceId() const override { return 0; }
    std::string Caption() const override { return ""; }
};
