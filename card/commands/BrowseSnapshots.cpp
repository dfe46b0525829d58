// SPDX-License-Identifier: GPL-3.0-or-later
// SD/MMC > "Browse Snapshots…": the slots of the store, or the snapshot,
// backup and screen files of folders, each shown by its screen. The command
// only reads until the user picks an action on the chosen tiles: Backup,
// Restore, Verify (the slot runs of the menu command), Edit FAT at a slot,
// Save Screen, UpLoad SnapShot.

#include "base/Files.h"
#include "base/TextUtil.h"
#include "card/CardState.h"
#include "card/commands/CardHandlers.h"
#include "card/commands/SlotRun.h"
#include "link/LongCommand.h"
#include "link/Session.h"
#include "screen/formats/PictureFile.h"
#include "snapshot/commands/SnapshotHandlers.h"
#include "snapshot/formats/SnapFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
constexpr const char* kTitle = "Browse Snapshots";

// ---- What is shown --------------------------------------------------------------------

std::string TrimmedName(const FatEntry& entry)
{
    // Only blanks at the end are dropped; a name made of nothing but blanks comes back empty.
    std::string name = entry.RawName();
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

std::string EntryTime(const uint8_t* entry)
{
    std::string time = EntryTimeText(entry);
    while (!time.empty() && time.back() == ' ')
        time.pop_back();
    return time;
}

// Text() is preferred and Label() stands in when it is empty. The test reads the first character,
// so Text() must not return null.
std::string TypeTextOf(SlotType type)
{
    return *type.Text() ? type.Text() : type.Label();
}

// Fills the item from one FAT entry; `entry` must point to at least kEntrySize readable bytes. The
// bytes are copied first and the FatEntry is laid over the item's own copy, so the caller may
// reuse its buffer for the next sector. It also sets name and time, so a caller that wants others
// must put them back afterwards, as FileItem does with the name.
void TakeEntry(CBrowseItem& item, const uint8_t* entry)
{
    std::copy_n(entry, Card::kEntrySize, item.entry.begin());
    item.hasEntry = true;
    FatEntry view(item.entry.data());
    item.name = TrimmedName(view);
    item.typeText = TypeTextOf(view.Type());
    item.timeText = view.Type().Empty() ? "" : EntryTime(entry);
}

// ---- The card's slots -----------------------------------------------------------------

// The texts of the slots to show, as numbers within the store.
bool ReadRange(CBrowseDlg& box)
{
    char* end = nullptr;
    const long first = std::strtol(box.m_firstText.c_str(), &end, 10);
    // The empty text needs its own test: strtol leaves `end` at the terminator there, which would
    // pass for a plain 0. For "12a" `end` stops at the "a", and the text is turned down.
    if (box.m_firstText.empty() || *end)
        return false;
    const long last = std::strtol(box.m_lastText.c_str(), &end, 10);
    if (box.m_lastText.empty() || *end)
        return false;
    // Numbers too long for strtol come back as the largest or smallest long, so these comparisons
    // turn them down too. The box's numbers are set only after this, so a bad text leaves the
    // former range as it was.
    if (first < 0 || last > CBrowseDlg::kLastSlot || first > last)
        return false;
    box.m_first = int(first);
    box.m_last = int(last);
    return true;
}

// The entries of the slots first..last from their FAT sectors: one tile a
// slot, none for the three slots an item of four fills after its own.
Outcome ListSlots(CSession& session, const CBrowseDlg& box, std::vector<CBrowseItem>& items)
{
    const int64_t base = CardState(session).m_cardBase;
    // Counts the FAT sectors the range touches, both ends included. With eight entries to a
    // sector, slots 6 to 17 lie in sectors 0 to 2, which makes three reads.
    const int64_t sectors = Card::FatSectorOf(box.m_last) - Card::FatSectorOf(box.m_first) + 1;
    CLongCommand run(session, kTitle, long(sectors) * kSectorReadLineBytes);
    run.Part("the FAT");
    Card::Sector fat;
    // No card sector has the number -1, so the first slot causes a read.
    int64_t loaded = -1;
    // The step is taken at the end of the body, because it depends on the entry just read.
    for (int slot = box.m_first; slot <= box.m_last;) {
        const int64_t number = base + Card::FatSectorOf(slot);
        // A sector is read once and serves its neighbouring slots from the buffer. Cancelling is
        // looked at only before a read, since the slots already in the buffer cost no time on the
        // line.
        if (number != loaded) {
            if (run.Cancelled())
                return Outcome::Cancelled;
            const CSectorResult result = ReadSectorSilently(session, number, fat.data());
            run.Advance(kSectorReadLineBytes);
            if (!result.ok()) {
                session.Message(Format("Error reading FAT data: card sector %lld (the entries of slots %lld to %lld) "
                                   "could not be read. %s",
                                   static_cast<long long>(number), static_cast<long long>(Card::FatSectorOf(slot) * 8),
                                   static_cast<long long>(Card::FatSectorOf(slot) * 8 + 7), SectorProblemText(result)));
                return Outcome::Failed;
            }
            loaded = number;
        }
        CBrowseItem item;
        item.origin = CBrowseItem::Origin::Slot;
        item.slot = slot;
        TakeEntry(item, fat.data() + Card::EntryOffsetOf(slot));
        // Asked before the push_back, which moves the item away.
        const bool four = FatEntry(item.entry.data()).Type().SpansFourSlots();
        items.push_back(std::move(item));
        // An item of four at slot 4 makes 8 the next slot looked at; 5, 6 and 7 get no tile.
        slot += four ? 4 : 1;
    }
    return Outcome::Done;
}

// The range is checked first, so a mistyped number is answered without touching the card, and as
// Refused rather than Failed. OpenStore has to come before ListSlots, which takes the store's base
// sector from the card state.
Outcome OpenCard(CSession& session, CBrowseDlg& box, std::vector<CBrowseItem>& items)
{
    if (!ReadRange(box)) {
        session.Message(kSlotRangeMessage);
        return Outcome::Refused;
    }
    if (OpenStore(session) != Outcome::Done)
        return Outcome::Failed;
    return ListSlots(session, box, items);
}

// ---- Files ----------------------------------------------------------------------------

std::string FileTime(const std::string& path)
{
    struct stat info {};
    // A file that cannot be looked up gets an empty time; it is still listed.
    if (::stat(path.c_str(), &info) != 0)
        return "";
    std::tm local{};
    localtime_r(&info.st_mtime, &local);
    // tm_mon counts from 0 and tm_year from 1900: 5 March 2024 is held as 2 and 124 and shown as
    // "05/03/24". The hour has no leading zero.
    return Format("%02d/%02d/%02d %d:%02d:%02d", local.tm_mday, local.tm_mon + 1, local.tm_year % 100,
                  local.tm_hour, local.tm_min, local.tm_sec);
}

// Describes a file without loading its screen: that is left to LoadScreens. Whatever cannot be
// read here only makes the texts less exact, and the item is returned all the same.
CBrowseItem FileItem(const std::string& path, ScreenFileKind kind)
{
    CBrowseItem item;
    item.origin = CBrowseItem::Origin::File;
    item.path = path;
    item.fileKind = kind;
    item.name = fs::path(path).filename().string();
    item.timeText = FileTime(path);
    std::error_code ec;
    const uint64_t size = fs::file_size(path, ec);
    switch (kind) {
    case ScreenFileKind::Snap:
        // An empty file must be caught before the subtraction, as size - 1 would wrap round to the
        // largest uint64_t. The size is capped while still 64 bits wide, so that it fits the long
        // that SnapLayoutFor is given.
        item.typeText = ec || size == 0 ? ".snap file"
                                        : Format("%s .snap file", SnapLayoutFor(long(std::min<uint64_t>(
                                                                                    size - 1, kSnapMaxDataBytes)))
                                                                      .name);
        break;
    case ScreenFileKind::Scr: item.typeText = "Screen file"; break;
    case ScreenFileKind::Mmc: {
        item.typeText = "Backup file";
        // A backup names its slot and carries the slot's entry.
        std::vector<uint8_t> entry;
        std::string why;
        // A file shorter than one entry fails the size test and keeps the plain "Backup file"
        // text, with no entry and no slot set from its name.
        if (ReadFileStart(path, Card::kEntrySize, entry, why) && entry.size() == size_t(Card::kEntrySize)) {
            const std::string fileName = item.name;
            TakeEntry(item, entry.data());
            // TakeEntry has just put the entry's name and time in place of the file's. The file
            // name is put back, while the time stays the one recorded in the entry.
            item.name = fileName;
            item.typeText = TypeTextOf(SlotType{entry[FatEntry::kType]}) + " backup";
            item.slot = SlotOfBackupName(fileName);
        }
        break;
    }
    case ScreenFileKind::Other: break;
    }
    return item;
}

// Each path is a folder, whose snapshot, backup and screen files are shown
// in the order of their names, or one such file. Relative paths are the
// start directory's.
Outcome ListFiles(CSession& session, const CBrowseDlg& box, std::vector<CBrowseItem>& items)
{
    std::vector<std::string> unreadable;
    for (const std::string& place : box.m_folders) {
        const std::string path = fs::path(place).is_absolute() ? place : session.Config().startDirectory + "/" + place;
        std::error_code ec;
        // A file named outright is listed whatever its kind; the filter by kind below holds only
        // for what is found in a folder. A path that does not exist is no regular file either, so
        // it goes on to the folder branch and is noted there as unreadable.
        if (fs::is_regular_file(path, ec)) {
            items.push_back(FileItem(path, ScreenFileKindOf(path)));
            continue;
        }
        std::vector<std::string> names;
        // The calls that take `ec` report an error instead of throwing, so a bad folder ends its
        // own loop and the next place is still tried.
        for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec) && ScreenFileKindOf(it->path().string()) != ScreenFileKind::Other)
                names.push_back(it->path().filename().string());
        if (ec)
            unreadable.push_back(path + ": " + ec.message());
        // The file system gives names in no set order. Each folder is sorted by itself, so the
        // folders keep the order in which they were given.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            items.push_back(FileItem(path + "/" + name, ScreenFileKindOf(name)));
    }
    // Folders that failed are reported only when nothing at all can be shown. If another place
    // gave files, those are shown without a message; a readable but empty folder counts as Done
    // with no tiles.
    if (!unreadable.empty() && items.empty()) {
        std::string text = "No folder could be read:";
        for (const std::string& line : unreadable)
            text += "\r\n" + line;
        session.Message(text);
        return Outcome::Failed;
    }
    return Outcome::Done;
}

