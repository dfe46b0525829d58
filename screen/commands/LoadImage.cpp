// SPDX-License-Identifier: GPL-3.0-or-later
// "Load Image": a picture file scaled onto the whole view, then every colour
// channel reduced to the board's three levels by the two threshold track bars.

#include "link/Session.h"
#include "base/TextUtil.h"
#include "screen/formats/PictureFile.h"

#include "base/Files.h"
#include "screen/ViewState.h"
#include "screen/commands/ScreenHandlers.h"
#include "link/commands/LinkHandlers.h"

#include <array>
#include <cstdint>
#include <filesystem>

namespace {

constexpr int kScreenAddress = 16384;
constexpr uint8_t kOff = 0;
constexpr uint8_t kNormal = 180;
constexpr uint8_t kBright = 255;

const CFileQuery kOpenPictureQuery{
    "Open Image File",
    {
        {"NET, BMP, JPG, TARGA, PCD, TIFF, PNG, SCR Files", "*.net;*.bmp;*.jpg;*.tga;*.pcd;*.tif;*.tiff;*.png;*.scr;"},
        {"NET5 Files *.net", "*.net"},
        {"BMP Files *.bmp", "*.bmp"},
        {"JPG Picture Files *.jpg", "*.jpg"},
        {"TARGA Files *.tga *.targa", "*.tga;*.targa"},
        {"PhotoCD Files *.pcd", "*.pcd"},
        {"TIFF Files *.tif *.tiff", "*.tif;*.tiff"},
        {"PNG Files *.png", "*.png"},
        {"Spectrum screen *.scr", "*.scr"},
    },
    "Net5 Files",
    "BMP",
    true,
};

}  // namespace

// A file that cannot be read changes nothing and shows no box: the view
// stays as it was.
bool LoadPicture(CSession& session, const std::string& path)
{
    std::string why;
    return LoadPicture(session, path, why);
}

bool LoadPicture(CSession& session, const std::string& path, std::string& why)
{
    CViewState& view = ViewState(session);
    if (view.sourcePixels.size() < size_t(kViewImageSize) || !ReadPictureFile(path, view.sourcePixels.data(), why))
        return false;
    view.pictureLoaded = true;
    ApplyThresholds(session);
    return true;
}

// Each channel falls to 0 below the lower threshold, rises to 255 at or above
// the upper one (checked second, so crossed thresholds give only 0 and 255) and
// is 180 between. A pixel with any channel at 255 shows all its lit channels at
// 255, as a bright Spectrum colour does.
//
// This runs on every track-bar notification while the user drags, so the work
// per pixel is table look-ups only: each channel is classed off, normal or
// bright once per value, and the 27 combinations of three classes are resolved
// once per call.
void ApplyThresholds(CSession& session)
{
    CViewState& view = ViewState(session);
    if (view.sourcePixels.size() < size_t(kViewImageSize) || view.displayPixels.size() < size_t(kViewImageSize))
        return;
    enum Class : uint8_t { Off, Normal, Bright };
    std::array<uint8_t, 256> blueClass, greenClass, redClass;   // pre-multiplied by 9, 3 and 1
    for (int v = 0; v < 256; ++v) {
        const Class c = v < view.lowThreshold ? Off : v >= view.highThreshold ? Bright : Normal;
        blueClass[v] = uint8_t(9 * c);
        greenClass[v] = uint8_t(3 * c);
        redClass[v] = uint8_t(c);
    }
    std::array<std::array<uint8_t, 3>, 27> colour;
    for (int i = 0; i < 27; ++i) {
        const Class channel[3] = {Class(i / 9), Class(i / 3 % 3), Class(i % 3)};
        const bool bright = channel[0] == Bright || channel[1] == Bright || channel[2] == Bright;
        for (int k = 0; k < 3; ++k)
            colour[i][k] = channel[k] == Off ? kOff : bright ? kBright : kNormal;
    }

    const uint8_t* in = view.sourcePixels.data();
    uint8_t* out = view.displayPixels.data();
    for (int i = 0; i < kViewImageSize; i += 3) {
        const std::array<uint8_t, 3>& c = colour[blueClass[in[i]] + greenClass[in[i + 1]] + redClass[in[i + 2]]];
        out[i] = c[0];
        out[i + 1] = c[1];
        out[i + 2] = c[2];
    }
    BlitView(session);
}

// A picture that cannot be read leaves the view as it was and shows no box;
// the outcome still says that the command did not do its work.
Outcome OpenPicture(CSession& session)
{
    ViewState(session).picturePath.clear();
    const std::optional<std::string> chosen = session.ChooseOpenFile(kOpenPictureQuery);
    if (!chosen)
        return Outcome::Cancelled;           // the path stays empty: nothing is loaded
    CViewState& view = ViewState(session);
    view.picturePath = *chosen;
    // No box here; the status bar (tarvic-cli: stderr) tells why.
    std::string why;
    const bool screen = ToLower(std::filesystem::path(view.picturePath).extension().string()) == ".scr";
    if (screen ? LoadScreenFile(session, view.picturePath, why) : LoadPicture(session, view.picturePath, why)) {
        session.Ui().ShowResult(view.picturePath);
        view.sequenceFolder = std::filesystem::path(view.picturePath).parent_path().string();
        return Outcome::Done;
    }
    session.Ui().ShowNote(Format("%s was not loaded: %s.",
                          std::filesystem::path(ViewState(session).picturePath).filename().c_str(), why.c_str()));
    return Outcome::Failed;
}

// A .scr is the screen memory itself: its 6,912 bytes go into the transfer
// buffer at the Buffer Address, the fields are set for a TX block to the
// screen at 16384, and the view shows it as received, without thresholds.
bool LoadScreenFile(CSession& session, const std::string& path, std::string& why)
{
    std::vector<uint8_t> screen;
    if (!ReadFileStart(path, kScreenFileSize + 1, screen, why))
        return false;
    if (screen.size() != size_t(kScreenFileSize)) {
        why = Format("a screen file holds %d bytes, this one %s", kScreenFileSize,
                     screen.size() > size_t(kScreenFileSize) ? "more" : std::to_string(screen.size()).c_str());
        return false;
    }
    ReadTransferFields(session);
    const long off = session.Transfer().bufferOffset;
    if (off < 0 || off + kScreenFileSize > long(session.Transfer().buffer.size())) {
        why = Format("the screen at Buffer Address %ld would lie outside the transfer buffer", off);
        return false;
    }
    std::copy(screen.begin(), screen.end(), session.Transfer().buffer.begin() + off);
    session.Transfer().address = kScreenAddress;     // where the board keeps its screen
    session.Transfer().length = kScreenFileSize;
    ShowTransferFields(session);
    ViewState(session).pictureLoaded = false;            // the bars must not redraw it from an old picture
    RenderScreen(session);
    return true;
}

// Both track bars are read on every notification, whichever of them moved.
Outcome OnThresholdScroll(CSession& session)
{
    session.UpdateData(true);
    ViewState(session).lowThreshold = session.Controls().lowThreshold;
    ViewState(session).highThreshold = session.Controls().highThreshold;
    // Without a picture there is nothing to reduce: a screen just received
    // must not be overwritten by the empty picture buffer.
    if (ViewState(session).pictureLoaded)
        ApplyThresholds(session);
    return Outcome::Done;
}
