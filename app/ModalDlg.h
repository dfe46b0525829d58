#pragma once
// Base of the small dialogs. Each dialog is a plain object with value members
// and the rules of its controls; the front end only shows it and feeds events.

#include <string>

class CModalDlg {
public:
    virtual ~CModalDlg() = default;
    virtual int ResourceId() const = 0;
    virtual std::string Caption() const = 0;
};
