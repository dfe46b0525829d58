// SPDX-License-Identifier: GPL-3.0-or-later
// A slot entry and the texts typed into "Edit SD/MMC Fat": `FatEntry` read and
// written in place, the entry time shown and typed back (`EntryTimeText`,
// `ParseEntryTime`), the backup file's name made from the entry, and the
// dialog's own rules on a FAT sector of any content.
//
// Input: 64 entry bytes and NUL-separated texts (a time, a name, a header
// value) from the front; a slot number, an offset and spinner moves from the end.

#include "support/FuzzSupport.h"

#include "card/dialogs/FatEditDlg.h"
#include "card/formats/CardLayout.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstring>

namespace {

// Texts come from the front of the input, numbers and moves from its end.
std::string NextText(FuzzedDataProvider& input)
{
    std::string text;
    while (input.remaining_bytes() > 0) {
        const char c = input.ConsumeBytes<char>(1)[0];
        if (c == '\0')
            break;
        text += c;
    }
    return text;
}

void CheckEntry(std::array<uint8_t, Card::kEntrySize> bytes, int slot, const std::string& typed)
{
    FatEntry entry(bytes.data());
    const SlotType type = entry.Type();
    FuzzCheck(!type.Label().empty() && type.FileSuffix() != nullptr, "every type has a label and a suffix");
    FuzzCheck(type.Empty() == (type.Extent() == 0), "only an empty slot has no data");
    FuzzCheck(entry.RawName().size() <= size_t(FatEntry::kNameSize), "the name stays in its 32 bytes");

    // The time as shown reads back to the same bytes while the day of the
    // week is one digit (the editor's text begins with it).
    const std::string shown = EntryTimeText(bytes.data());
    const std::array<uint8_t, 7> back = ParseEntryTime(shown);
    if (bytes[38] <= 9)
        FuzzCheck(std::equal(back.begin(), back.end(), entry.Time()), "a shown time reads back unchanged");
    ParseEntryTime(typed);

    // The backup file's name never leaves the folder and is found again.
    const std::string name = MmcFileName(slot, bytes.data());
    FuzzCheck(name.find('/') == std::string::npos, "no '/' in a backup file's name");
    FuzzCheck(std::none_of(name.begin(), name.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }),
              "no control byte in a backup file's name");
    if (*type.FileSuffix())
        FuzzCheck(IsMmcFileOf(name, slot), "a backup file is found by its slot");
    else if (name.find(".part") == std::string::npos)
        FuzzCheck(IsMmcFileOf(name, slot) || IsSuffixlessBackupOf(name, slot),
                  "a backup saved without a suffix is found by its slot");

    // Names typed or given by the image sequence: as much as fits, read back.
    const std::string expected = typed.substr(0, std::min(typed.find('\0'), size_t(FatEntry::kNameSize)));
    entry.SetNameZeroFilled(typed);
    FuzzCheck(entry.RawName() == expected, "a zero-filled name reads back");
    entry.SetNameAsTyped(typed);
    FuzzCheck(entry.RawName() == expected, "a typed name reads back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    std::array<uint8_t, Card::kEntrySize> entry{};
    const std::vector<uint8_t> head = input.ConsumeBytes<uint8_t>(entry.size());
    std::copy(head.begin(), head.end(), entry.begin());
    const int slot = input.ConsumeIntegralInRange<int>(0, 8191);
    const std::string timeText = NextText(input);
    const std::string nameText = NextText(input);
    const std::string headerText = NextText(input);

    const std::array<uint8_t, Card::kEntrySize> before = entry;
    CheckEntry(entry, slot, timeText);
    CheckEntry(entry, slot, nameText);
    FuzzCheck(entry == before, "checks work on a copy");

    // The FAT editor on a sector made of this entry, at the slot's place.
    CFatEditDlg dlg;
    for (int i = 0; i < Card::kEntriesPerSector; ++i)
        std::memcpy(dlg.m_sector.data() + i * Card::kEntrySize, entry.data(), entry.size());
    dlg.m_fatSector = slot / Card::kEntriesPerSector;
    dlg.m_slotIndex = static_cast<uint8_t>(slot % Card::kEntriesPerSector);
    dlg.m_offsetMb = input.ConsumeIntegralInRange<int>(0, 3840);
    dlg.OnInitDialog();
    dlg.OnHeaderChanged(headerText);
    dlg.OnNameChanged(nameText);
    while (input.remaining_bytes() > 0) {
        const int delta = input.ConsumeBool() ? -1 : 1;
        switch (input.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: dlg.OnSectorSpin(delta); break;
        case 1: dlg.OnSlotSpin(delta); break;
        case 2: dlg.OnTypeSpin(delta); break;
        default: dlg.OnNameChanged(NextText(input)); break;
        }
        FuzzCheck(dlg.m_fatSector >= 0 && dlg.m_fatSector <= CFatEditDlg::kLastFatSector, "FAT sector in range");
        FuzzCheck(dlg.m_slotIndex < Card::kEntriesPerSector, "slot index in range");
        FuzzCheck(dlg.m_nameText.size() <= size_t(FatEntry::kNameSize), "name cut to 32");
    }
    return 0;
}