// ---- The screens ----------------------------------------------------------------------

long LineBytesOf(const CBrowseItem& item)
{
    // Files are read from disk and so add nothing to the line's total.
    return item.IsSlot() ? SlotScreenLineBytes(item.entry.data()) : 0;
}

// Each tile's screen, those the user has in view first; the tiles that need
// no line (free slots, items without a screen) at once. Through the board
// the user may stop between slots: the tiles not reached keep their
// placeholder.
Outcome LoadScreens(CSession& session, CBrowseDlg& box)
{
    // The view is put up before any screen is read, so the tiles can fill in one by one while the
    // command still runs.
    session.Ui().ShowWhileRunning(box);
    const size_t count = box.m_items.Size();
    long total = 0;
    for (size_t i = 0; i < count; ++i) {
        const CBrowseItem item = box.m_items.Summary(i);
        // This first pass settles the slots that cost nothing on the line and adds up the cost of
        // the others, which the progress needs before the second pass begins.
        if (item.IsSlot() && LineBytesOf(item) == 0)
            box.m_items.SetScreen(i, ReadSlotScreen(session, item.slot, item.entry.data()));
        total += LineBytesOf(item);
    }
    // With only files or free slots the sum is 0; the progress is given a total of at least 1.
    CLongCommand run(session, kTitle, std::max(total, 1L));
    // The next tile is asked for anew on each turn, so the order can follow the user's scrolling.
    // Each turn must either give the picked tile a screen or leave the loop.
    while (const std::optional<size_t> next = box.m_items.NextToRead()) {
        const CBrowseItem item = box.m_items.Summary(*next);
        if (run.Cancelled()) {
            session.ShowStatusText(Format("Stopped before %s: the tiles not read yet show no screen.",
                                      item.Title().c_str()));
            return Outcome::Cancelled;
        }
        run.Part(item.Title());
        box.m_items.SetScreen(*next, item.IsSlot() ? ReadSlotScreen(session, item.slot, item.entry.data(), &run)
                                                   : ReadScreenFile(item.path));
    }
    // The total was worked out beforehand from the entries. Setting it to what was really counted
    // lets the progress end complete.
    run.SetTotal(run.Done());
    return Outcome::Done;
}

