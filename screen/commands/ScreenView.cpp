// SPDX-License-Identifier: GPL-3.0-or-later
// The view: the Spectrum screen in the transfer buffer drawn into it, and
// "Save Bitmap", which writes it out as a BMP or PNG picture, or as the
// Spectrum's own 6,912 bytes of screen memory (.scr).

#include "link/Session.h"
#include "app/Files.h"
#include "app/TextUtil.h"
#include "screen/formats/PictureFile.h"
#include "screen/ViewState.h"
#include "screen/commands/ScreenCommands.h"
#include "link/commands/LinkCommands.h"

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
void RenderScreen(CSession& dlg)
{
    ReadTransferFields(dlg);
    const long off = dlg.m_transfer.bufferOffset;
    const bool inside = off >= 0 && off + kScreenFileSize <= long(dlg.m_transfer.buffer.size());
    if (inside && ViewState(dlg).displayPixels.size() >= size_t(kViewImageSize))
        DrawScreenMemory(dlg.m_transfer.buffer.data() + off, ViewState(dlg).displayPixels.data());
    BlitView(dlg);
}

void BlitView(CSession& dlg)
{
    if (ViewState(dlg).displayPixels.size() >= size_t(kViewImageSize))
        dlg.m_ui->ShowView(ViewState(dlg).displayPixels.data());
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

Outcome SaveBitmap(CSession& dlg)
{
    const std::optional<std::string> path = dlg.ChooseSaveFile(kSaveBitmapQuery);
    if (!path)
        return Outcome::Cancelled;
    std::string why;
    if (!WritePicture(dlg, *path, why)) {
        dlg.Message("The bitmap was not saved.\n" + *path + ": " + why, MsgIcon::Error);
        return Outcome::Failed;
    }
    // The size of what was written, which depends on the format chosen.
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(*path, ec);
    if (ec)
        dlg.m_ui->ShowResult("saved " + *path);
    else
        dlg.ResultSaved(*path, bytes);
    return Outcome::Done;
}

// The picture shown, or for a .scr the screen memory it was drawn from.
bool WritePicture(CSession& dlg, const std::string& path, std::string& why)
{
    const PictureKind kind = KindOfSave(path);
    if (kind == PictureKind::Screen) {
        ReadTransferFields(dlg);
        const long off = dlg.m_transfer.bufferOffset;
        if (off < 0 || off + kScreenFileSize > long(dlg.m_transfer.buffer.size())) {
            why = Format("the screen at Buffer Address %ld would lie outside the transfer buffer", off);
            return false;
        }
        return WriteWholeFile(path, {{dlg.m_transfer.buffer.data() + off, size_t(kScreenFileSize)}}, why);
    }
    if (ViewState(dlg).displayPixels.size() < ViewState(dlg).bitmapInfo.sizeImage) {
        why = "the picture buffer is not allocated";
        return false;
    }
    if (kind == PictureKind::Bmp)
        return WriteBmp(path, ViewState(dlg).bitmapInfo, ViewState(dlg).displayPixels.data(), why);
    std::vector<uint8_t> png;
    return EncodePng(ViewState(dlg).bitmapInfo, ViewState(dlg).displayPixels.data(), png, why) &&
           WriteWholeFile(path, {{png.data(), png.size()}}, why);
}

// `pixels` holds at least info.sizeImage bytes (the view holds 246,720).
bool WriteBmpFile(const std::string& path, const BitmapInfoHeader& info, const uint8_t* pixels)
{
    std::string why;
    return WriteBmp(path, info, pixels, why);
}
