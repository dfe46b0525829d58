// SPDX-License-Identifier: GPL-3.0-or-later
#include "card/dialogs/BrowseDlg.h"

#include "base/TextUtil.h"

#include <algorithm>
#include <set>

// Keeps the browser's tiles behind one lock and decides which of them are shown and what may be
// done with the chosen ones. Assign and SetScreen stamp the tiles they touch with a rising change
// count, which ChangedSince compares, so a view can fetch just those. NextToRead picks a tile
// whose screen is still wanted, and SetScreen marks it loaded, which takes it out of that search.
// The dialog's rules work on indexes into the list and look at Summary copies, taking the lock
// anew for each tile.
std::string CBrowseItem::Title() const
{
    if (IsSlot())
        return name.empty() ? Format("[%04d]", slot) : Format("[%04d] %s", slot, name.c_str());
    return name;
}

void CBrowseList::Assign(std::vector<CBrowseItem> items)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // One new count serves the whole list: if it was 7, every tile gets 8, and ChangedSince(7)
    // returns them all.
    ++m_version;
    for (CBrowseItem& item : items)
        item.version = m_version;
    m_items = std::move(items);
    // These indexes pointed into the former list and would favour unrelated tiles in the new one.
    m_inView.clear();
}

void CBrowseList::SetScreen(size_t index, CItemScreen screen)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // An index past the end, as after a shorter list was assigned, is dropped without moving the
    // count.
    if (index >= m_items.size())
        return;
    CBrowseItem& item = m_items[index];
    item.screen = std::move(screen);
    item.loaded = true;
    item.version = ++m_version;
}

size_t CBrowseList::Size() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_items.size();
}

CBrowseItem CBrowseList::At(size_t index) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    // A copy leaves the lock, never a reference. An index out of range gives a default tile: slot
    // -1, no entry, not loaded.
    return index < m_items.size() ? m_items[index] : CBrowseItem{};
}

CBrowseItem CBrowseList::Summary(size_t index) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (index >= m_items.size())
        return {};
    const CBrowseItem& item = m_items[index];
    CBrowseItem summary;
    summary.origin = item.origin;
    summary.slot = item.slot;
    summary.path = item.path;
    summary.fileKind = item.fileKind;
    summary.name = item.name;
    summary.typeText = item.typeText;
    summary.timeText = item.timeText;
    summary.entry = item.entry;
    summary.hasEntry = item.hasEntry;
    summary.loaded = item.loaded;
    summary.screen.kind = item.screen.kind;
    summary.screen.text = item.screen.text;
    summary.screen.fault = item.screen.fault;
    summary.version = item.version;
    return summary;
}

uint64_t CBrowseList::Version() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_version;
}

std::vector<size_t> CBrowseList::ChangedSince(uint64_t version) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<size_t> changed;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].version > version)
            changed.push_back(i);
    return changed;
}

void CBrowseList::SetInView(std::vector<size_t> indexes)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_inView = std::move(indexes);
}

std::optional<size_t> CBrowseList::NextToRead() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    // The view's indexes may be out of date, so each is checked against the list before use.
    for (size_t i : m_inView)
        if (i < m_items.size() && !m_items[i].loaded)
            return i;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (!m_items[i].loaded)
            return i;
    return std::nullopt;
}

void CBrowseDlg::OnInitDialog()
{
    m_source = kCard;
    m_firstText = Format("%d", kFirstShown);
    m_lastText = Format("%d", kLastShown);
    m_folders = {"zx-data", "mmc-backup"};
    m_filter.clear();
    m_chosen.clear();
    m_action = kClose;
    m_opened = false;
    m_saveFolder.clear();
    m_saveScr = false;
    // Emptying through Assign moves the change count on instead of resetting it, so a version
    // remembered by a view never lies ahead of the list.
    m_items.Assign({});
}

std::vector<size_t> CBrowseDlg::Shown() const
{
    const std::string filter = ToLower(m_filter);
    std::vector<size_t> shown;
    const size_t count = m_items.Size();
    for (size_t i = 0; i < count; ++i) {
        if (filter.empty()) {
            shown.push_back(i);
            continue;
        }
        const CBrowseItem item = m_items.Summary(i);
        // The line breaks keep a filter from matching across the end of one text and the start of
        // the next.
        const std::string text = ToLower(item.Title() + "\n" + item.typeText + "\n" + item.path);
        if (text.find(filter) != std::string::npos)
            shown.push_back(i);
    }
    return shown;
}

void CBrowseDlg::OnFilterChanged(const std::string& text)
{
    m_filter = text;
    // A tile the filter hides is no longer chosen: an action must not reach
    // what the user cannot see.
    const std::vector<size_t> shown = Shown();
    const std::set<size_t> visible(shown.begin(), shown.end());
    m_chosen.erase(std::remove_if(m_chosen.begin(), m_chosen.end(), [&](size_t i) { return !visible.count(i); }),
                   m_chosen.end());
}

std::vector<int> CBrowseDlg::ChosenSlots() const
{
    // The set sorts and merges: slot 12 chosen together with its backup file gives 12 once.
    std::set<int> slots;
    for (size_t i : m_chosen) {
        const CBrowseItem item = m_items.Summary(i);
        if ((item.IsSlot() || item.IsBackupFile()) && item.HoldsItem())
            slots.insert(item.slot);
    }
    return {slots.begin(), slots.end()};
}

bool CBrowseDlg::Allows(int action) const
{
    // all_of is true for an empty range, so without this test Backup or Verify would be allowed
    // with nothing chosen.
    if (m_chosen.empty())
        return false;
    std::vector<CBrowseItem> chosen;
    for (size_t i : m_chosen)
        chosen.push_back(m_items.Summary(i));
    auto all = [&](auto rule) { return std::all_of(chosen.begin(), chosen.end(), rule); };
    auto slotOrBackup = [](const CBrowseItem& item) {
        return (item.IsSlot() || item.IsBackupFile()) && item.HoldsItem();
    };
    switch (action) {
    case kBackup: return all([](const CBrowseItem& item) { return item.IsSlot() && item.HoldsItem(); });
    case kRestore:
    case kVerify: return all(slotOrBackup);
    case kEditFat: return chosen.size() == 1 && (chosen[0].IsSlot() || chosen[0].IsBackupFile());
    case kSaveScreen:
        // Tiles whose screen is known; those without one are passed over, and counted.
        return all([](const CBrowseItem& item) { return item.loaded; });
    case kUpload: return chosen.size() == 1 && chosen[0].IsSnapFile();
    default: return false;
    }
}

int CBrowseDlg::DefaultAction() const
{
    // The order decides: a backup file that holds an item allows both Verify and Edit FAT, and
    // Verify is met first.
    for (int action : {kUpload, kVerify, kEditFat, kSaveScreen}) {
        if (!Allows(action))
            continue;
        // A slot of the card is edited rather than verified: its backup may not exist.
        if (action == kVerify && m_items.Summary(m_chosen.front()).IsSlot())
            continue;
        return action;
    }
    return kClose;
}

bool CBrowseDlg::OnAction(int action)
{
    // Close and Open do not depend on the chosen tiles. A refused action leaves m_action as it
    // was.
    if (action != kClose && action != kOpen && !Allows(action))
        return false;
    m_action = action;
    return true;
}
