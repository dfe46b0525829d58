#pragma once
// Everything a command may ask of, or tell, the person in front of the program.
// The window answers with message boxes and dialogs, tarvic-cli from its
// arguments, the tests from a script. No handler names a widget.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CMainControls;
class CModalDlg;

enum class MsgIcon { Information, Warning, Error };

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

class CFrontEnd {
public:
    virtual ~CFrontEnd() = default;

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
    virtual bool RunModal(CModalDlg& dlg) = 0;

    // "Read every control into its member": the window copies its widgets
    // into `controls`; front ends without widgets keep `controls` as the truth.
    virtual void ReadControls(CMainControls& controls) { (void)controls; }
    // "Write every member into its control".
    virtual void WriteControls(const CMainControls& controls) { (void)controls; }
    // The transfer status text (control 1035) changed and is shown at once.
    virtual void ShowStatus(const std::string& text) = 0;
    // The view changed: 320 x 256 pixels, bottom row first, blue-green-red.
    virtual void ShowView(const uint8_t* pixels) { (void)pixels; }
    // Progress of a long transfer on the line (bytes so far of total).
    virtual void ShowProgress(long done, long total) { (void)done; (void)total; }
};
