#pragma once
#include "app/ModalDlg.h"

#include <string>

class CImageSeqDlg : public CDialog<CImageSeqDlg> {
public:
    int ResourceId() const override { return 0; }
    std::string Caption() const override { return ""; }
};
