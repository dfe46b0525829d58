// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything a command may ask of, or tell, the person in front of the program.
// The window answers with message boxes and dialogs, tarvic-cli from its
// arguments, the tests from a script. No handler names a widget. Every call
// comes from the thread the command runs on; the window runs its commands on
// a thread of their own and hands each call over to the thread it draws with.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/ModalDlg.h"
#include "base/Outcome.h"

struct CMainControls;

enum class MsgIcon { Information, Warning, Error };

// Where a long command stands, over the whole command: the part it is on
// ("bank 3 of 8", "slot 12 of 40", "piece 4 of 9") and the bytes moved so far
// of all it will move, with an estimate of the time left.
struct CProgress {
    std::string part;                        // "bank 3 of 8"; empty for a single transfer
    long done = 0;                           // bytes (or sectors) so far, whole command
    long total = 0;                          // of this many; 0 when unknown
    double secondsLeft = -1;                 // estimate; negative when unknown
};

struct CFileFilter {
    std::string description;                 // "SNAP *.snap"
    std::string patterns;                    // "*.snap", several separated by ';'
};

// One open or save dialog: title, filters, start directory, default extension.
struct CFileQuery {
    std::string title;
    std::vector<CFileFilter> filters;
    std::string initialDir;                  // relative to the current directory
    std::string defaultExt;                  // without the dot
    bool mustExist = false;                  // open dialogs accept only existing files
};

// Asking: what a command needs from the person before it goes on (a box to
// acknowledge, Yes/No, a file, a small dialog), and the window's controls as
// values.
class CAsking {
public:
    virtual ~CAsking() = default;

    // A modal box with an OK button; caption "Tarvic" unless a command names another.
    virtual void ShowMessage(const std::string& text, const std::string& caption = "Tarvic",
                             MsgIcon icon = MsgIcon::Warning) = 0;
    // A system-modal Yes/No question before an irreversible step.
    virtual bool AskYesNo(const std::string& question, const std::string& caption = "Tarvic") = 0;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> AskOpenFile(const CFileQuery& query) = 0;
    virtual std::optional<std::string> AskSaveFile(const CFileQuery& query) = 0;
    // Runs one of the small dialogs; true when it ended with OK. The dialog's
    // value members are filled by the caller before and read by it after.
    // The window shows it through its view of the dialog's class
    // (app/DialogList.h); tarvic-cli and the tests answer it from their
    // arguments or script.
    virtual bool RunModal(CModalDlg& dlg) = 0;

    // "Read every control into its member": the window copies its widgets
    // into `controls`; front ends without widgets keep `controls` as the truth.
    virtual void ReadControls(CMainControls& controls) { (void)controls; }
    // "Write every member into its control".
    virtual void WriteControls(const CMainControls& controls) { (void)controls; }
};

// Progress: a command under way, and the user's wish to stop it.
class CProgressShown {
public:
    virtual ~CProgressShown() = default;

    // Progress of a long transfer on the line (bytes so far of total).
    virtual void ShowProgress(long done, long total) { (void)done; (void)total; }

    // ---- Long commands ----
    // A command that runs longer than a moment (several blocks, banks, slots,
    // sectors or pieces) calls these; see link/LongCommand.h for the helper
    // that does it for a command in a few lines.
    //
    // Begins a long command: the window disables its commands, shows progress
    // and a Cancel button; tarvic-cli arms its Ctrl-C.
    virtual void BeginLongCommand(const std::string& title) { (void)title; }
    // Where the command stands now.
    virtual void ShowLongProgress(const CProgress& progress) { (void)progress; }
    // True once the user asked to stop (Cancel, Escape, Ctrl-C). A command asks
    // only at a safe point: between blocks, banks, sectors or items, never
    // inside an exchange; it then ends with Outcome::Cancelled, the board left
    // logged in and in step, and no half-written file left looking complete.
    virtual bool CancelRequested() { return false; }
    // A block just went through whole, its last byte in (SendBlock and
    // ReceiveBlock say so before they show anything of it).
    virtual void BlockThrough() {}
    // After a block: true when the user had asked to stop before it went
    // through; a request that came after its last byte finds that block's
    // command done. A front end that cannot tell the two apart asks now.
    virtual bool CancelRequestedInBlock() { return CancelRequested(); }
    // Called at least every 50 ms while the line is waited on, from the
    // thread the command runs on. A front end that ran commands on the thread
    // it draws with would repaint here; the window runs them on a thread of
    // their own and needs nothing.
    virtual void KeepAlive() {}
    // The long command ended: progress and Cancel go away.
    virtual void EndLongCommand() {}
};

// Reporting: what a command tells without waiting for an answer (the
// status text, the view, notes for the status bar, its result and outcome).
class CReporting {
public:
    virtual ~CReporting() = default;

    // The transfer status text (control 1035) changed and is shown at once.
    virtual void ShowStatus(const std::string& text) = 0;
    // The view changed: 320 x 256 pixels, bottom row first, blue-green-red.
    virtual void ShowView(const uint8_t* pixels) { (void)pixels; }
    // Why the running command did less than asked, where no box says it (a
    // picture that could not be read): one line for the window's status bar.
    virtual void ShowNote(const std::string& text) { (void)text; }
    // A dialog shown without waiting while the command goes on filling it
    // ("Browse Snapshots" while its tiles' screens are read, after it was or
    // before it is run modally): the window shows what it has so far; a front
    // end without a window has nothing to show.
    virtual void ShowWhileRunning(CModalDlg& dlg) { (void)dlg; }
    // Which card the SD/MMC commands act on (the board's, an image, a card
    // reader), for the window's status bar.
    virtual void ShowCardSource(const std::string& text) { (void)text; }

    // Hands a finished log or report to the desktop's "open" action (the
    // user's viewer for text files); tarvic-cli prints its path instead.
    virtual void OpenDocument(const std::string& path) { (void)path; }

    // A finished command's result in words, where its outcome alone would
    // not tell it ("3 mismatches – report: /home/u/CardCompare.txt", "2 Items
    // OK, 1 Bad Data – log: ..."): a difference found reads apart from a
    // command that failed. The window shows it in its status bar in place of
    // the outcome; the boxes have told the same already.
    virtual void ShowResult(const std::string& text) { (void)text; }

    // Every command's ending, for the status bar of the window.
    virtual void CommandEnded(const std::string& command, Outcome outcome)
    {
        (void)command;
        (void)outcome;
    }
};

// A front end answers all three: the window, tarvic-cli and the tests' script.
class CFrontEnd : public CAsking, public CProgressShown, public CReporting {
public:
    ~CFrontEnd() override = default;
};
