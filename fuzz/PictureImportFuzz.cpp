// SPDX-License-Identifier: GPL-3.0-or-later
// "Load Image": a picture file of any content under each name the open dialog
// offers. The first byte chooses the extension (the format follows from it),
// the rest is the file.

#include "support/FuzzSupport.h"

#include "app/CompanionDlg.h"
#include "screen/formats/PictureFile.h"
#include "screen/commands/ScreenHandlers.h"

#include <iterator>

namespace {
const char* const kExtensions[] = {"bmp", "jpg", "png", "tga", "tif", "pcd", "net"};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitPictureLibrary();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const char* extension = kExtensions[data[0] % std::size(kExtensions)];
    const std::string path = WriteScratchFile(std::string("picture.") + extension, data + 1, size - 1);
    CFuzzSession session;
    session.ui.openFiles.push_back(path);
    OpenPicture(*session.dlg);
    return 0;
}
