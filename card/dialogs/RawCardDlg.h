#pragma once
#include "app/ModalDlg.h"

#include <string>

class CRawCardDlg : public CDialog<CRawCardDlg> {
public:
    int ResourceId() const override { return 0; }
    std::string Caption() const override { return ""; }
};
