// SPDX-License-Identifier: GPL-3.0-or-later
// The view: the Spectrum screen in the transfer buffer drawn into it, and
// "Save Bitmap", which writes it out as a BMP or PNG picture, or as the
// Spectrum's own 6,912 bytes of screen memory (.scr).

#include "link/Session.h"
#include "base/Files.h"
#include "base/TextUtil.h"
#include "screen/formats/PictureFile.h"
#include "screen/ViewState.h"
#include "screen/commands/ScreenHandlers.h"
#include "link/commands/LinkHandlers.h"

#include <filesystem>
#include <string>

namespace {

const CFileQuery kSaveBitmapQuery{
    "Save BMP Image",
    {{"BMP *.bmp", "*.bmp"}, {"PNG *.png", "*.png"}, {"Spectrum screen *.scr", "*.scr"}},
    "zx-data",
    "bmp",
    false,
};

// Written whole beside `path` and renamed over it only when every byte is on
// disk, so a failed save never leaves a truncated picture under the chosen
// name (nor destroys the file it would have replaced).
bool WriteBmp(const std::string& path, const BitmapInfoHeader& info, const uint8_t* pixels, std::string& why)
{
    const auto headers = BmpHeaders(info);
    return WriteWholeFile(path, {{headers.data(), headers.size()}, {pixels, info.sizeImage}}, why);
}

}  // namespace

// The 6,912 bytes must lie wholly inside the transfer buffer. An offset that
// would take them past either end draws nothing new: the view keeps the picture
// it had, since a screen made partly of bytes from outside the buffer would be
// no screen at all. The "Buffer Address" field still shows the offset, so the
// user sees why the view did not change.
void RenderScreen(CSession& session)
{
    ReadTransferFields(session);
    const long off = session.Transfer().bufferOffset;
    const bool inside = off >= 0 && off + kScreenFileSize <= long(session.Transfer().buffer.size());
    if (inside && ViewState(session).displayPixels.size() >= size_t(kViewImageSize))
        DrawScreenMemory(session.Transfer().buffer.data() + off, ViewState(session).displayPixels.data());
    BlitView(session);
}

void BlitView(CSession& session)
{
    if (ViewState(session).displayPixels.size() >= size_t(kViewImageSize))
        session.Ui().ShowView(ViewState(session).displayPixels.data());
}

namespace {

enum class PictureKind { Bmp, Png, Screen };

// By the chosen name's extension; anything else is a BMP, as before.
PictureKind KindOfSave(const std::string& path)
{
    const std::string ext = ToLower(std::filesystem::path(path).extension().string());
    return ext == ".png" ? PictureKind::Png : ext == ".scr" ? PictureKind::Screen : PictureKind::Bmp;
}

}  // namespace

Outcome SaveBitmap(CSession& session)
{
    const std::optional<std::string> path = session.ChooseSaveFile(kSaveBitmapQuery);
    if (!path)
        return Outcome::Cancelled;
    std::string why;
    if (!WritePicture(session, *path, why)) {
        session.Message("The bitmap was not saved.\n" + *path + ": " + why, MsgIcon::Error);
        return Outcome::Failed;
    }
    // The size of what was written, which depends on the format chosen.
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(*path, ec);
    if (ec)
        session.Ui().ShowResult("saved " + *path);
    else
        session.ResultSaved(*path, bytes);
    return Outcome::Done;
}

// The picture shown, or for a .scr the screen memory it was drawn from.
bool WritePicture(CSession& session, const std::string& path, std::string& why)
{
    const PictureKind kind = KindOfSave(path);
    if (kind == PictureKind::Screen) {
        ReadTransferFields(session);
        const long off = session.Transfer().bufferOffset;
        if (off < 0 || off + kScreenFileSize > long(session.Transfer().buffer.size())) {
            why = Format("the screen at Buffer Address %ld would lie outside the transfer buffer", off);
            return false;
        }
        return WriteWholeFile(path, {{session.Transfer().buffer.data() + off, size_t(kScreenFileSize)}}, why);
    }
    if (ViewState(session).displayPixels.size() < ViewState(session).bitmapInfo.sizeImage) {
        why = "the picture buffer is not allocated";
        return false;
    }
    if (kind == PictureKind::Bmp)
        return WriteBmp(path, ViewState(session).bitmapInfo, ViewState(session).displayPixels.data(), why);
    std::vector<uint8_t> png;
    return EncodePng(ViewState(session).bitmapInfo, ViewState(session).displayPixels.data(), png, why) &&
           WriteWholeFile(path, {{png.data(), png.size()}}, why);
}

// `pixels` holds at least info.sizeImage bytes (the view holds 246,720).
bool WriteBmpFile(const std::string& path, const BitmapInfoHeader& info, const uint8_t* pixels)
{
    std::string why;
    return WriteBmp(path, info, pixels, why);
}
