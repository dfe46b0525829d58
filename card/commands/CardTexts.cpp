// SPDX-License-Identifier: GPL-3.0-or-later
#include "card/commands/CardTexts.h"

#include "base/TextUtil.h"
#include "card/exchanges/CardFile.h"
#include "card/exchanges/CardSector.h"
#include "card/formats/CardLayout.h"

#include <cstring>
#include <sys/stat.h>

// Turns the result structs of the card's exchanges into sentences for the user. Each result
// function switches on the result's Kind and gives an empty text for success, so a caller can test
// the text itself. The functions nest: CardOpenText builds on DeviceCheckText and LoopCheckText,
// and LoopCheckText on DeviceCheckText in turn. CardFileName and OpeningNoteText describe a card
// file already open. Nothing is shown or kept here: showing the text is the caller's part.
const char* SectorProblemText(const CSectorResult& result)
{
    using Kind = CSectorResult::Kind;
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a Kind is added.
    switch (result.kind) {
    case Kind::Ok: return "";
    // One text for both, though Final() ends the attempts for NoCard and not for Unanswered.
    case Kind::NoCard:
    case Kind::Unanswered: return "Communication Error or NO Card.";
    case Kind::NoReply: return "No Reply";
    case Kind::CommunicationError: return "Communication Error.";
    case Kind::ChecksumError: return "CheckSum Error.";
    // A caller that puts this text inside a sentence must handle the empty case, as
    // CardUnreadableMessage does with words of its own.
    case Kind::Refused: return "";
    case Kind::OutOfRange:
        // 2^24 sectors of 512 bytes make 8 GB, and the last of them has number 2^24 - 1 =
        // 16,777,215.
        return "Card sector numbers end at 16,777,215 (8 GB, 24 bits): nothing was sent.";
    case Kind::PastEnd:
        return "The sector lies past the end of the card image: it cannot be read, and nothing is written there.";
    case Kind::ReadOnly: return "The card image is open for reading only: nothing was written.";
    case Kind::WriteProtected:
        return "The card is write-protected (its lock switch, or the reader): nothing was written.";
    case Kind::NoStoreSeen:
        return "Nothing is written to a card reader's device before its snapshot store has been found on it.";
    case Kind::IoError: return "The card image or device failed to read or write the sector (I/O error).";
    }
    return "";
}

// The texts carry no closing full stop, because CardOpenText and LoopCheckText set them inside
// longer sentences.
std::string DeviceCheckText(const CDeviceCheckResult& result)
{
    using Kind = CDeviceCheckResult::Kind;
    const char* name = result.name.c_str();
    // The meaning of `where` depends on the Kind: what is missing, the path whose holders are
    // listed, the mount list that could not be read, or what is mounted.
    switch (result.kind) {
    case Kind::Ok: return "";
    case Kind::Unchecked:
        return Format("the device %u:%u cannot be checked (%s is missing): it is not taken as a card", result.major,
                      result.minor, result.where.c_str());
    case Kind::FixedDisk:
        return Format("%s is a fixed disk (not removable, not on a USB or MMC bus): it is not taken as a card", name);
    case Kind::Held:
        return Format("%s is in use by another layer of the system (see %s/holders): it is not taken as a card",
                      name, result.where.c_str());
    case Kind::PartitionHeld:
        return Format("%s is in use by another layer of the system: it is not taken as a card", name);
    case Kind::MountsUnreadable:
        return Format("%s cannot be read, so it is unknown whether %s is mounted: it is not taken as a card",
                      result.where.c_str(), name);
    case Kind::Mounted:
        return Format("%s is mounted on %s: unmount it first (it is not taken as a card while mounted)",
                      result.where.c_str(), result.target.c_str());
    }
    return "";
}

std::string LoopCheckText(const CLoopCheckResult& result)
{
    using Kind = CLoopCheckResult::Kind;
    // `loop` is the bare device name: the texts put "/dev/" before it.
    const char* image = result.image.c_str();
    const char* loop = result.loop.c_str();
    switch (result.kind) {
    case Kind::Ok: return "";
    case Kind::Unchecked:
        return Format("%s is the image behind /dev/%s, which cannot be checked: it is not taken as a card", image,
                      loop);
    case Kind::DeviceRefused:
        // The temporary string lives until the end of the full expression, so its c_str() stays
        // valid while Format reads it.
        return Format("%s is the image behind /dev/%s, and %s", image, loop, DeviceCheckText(result.device).c_str());
    case Kind::InUse:
        return Format("%s is the image behind /dev/%s, which is in use (mounted, or open in another program): it "
                      "is not taken as a card",
                      image, loop);
    }
    return "";
}

