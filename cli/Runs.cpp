// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Runs.h"

#include "app/CommandTable.h"
#include "app/CompanionDlg.h"
#include "snapshot/dialogs/AddrLenDlg.h"

// FILE is read while the arguments are parsed and copied into the returned run, which is called
// later. The run queues the name before RunCommand, so the answer is waiting when the command asks
// for its file.
CommandRun ParseFile(CArgs& args, int command)
{
    const std::string file = args.File("FILE");
    return [file, command](CCompanionDlg& session, CCliFrontEnd& ui) {
        ui.QueueFile(file);
        return RunCommand(session, command);
    };
}

CommandRun ParseNoArguments(CArgs&, int command)
{
    return [command](CCompanionDlg& session, CCliFrontEnd&) { return RunCommand(session, command); };
}

ModalAnswer AnswerAddrLen(const CRange& range, CCliFrontEnd& ui)
{
    // The answer holds its own copy of range but only a reference to ui, so ui must outlive the
    // queued dialog.
    return AnswerDialog<CAddrLenDlg>([range, &ui](CAddrLenDlg& d) {
        d.OnInitDialog();
        if (range.address) {
            d.m_addressText = DecimalText(*range.address);
            d.OnChangeAddress();
        }
        if (range.length)
            d.m_lengthText = DecimalText(*range.length);
        if (d.OnOK(ui))
            return true;
        // Noting the refusal lets RunChain report "refused"; the false alone would look like a
        // Cancel.
        ui.Refuse("the dialog \"" + d.Caption() + "\" refused the range");
        return false;
    });
}

CommandRun RangeThenFile(const std::string& file, const CRange& range, int command)
{
    return [file, range, command](CCompanionDlg& session, CCliFrontEnd& ui) {
        ui.QueueDialog(AnswerAddrLen(range, ui));
        ui.QueueFile(file);
        return RunCommand(session, command);
    };
}
