// SPDX-License-Identifier: GPL-3.0-or-later
#include "card/formats/SlotLogs.h"

#include "base/TextUtil.h"
#include "card/formats/CardLayout.h"

namespace SlotLog {

// Builds the text of the slot-run logs and their status lines, as strings only, with no file or
// dialog touched. Complete log lines end in CR LF; the slot prefix and the two status texts do
// not.
constexpr size_t kPrefixLength = 7;          // "[0012] "

std::string SlotPrefix(int slot)
{
    return Format("[%04d] ", slot);
}

std::string NoFilesFound(int slot)
{
    return MmcPattern(slot) + " - no files found\r\n";
}

std::string UnableToOpen(const std::string& fileName)
{
    return fileName + " - unable to open file\r\n";
}

std::string Saved(int extent)
{
    return Format(" %d Blocks successfully Saved\r\n", extent);
}

std::string Restored(int extent)
{
    return Format(" %d Blocks successfully Restored\r\n", extent);
}

std::string Verified(int extent, bool fatOk, bool dataOk, const std::string& detail)
{
    return Format(", %d Blocks: ", extent) + (fatOk ? "FAT OK, " : "FAT Error, ") +
           (dataOk ? "Data OK." : "Data Error!") + detail + "\r\n";
}

std::string VerifiedStatus(bool fatOk, bool dataOk)
{
    return std::string(fatOk ? "FAT OK, " : "FAT [Error], ") + (dataOk ? "Data OK." : "Data [Error]");
}

std::string SlotStatus(const char* verb, const std::string& fileName)
{
    std::string name = fileName;
    // The blank that ends the prefix, index 6, becomes a carriage return: "[0012] GAME" turns into
    // "[0012]\rGAME". A name under 7 characters has no index 6 and stays whole.
    if (name.size() >= kPrefixLength)
        name[kPrefixLength - 1] = '\r';
    return std::string(verb) + " slot number " + name;
}

}  // namespace SlotLog
