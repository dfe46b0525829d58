// SPDX-License-Identifier: GPL-3.0-or-later
// A .bit file of any content through the header reader, and its summary.

#include "firmware/formats/BitFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> file(data, data + size);
    const CBitFile bit = ParseBitFile(file);
    if (bit.ok()) {
        if (bit.bitstreamOffset > file.size())
            std::abort();
        for (const std::string* text : {&bit.header.designName, &bit.header.partName, &bit.header.date, &bit.header.time})
            if (text->size() >= CBitHeader::kTextSize)
                std::abort();
    }
    (void)bit.header.Summary();
    (void)HasBitPreamble(data, size);
    return 0;
}
