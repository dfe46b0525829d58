// SPDX-License-Identifier: GPL-3.0-or-later
// "Send Image Sequence": pictures into consecutive slots, 4 bits a pixel,
// each slot's entry named after its picture.

#include "base/Files.h"
#include "base/TextUtil.h"
#include "card/CardState.h"
#include "card/commands/CardHandlers.h"
#include "link/Bytes.h"
#include "link/LongCommand.h"
#include "link/Session.h"
#include "screen/ViewState.h"
#include "screen/commands/ScreenHandlers.h"

#include <algorithm>
#include <filesystem>
#include <fnmatch.h>

namespace fs = std::filesystem;

namespace {
constexpr const char* kCurrentViewName = "RAW Image Data";
constexpr uint8_t kRawDataType = 3;
constexpr long kPictureLineBytes = CardImage::kSectors * kSectorWriteLineBytes;

// The folder of the sequence's pictures with its separator, then "*.*": the
// folder Load Image last loaded from, else the one of the picture path.
std::string SourcePattern(const CViewState& view)
{
    if (!view.sequenceFolder.empty())
        return view.sequenceFolder + (view.sequenceFolder.back() == '/' ? "" : "/") + "*.*";
    const size_t slash = view.picturePath.rfind('/');
    return (slash == std::string::npos ? std::string() : view.picturePath.substr(0, slash + 1)) + "*.*";
}

// The pattern's directory entries that are regular files (a link followed),
// by name. "*.*" stands for every file, a name without a dot included. A
// FIFO, device or socket is never listed: opening one could wait for good.
std::vector<std::string> ListPattern(const std::string& pattern)
{
    const size_t slash = pattern.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : pattern.substr(0, slash);
    std::string mask = pattern.substr(slash == std::string::npos ? 0 : slash + 1);
    if (mask == "*.*")
        mask = "*";
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(folder, error), end;
    for (; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (fnmatch(mask.c_str(), name.c_str(), 0) == 0 && KindOfPath(folder + "/" + name) == PathKind::Regular)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The picture into `slot`. `entryWritten` is cleared when its FAT entry could
// not be read or written: the picture still goes, and the user is told.
Outcome SendOne(CSession& session, CLongCommand& run, int slot, const std::string& name, bool& entryWritten)
{
    if (slot > kLastSlot) {
        session.Message(kSlotRangeMessage);
        return Outcome::Refused;
    }
    const int64_t base = CardState(session).m_cardBase;
    Card::Sector fat;
    // A FAT sector that cannot be read is left alone; the picture still goes.
    bool written = false;
    if (ReadCardSector(session, base + Card::FatSectorOf(slot), fat.data()).ok()) {
        FatEntry entry(fat.data() + Card::EntryOffsetOf(slot));
        entry.SetNameZeroFilled(name);
        entry.SetType(kRawDataType);
        written = WriteCardSector(session, base + Card::FatSectorOf(slot), fat.data()).ok();
    }
    if (!written) {
        session.Message(Format("The FAT entry of slot %d could not be written: the picture goes to its data area, "
                           "but the slot does not name it.",
                           slot));
        entryWritten = false;
    }
    const int64_t untilMs = ItemDeadline(session, CardImage::kSectors, kSectorWriteLineBytes);
    for (int k = 0; k < CardImage::kSectors; ++k) {
        if (run.Cancelled()) {
            session.Message(Format("Cancelled in slot %d: its picture is only partly sent.", slot),
                        MsgIcon::Information);
            return Outcome::Cancelled;
        }
        run.Part(Format("slot %d, sector %d of %d", slot, k + 1, CardImage::kSectors));
        const Card::Sector sector = CardImage::PackSector(ViewState(session).displayPixels.data(), k);
        const int64_t at = base + Card::FirstDataSectorOf(slot) + k;
        const CSectorCalls written = WriteDataSector(session, at, sector.data(), untilMs);
        if (!written) {
            session.Message(Format("Card sector %lld (slot %d) could not be written after %d %s: the sequence "
                               "stops here.",
                               static_cast<long long>(at), slot, written.calls, written.calls == 1 ? "try" : "tries") +
                        BoardGoneLine(session, written.result));
            return Outcome::Failed;
        }
        run.Advance(kSectorWriteLineBytes);
    }
    return Outcome::Done;
}

// Done only when every picture and its entry reached the card.
Outcome Judged(Outcome sent, bool entriesWritten)
{
    return sent == Outcome::Done && !entriesWritten ? Outcome::Failed : sent;
}
}  // namespace

Outcome SendImageToCard(CSession& session, int slot, const std::string& name)
{
    CLongCommand run(session, "Send Image", kPictureLineBytes);
    bool entryWritten = true;
    const Outcome sent = SendOne(session, run, slot, name, entryWritten);
    return Judged(sent, entryWritten);
}

Outcome SendImageSequence(CSession& session)
{
    if (ViewState(session).picturePath.empty()) {
        session.Message("You should first load a single image.");
        return Outcome::Refused;
    }
    if (OpenStore(session) != Outcome::Done)
        return Outcome::Failed;
    CCardState& card = CardState(session);
    Card::Sector first;
    if (!ReadCardSector(session, card.m_cardBase, first.data()).ok()) {
        session.Message("Error reading data.");
        return Outcome::Failed;
    }
    CImageSeqDlg& box = card.imageSeqDlg;
    box.m_firstBlockText = Format("%d", ReadLe16(first.data()));
    box.m_sourcePattern = SourcePattern(ViewState(session));
    box.OnInitDialog();
    if (!session.Ui().RunModal(box))
        return Outcome::Cancelled;
    int slot = AtoI(box.m_firstBlockText);
    if (slot < 0 || slot > kLastSlot) {
        session.Message(kSlotRangeMessage);
        return Outcome::Refused;
    }
    if (box.m_sendCurrent)
        return SendImageToCard(session, slot, kCurrentViewName);

    const std::vector<std::string> names = ListPattern(box.m_sourcePattern);
    const std::string folder = box.m_sourcePattern.substr(0, box.m_sourcePattern.size() - 3);
    CLongCommand run(session, "Send Image Sequence", long(names.size()) * kPictureLineBytes);
    bool entriesWritten = true;
    int sentCount = 0;
    for (const std::string& name : names) {
        if (run.Cancelled())
            return Outcome::Cancelled;
        // Files of other kinds are passed over without a word.
        if (!LoadPicture(session, folder + name))
            continue;
        const Outcome sent = SendOne(session, run, slot, name, entriesWritten);
        if (sent != Outcome::Done)
            return sent;
        ++slot;
        ++sentCount;
    }
    if (sentCount == 0) {
        session.Message(Format("No picture was sent: %s holds no picture file this program can load.",
                           folder.c_str()));
        return Outcome::Failed;
    }
    return Judged(Outcome::Done, entriesWritten);
}