// Lists into a vector of its own and hands it to the box only when the listing is Done. A bad
// range, a read error or a cancelled listing therefore leaves the former tiles and choice in
// place. Once the new tiles are in, cancelling the screens no longer takes them back.
Outcome Open(CSession& session, CBrowseDlg& box)
{
    std::vector<CBrowseItem> items;
    const Outcome listed =
        box.m_source == CBrowseDlg::kCard ? OpenCard(session, box, items) : ListFiles(session, box, items);
    if (listed != Outcome::Done)
        return listed;
    // The choice is kept as indexes into the items, which would point at other tiles once the list
    // is replaced.
    box.m_chosen.clear();
    box.m_items.Assign(std::move(items));
    box.m_opened = true;
    return LoadScreens(session, box);
}

// ---- Actions --------------------------------------------------------------------------

// The chosen slots as runs of neighbours: one slot run each.
std::vector<std::pair<int, int>> Ranges(const std::vector<int>& slots)
{
    // The slots must come in ascending order without repeats to be joined: 3, 4, 5, 9 gives (3,5)
    // and (9,9).
    std::vector<std::pair<int, int>> ranges;
    for (int slot : slots) {
        if (!ranges.empty() && ranges.back().second + 1 == slot)
            ranges.back().second = slot;
        else
            ranges.push_back({slot, slot});
    }
    return ranges;
}