namespace {

// The words must fit after "<path> is" in CardOpenText. The S_IS macros look at the file type bits
// only, so a mode with its permission bits can be passed whole.
const char* KindName(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

}  // namespace

std::string CardOpenText(const CCardOpenResult& result)
{
    using Kind = CCardOpenResult::Kind;
    const char* path = result.path.c_str();
    switch (result.kind) {
    case Kind::Ok: return "";
    // strerror may reuse its buffer on a later call; Format puts the words into a string at once.
    case Kind::NotFound: return Format("%s cannot be used as a card: %s.", path, std::strerror(result.error));
    case Kind::DeviceRefused:
        return Format("%s: %s. Nothing was read or written.", path, DeviceCheckText(result.device).c_str());
    case Kind::NotAFile:
        return Format("%s is %s: the card commands take an image file or a card reader's block device "
                      "(/dev/sdX, /dev/mmcblkN).",
                      path, KindName(static_cast<mode_t>(result.mode)));
    // No path goes in front: the loop text already begins with the image's name.
    case Kind::LoopRefused: return LoopCheckText(result.loop) + ". Nothing was read or written.";
    case Kind::NoPermission:
        return Format("No permission to open %s. Card readers belong to the disk group: join it with "
                      "'sudo usermod -aG disk $USER', then log in again.",
                      path);
    case Kind::InUse:
        return Format("%s is in use (mounted, or open in another program): it is not taken as a card.", path);
    case Kind::OpenFailed: return Format("Unable to open %s: %s.", path, std::strerror(result.error));
    }
    return "";
}

std::string CardFileName(const CCardFile& file)
{
    const std::string& model = file.Device().model;
    // Without a model the separator goes too: "(Reader, 7.4 GB)" becomes "(7.4 GB)".
    std::string name = file.IsDevice() ? Format("card reader %s (%s%s%s)", file.Path().c_str(), model.c_str(),
                                                model.empty() ? "" : ", ", SizeText(file.Size()).c_str())
                                       : "image " + file.Path();
    // Tested before ReadOnly, so a file for which both hold is named write-protected only.
    if (file.WriteProtected())
        return name + ", write-protected";
    return file.ReadOnly() ? name + ", read only" : name;
}

std::string OpeningNoteText(const CCardFile& file)
{
    constexpr uint64_t kSectorSize = Card::kSectorSize;
    const uint64_t size = file.Size();
    const char* path = file.Path().c_str();
    std::string note;
    // An image of 1,300 bytes leaves 1300 % 512 = 276, the byte count the note gives for the short
    // last sector.
    if (size % kSectorSize != 0)
        note = Format("%s holds %llu bytes, not a whole number of 512-byte sectors: its last %llu bytes are "
                      "read as a sector padded with zeros, and that sector is never written.",
                      path, static_cast<unsigned long long>(size), static_cast<unsigned long long>(size % kSectorSize));
    // A line break is added only after a first note, so a single note stands without an empty
    // line.
    if (file.WriteProtected())
        note += (note.empty() ? "" : "\r\n") +
                Format("%s is write-protected: the commands that write to the card will refuse to.", path);
    else if (file.ReadOnly())
        note += (note.empty() ? "" : "\r\n") +
                Format("%s could be opened for reading only: the commands that write to the card will fail.", path);
    return note;
}

std::string SizeText(uint64_t bytes)
{
    const double kb = double(bytes) / 1024.0;
    // Units are powers of 1024: 536,870,912 bytes are 524,288 KB, below the 1,048,576 KB of a
    // gigabyte, and give "512.0 MB". GB is the largest unit, so 2 TB reads "2048.0 GB".
    if (kb >= 1024.0 * 1024.0)
        return Format("%.1f GB", kb / (1024.0 * 1024.0));
    if (kb >= 1024.0)
        return Format("%.1f MB", kb / 1024.0);
    return Format("%.1f KB", kb);
}
