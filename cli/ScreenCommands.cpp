// Commands of the view: the bitmap, picture import and the two thresholds.

#include "app/CompanionDlg.h"
#include "cli/CliFrontEnd.h"
#include "cli/Commands.h"

namespace {
constexpr int64_t kMaxThreshold = 255;

// Passes everything on to the tool's front end and notes whether the view was
// shown. "Load Image" tells the window's user nothing when a file is no picture
// it can read; a script must still see that the command did not do its work.
class CViewWatch : public CAnsweringFrontEnd {
public:
    explicit CViewWatch(CFrontEnd& inner) : m_inner(inner) {}
    bool shown = false;

    void ShowMessage(const std::string& text, const std::string& caption, MsgIcon icon) override
    {
        m_inner.ShowMessage(text, caption, icon);
    }
    bool AskYesNo(const std::string& question, const std::string& caption) override
    {
        return m_inner.AskYesNo(question, caption);
    }
    std::optional<std::string> AskOpenFile(const CFileQuery& query) override { return m_inner.AskOpenFile(query); }
    std::optional<std::string> AskSaveFile(const CFileQuery& query) override { return m_inner.AskSaveFile(query); }
    bool Answer(CModalDlg& dlg) override { return m_inner.RunModal(dlg); }
    void ReadControls(CMainControls& controls) override { m_inner.ReadControls(controls); }
    void WriteControls(const CMainControls& controls) override { m_inner.WriteControls(controls); }
    void ShowStatus(const std::string& text) override { m_inner.ShowStatus(text); }
    void ShowView(const uint8_t* pixels) override
    {
        shown = true;
        m_inner.ShowView(pixels);
    }
    void ShowProgress(long done, long total) override { m_inner.ShowProgress(done, total); }

private:
    CFrontEnd& m_inner;
};

CommandRun ParseSaveBitmap(CArgs& args)
{
    const std::string file = args.File("FILE");
    return [file](CCompanionDlg& dlg, CCliFrontEnd& ui) {
        ui.QueueFile(file);
        dlg.SaveBitmap();
    };
}

CommandRun ParseLoadImage(CArgs& args)
{
    const std::string file = args.File("FILE");
    return [file](CCompanionDlg& dlg, CCliFrontEnd& ui) {
        ui.QueueFile(file);
        CViewWatch watch(ui);
        dlg.m_ui = &watch;
        dlg.OpenPicture();
        dlg.m_ui = &ui;
        if (!watch.shown && !ui.Failed())    // a missing file has been reported already
            ui.Fail(file + ": not a picture that can be read (the format is chosen by the extension)");
    };
}

CommandRun ParseThresholds(CArgs& args)
{
    const int low = static_cast<int>(args.Number("LOW", 0, kMaxThreshold));
    const int high = static_cast<int>(args.Number("HIGH", 0, kMaxThreshold));
    return [low, high](CCompanionDlg& dlg, CCliFrontEnd&) {
        dlg.m_controls.lowThreshold = low;
        dlg.m_controls.highThreshold = high;
        dlg.OnThresholdScroll();
    };
}
} // namespace

void AddScreenCommands(CCommandTable& table)
{
    table.Add({
        {"save-bitmap", "FILE", "\"Save Bitmap\"", ParseSaveBitmap},
        {"load-image", "FILE", "\"Load Image\"", ParseLoadImage},
        {"thresholds", "LOW HIGH", "moves the two track bars (0..255)", ParseThresholds},
    });
}