// The text for the question before a restore: slots 3, 4, 5 and 9 read "3-5, 9".
std::string SlotsText(const std::vector<int>& slots)
{
    std::string text;
    for (const auto& [first, last] : Ranges(slots))
        text += (text.empty() ? "" : ", ") + (first == last ? Format("%d", first) : Format("%d-%d", first, last));
    return text;
}

// Runs one action over the chosen slots, one call for each stretch of neighbours. The backup
// folder is checked before the card is touched, and OpenStore must succeed before the next
// snapshot slot can be read from the store.
Outcome RunSlots(CSession& session, const CBrowseDlg& box)
{
    const int action = box.m_action;
    const std::vector<int> slots = box.ChosenSlots();
    if (BackupFolderUsable(session) != Outcome::Done || OpenStore(session) != Outcome::Done)
        return Outcome::Failed;
    const std::optional<int> next = StoredNextSlot(session, CardState(session).m_cardBase);
    // StoredNextSlot has already told the user about the read error. A store without the signature
    // is no error: it gives 0.
    if (!next)
        return Outcome::Failed;
    // The only question of the three actions, asked once for all stretches and before the first
    // write. Answering no leaves the card as it was.
    if (action == CBrowseDlg::kRestore &&
        !session.Ui().AskYesNo(Format("Restore slot %s of the card from %s backup files in \"mmc-backup\"?\r\nWhat the "
                                   "card holds there now is overwritten.",
                                   SlotsText(slots).c_str(), slots.size() == 1 ? "its" : "their")))
        return Outcome::Cancelled;
    // A stretch that fails does not keep the following ones from running, and the last outcome
    // other than Done is what is returned. A cancelled stretch ends the whole action at once,
    // though earlier stretches have already been carried out.
    Outcome worst = Outcome::Done;
    for (const auto& [first, last] : Ranges(slots)) {
        Outcome ran = Outcome::Done;
        switch (action) {
        case CBrowseDlg::kBackup: ran = BackupSlots(session, first, last, *next); break;
        case CBrowseDlg::kRestore: ran = RestoreSlots(session, first, last, *next); break;
        default: ran = VerifySlots(session, first, last, *next); break;
        }
        if (ran == Outcome::Cancelled)
            return ran;
        if (ran != Outcome::Done)
            worst = ran;
    }
    return worst;
}

// ---- Save Screen ----------------------------------------------------------------------

const CFileQuery kSaveScreenQuery{
    "Save Screen",
    {{"PNG *.png", "*.png"}, {"Spectrum screen *.scr", "*.scr"}},
    "zx-data",
    "png",
    false,
};

