#pragma once
#include "app/ModalDlg.h"

#include <string>

class CBackupDlg : public CDialog<CBackupDlg> {
public:
    int ResourceId() const override { return 0; }
    std::string Caption() const override { return ""; }
};
