// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Browse Snapshots": the items of the card's store, or the snapshot, backup
// and screen files of a folder, each shown by its screen, with the actions
// that can be taken on the tiles chosen. The dialog object holds the items
// and the rules of the grid (the filter, the moves of the arrow keys, which
// actions the chosen tiles allow); the command reads the card and the files
// and runs the actions.
//
// While the command loads the screens the front end shows the items as they
// stand and may read them from another thread: the items live behind a lock,
// each change counted, so that a view fetches only what changed.

#include "base/ModalDlg.h"
#include "card/formats/ItemScreen.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// One tile: a slot of the store or a file.
struct CBrowseItem {
    enum class Origin { Slot, File };
    Origin origin = Origin::Slot;
    int slot = -1;                           // a slot's number; a backup file's slot; -1 for other files
    std::string path;                        // a file's path
    ScreenFileKind fileKind = ScreenFileKind::Other;
    std::string name;                        // the entry's name, or the file's name
    std::string typeText;                    // "48K Snapshot", "Free", ".snap file", ...
    std::string timeText;                    // the entry's saved time, or the file's
    std::array<uint8_t, 64> entry{};         // a slot's (or a backup file's) FAT entry
    bool hasEntry = false;
    bool loaded = false;                     // the screen below is known (else a placeholder)
    CItemScreen screen;
    uint64_t version = 0;                    // the list's change count when it last changed

    bool IsSlot() const { return origin == Origin::Slot; }
    bool IsSnapFile() const { return origin == Origin::File && fileKind == ScreenFileKind::Snap; }
    bool IsBackupFile() const { return origin == Origin::File && fileKind == ScreenFileKind::Mmc && slot >= 0; }
    // A slot or a backup of one, whose type is not "Free".
    bool HoldsItem() const { return hasEntry && entry[2] != 0; }
    // "[0012] Manic": the tile's first line.
    std::string Title() const;
};

// The items, safe to read from another thread while the command fills them in.
class CBrowseList {
public:
    void Assign(std::vector<CBrowseItem> items);
    void SetScreen(size_t index, CItemScreen screen);
    size_t Size() const;
    CBrowseItem At(size_t index) const;
    // The same without the screen's bytes (its kind, text and fault kept):
    // what the rules of the grid look at, cheap for a thousand tiles.
    CBrowseItem Summary(size_t index) const;
    // The list's change count: a new list or a screen loaded moves it on.
    uint64_t Version() const;
    // The items that changed after `version` (their indexes).
    std::vector<size_t> ChangedSince(uint64_t version) const;
    // The tiles the user has in view, told by the front end as they change:
    // their screens are read before the others.
    void SetInView(std::vector<size_t> indexes);
    // The next item whose screen is still to be read: the first of those in
    // view, else the first in order; none when every screen is known.
    std::optional<size_t> NextToRead() const;

private:
    mutable std::mutex m_lock;
    std::vector<CBrowseItem> m_items;
    std::vector<size_t> m_inView;
    uint64_t m_version = 0;
};

class CBrowseDlg : public CModalDlg {
public:
    int ResourceId() const override { return 138; }
    std::string Caption() const override { return "Browse Snapshots"; }

    enum Source { kCard = 0, kFolder = 1 };
    // How the dialog was left: kClose ends the command; the others are done
    // by the command, which then shows the dialog again.
    enum Action {
        kClose = 0,
        kOpen,                               // read the source anew: its list, then the screens
        kBackup,
        kRestore,
        kVerify,
        kEditFat,
        kSaveScreen,
        kUpload,
    };
    // Ranges of slots: those of the store.
    static constexpr int kLastSlot = 8191;
    // The slots shown when the dialog first opens.
    static constexpr int kFirstShown = 0, kLastShown = 255;

    // The first time: the card in use, its first slots; the folders the
    // program keeps its snapshots and backups in.
    void OnInitDialog();

    // ---- The grid's rules ----
    // The items whose title, type or file name hold the filter (any case), in order.
    std::vector<size_t> Shown() const;
    void OnFilterChanged(const std::string& text);
    // Whether the chosen tiles allow `action`: Backup, Restore, Verify and
    // Edit FAT need slots (or backups of slots) of the card that hold an
    // item, Save Screen tiles whose screens are known (those without one
    // are passed over), UpLoad SnapShot one .snap file.
    bool Allows(int action) const;
    // What Enter does with the chosen tiles: a .snap file is uploaded, a
    // backup file verified, a slot's entry edited, a screen file saved as a
    // picture; kClose when nothing fits.
    int DefaultAction() const;
    // An action button: the dialog ends so that the command does it. False
    // (the dialog stays) when the chosen tiles do not allow it.
    bool OnAction(int action);
    // The slots the chosen tiles stand for (a backup file's its slot), in order, once each.
    std::vector<int> ChosenSlots() const;

    // ---- Members ----
    int m_source = kCard;
    std::string m_firstText;                 // the slots shown
    std::string m_lastText;
    int m_first = 0;                         // read from the texts by kOpen
    int m_last = 0;
    // The folders shown ("zx-data" and "mmc-backup" of the start directory
    // unless the user chose another), relative names from the start directory.
    std::vector<std::string> m_folders;
    std::string m_filter;
    std::vector<size_t> m_chosen;            // indexes into the items
    int m_action = kClose;
    bool m_opened = false;                   // some source was read since the dialog first opened
    // Save Screen: where to, without a question (tarvic-cli), and as .scr
    // rather than .png. An empty folder asks for a file.
    std::string m_saveFolder;
    bool m_saveScr = false;

    CBrowseList m_items;
};