bool WriteScreen(CSession& session, const CItemScreen& screen, const std::string& path, bool scr, std::string& why)
{
    // Asked before either format is written: a path that CardInUseRefusal objects to is left
    // alone, and its text becomes the reason shown to the user.
    if (const std::string refusal = CardInUseRefusal(session, path); !refusal.empty()) {
        why = refusal;
        return false;
    }
    // A .scr is the screen's bytes just as they were read; only the PNG needs the picture drawn.
    if (scr)
        return WriteWholeFile(path, {{screen.bytes.data(), screen.bytes.size()}}, why);
    const CScreenPicture picture = DrawScreenOf(screen);
    BitmapInfoHeader info;
    info.width = picture.width;
    info.height = picture.height;
    info.sizeImage = uint32_t(picture.pixels.size());
    std::vector<uint8_t> png;
    // The file is written only after the encoding has succeeded, so a failed encoding leaves an
    // existing file untouched. Either step gives its reason in `why`.
    return EncodePng(info, picture.pixels.data(), png, why) && WriteWholeFile(path, {{png.data(), png.size()}}, why);
}

std::string SavedName(const CBrowseItem& item, const std::string& extension)
{
    if (item.IsSlot())
        return ScreenFileName(item.slot, item.entry.data(), extension);
    // The file's own extension is replaced: "game.snap" becomes "game.png".
    return fs::path(item.path).stem().string() + extension;
}

// Where the chosen screens go: the folder the command was given, or the
// file the user names (several screens go beside it, under their own names
// and with its extension).
struct CSaveTarget {
    // Just one of folder and single is meant to be filled; SaveScreens tells the two cases apart
    // by which of them is empty.
    std::string folder;
    std::string single;                      // one screen to this file
    bool scr = false;
};

std::optional<CSaveTarget> ChooseTarget(CSession& session, const CBrowseDlg& box, size_t screens)
{
    CSaveTarget target;
    // A folder given with the command settles both place and format, and no file dialog is opened.
    if (!box.m_saveFolder.empty()) {
        target.folder = box.m_saveFolder;
        target.scr = box.m_saveScr;
        return target;
    }
    const std::optional<std::string> path = session.ChooseSaveFile(kSaveScreenQuery);
    if (!path)
        return std::nullopt;
    // The extension of the chosen name decides the format, in upper or lower case: "pic.SCR" is
    // saved as screen memory, and any other ending, or none, as PNG.
    target.scr = ToLower(fs::path(*path).extension().string()) == ".scr";
    // `screens` counts the tiles that have a screen, not the tiles chosen. With three of them and
    // "/tmp/x.scr" picked, the folder is "/tmp", the format .scr, and the name "x" is not used.
    if (screens == 1)
        target.single = *path;
    else
        target.folder = fs::path(*path).parent_path().string();
    return target;
}

// Needs at least one chosen tile, as the message for a choice without screens looks at the first.
// The tiles are copied, then written one after the other; a file that fails is noted and the rest
// still go on.
Outcome SaveScreens(CSession& session, const CBrowseDlg& box)
{
    std::vector<CBrowseItem> chosen;
    size_t screens = 0;
    for (size_t i : box.m_chosen) {
        chosen.push_back(box.m_items.At(i));
        screens += chosen.back().screen.HasScreen() ? 1 : 0;
    }
    // Nothing to ask a file for: the user is told why instead.
    if (screens == 0 && box.m_saveFolder.empty()) {
        const CBrowseItem& item = chosen.front();
        session.Message(chosen.size() == 1 ? Format("%s has no screen: %s", item.Title().c_str(), item.screen.text.c_str())
                                       : std::string("None of the chosen tiles has a screen."));
        // A single tile whose screen could not be read counts as Failed; one that simply has no
        // screen to give is Refused.
        return chosen.size() == 1 && item.screen.fault ? Outcome::Failed : Outcome::Refused;
    }
    const std::optional<CSaveTarget> target = ChooseTarget(session, box, screens);
    if (!target)
        return Outcome::Cancelled;
    const std::string extension = target->scr ? ".scr" : ".png";
    if (!target->folder.empty()) {
        // A folder that cannot be made is not reported here: the writes into it fail one by one
        // and are listed with their reasons.
        std::error_code ignored;
        fs::create_directories(target->folder, ignored);
    }
    int written = 0, skipped = 0;
    std::vector<std::string> failures;
    for (const CBrowseItem& item : chosen) {
        // A picture of the image sequence holds no Spectrum screen memory to save as .scr.
        if (!item.screen.HasScreen() || (target->scr && item.screen.kind != CItemScreen::Kind::Screen)) {
            ++skipped;
            continue;
        }
        // A single target is named only when one chosen tile has a screen, so no second screen can
        // be written over the first.
        const std::string path =
            target->single.empty() ? target->folder + "/" + SavedName(item, extension) : target->single;
        std::string why;
        if (WriteScreen(session, item.screen, path, target->scr, why))
            ++written;
        else
            failures.push_back(path + ": " + why);
    }
    std::string text = target->single.empty()
                           ? Format("%d screens written to %s.", written, target->folder.c_str())
                           : Format("%d screen written to %s.", written, target->single.c_str());
    if (skipped)
        text += Format("\r\n%d without a screen%s passed over.", skipped, target->scr ? " memory" : "");
    for (const std::string& failure : failures)
        text += "\r\nNot written: " + failure;
    // Nothing written to a named file is shown as an error even without a failed write, while a
    // folder run that only passed tiles over stays information.
    session.Message(text, failures.empty() && (written > 0 || target->single.empty()) ? MsgIcon::Information
                                                                                  : MsgIcon::Error);
    session.Ui().ShowResult(Format("%d screens written", written));
    if (!failures.empty())
        return Outcome::Failed;
    // One screen asked for and none written: a picture has no screen memory for a .scr.
    return written == 0 && !target->single.empty() ? Outcome::Refused : Outcome::Done;
}

// ---- The command ----------------------------------------------------------------------

Outcome Act(CSession& session, CBrowseDlg& box)
{
    switch (box.m_action) {
    case CBrowseDlg::kOpen: return Open(session, box);
    case CBrowseDlg::kBackup:
    case CBrowseDlg::kVerify: return RunSlots(session, box);
    case CBrowseDlg::kRestore: {
        // The tiles are read again after a failed restore too, because some slots may have been
        // written before the failure. The outcome of that reading is dropped, so the caller learns
        // how the restore went.
        const Outcome restored = RunSlots(session, box);
        // What the card holds there now is shown anew.
        if (restored != Outcome::Cancelled && box.m_source == CBrowseDlg::kCard)
            Open(session, box);
        return restored;
    }
    case CBrowseDlg::kEditFat: {
        const std::vector<int> slots = box.ChosenSlots();
        // A file tile may yield no chosen slot; the slot a backup's name carries is used then.
        // Both ways need at least one chosen tile, which Allows is asked about before Act is
        // called.
        const int slot = slots.empty() ? box.m_items.At(box.m_chosen.front()).slot : slots.front();
        const Outcome edited = EditFatAt(session, slot);
        // Unlike after a restore, only an edit that ended as Done brings the tiles up to date.
        if (edited == Outcome::Done && box.m_source == CBrowseDlg::kCard)
            Open(session, box);
        return edited;
    }
    case CBrowseDlg::kSaveScreen: return SaveScreens(session, box);
    case CBrowseDlg::kUpload: return UploadSnapshotFile(session, box.m_items.At(box.m_chosen.front()).path);
    default: return Outcome::Done;
    }
}
}  // namespace

// Shows the browser again and again: the dialog closes with an action, Act carries it out, and the
// dialog opens anew until the user closes it. The box lives in the card state and is prepared once
// before the loop, so tiles, choice and texts last from one action to the next.
Outcome BrowseSnapshots(CSession& session)
{
    CBrowseDlg& box = CardState(session).browseDlg;
    box.OnInitDialog();
    // Through the board a look at the card logs in first: a window without a
    // board logged in opens the browser on the folders instead.
    if (CardState(session).ThroughBoard() && !session.Link().loggedIn)
        box.m_source = CBrowseDlg::kFolder;
    // Holds the outcome of the latest action, which is what the command returns: a failed backup
    // followed by Close gives Failed. Closing without any action gives Done.
    std::optional<Outcome> last;
    for (;;) {
        // Reset on every turn, so that a dialog closed without picking anything counts as Close
        // and does not repeat the action before.
        box.m_action = CBrowseDlg::kClose;
        if (!session.Ui().RunModal(box) || box.m_action == CBrowseDlg::kClose)
            return last.value_or(Outcome::Done);
        // An action on tiles that do not allow it is no action (the front
        // end lets none through; a script might).
        const bool opens = box.m_action == CBrowseDlg::kOpen;
        // Open is let through unasked, as it works from the range or the folders and needs no
        // chosen tiles.
        if (!opens && !box.Allows(box.m_action)) {
            last = Outcome::Refused;
            continue;
        }
        last = Act(session, box);
    }
}
