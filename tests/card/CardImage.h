// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Card images for the tests: made sparse with a store, items of every extent
// laid into them, sectors read and written behind the program's back, the
// slot runs driven through their dialog, and loop devices where the machine
// lets a test make them.

#include "CardSim.h"
#include "card/CardState.h"
#include "card/commands/CardHandlers.h"
#include "card/exchanges/CardFile.h"
#include "card/formats/SlotLogs.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace cardimage {

namespace fs = std::filesystem;


constexpr int64_t kStoreMb = 256;
constexpr int64_t kBase = kStoreMb * Card::kSectorsPerMb;

// Items of every extent, each with its own data and a different sector after it.
struct CItem {
    int slot;
    uint8_t type;
    const char* name;
    int extent;
};
const CItem kItems[] = {
    {1, 1, "Manic", 32}, {2, 2, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 96}, {3, 3, "Scan", 256},
    {4, 4, "Ram", 1024}, {8, 8, "", 256},
};

inline void PutSectors(const std::string& path, int64_t sector, const Bytes& bytes)
{
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(sector * 512);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes GetSectors(const std::string& path, int64_t sector, int count)
{
    Bytes out(size_t(count) * 512);
    std::ifstream f(path, std::ios::binary);
    f.seekg(sector * 512);
    f.read(reinterpret_cast<char*>(out.data()), std::streamsize(out.size()));
    return out;
}

inline Bytes EntryOf(const std::string& path, int64_t base, int slot)
{
    const Bytes fat = GetSectors(path, base + Card::FatSectorOf(slot), 1);
    return Bytes(fat.begin() + Card::EntryOffsetOf(slot), fat.begin() + Card::EntryOffsetOf(slot) + 64);
}

inline void PutEntry(const std::string& path, int64_t base, int slot, const Bytes& entry)
{
    Bytes fat = GetSectors(path, base + Card::FatSectorOf(slot), 1);
    std::copy(entry.begin(), entry.end(), fat.begin() + Card::EntryOffsetOf(slot));
    PutSectors(path, base + Card::FatSectorOf(slot), fat);
}

// The entry zeroed; the first of a FAT sector keeps the sector's header.
inline void ClearEntry(const std::string& path, int64_t base, int slot)
{
    Bytes entry(64, 0);
    if (slot % 8 == 0)
        std::copy_n(EntryOf(path, base, slot).begin(), 2, entry.begin());
    PutEntry(path, base, slot, entry);
}

// An image of `mb` MB (sparse) with an empty store at `base`: the signature
// and a FAT of zeros, as tarvic-sim --format-card makes it.
inline void MakeImage(const std::string& path, int64_t mb, int64_t base = kBase)
{
    { std::ofstream create(path, std::ios::binary); }
    fs::resize_file(path, uint64_t(mb) << 20);
    Bytes signature(512, 0);
    signature[0] = 0x55;
    signature[1] = 0xAA;
    PutSectors(path, base + 1, signature);
}

inline void LayItems(const std::string& path, int64_t base = kBase)
{
    for (const CItem& item : kItems) {
        Bytes entry = MakeEntry(item.type, item.name, item.slot);
        if (item.slot % 8 == 0) {            // the first entry of a sector holds its header
            const Bytes old = EntryOf(path, base, item.slot);
            std::copy_n(old.begin(), 2, entry.begin());
        }
        PutEntry(path, base, item.slot, entry);
        PutSectors(path, base + Card::FirstDataSectorOf(item.slot), Pattern(size_t(item.extent + 1) * 512, item.slot + 50));
    }
}

inline Bytes ItemData(int slot)
{
    for (const CItem& item : kItems)
        if (item.slot == slot)
            return Pattern(size_t(item.extent) * 512, slot + 50);
    return {};
}

inline std::string BackupPath(const CTempDir& dir, const std::string& name)
{
    return dir.File("mmc-backup/" + name);
}

inline std::string Text(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

inline Outcome RunSlots(CScriptedFrontEnd& ui, CCompanionDlg& session, CBackupDlg::Action action, int first, int last,
                 bool changedOnly = false)
{
    ui.dialogs.push_back(AnswerAs<CBackupDlg>([=](CBackupDlg& d) {
        d.m_firstText = std::to_string(first);
        d.m_lastText = std::to_string(last);
        d.m_nextText = "7";
        d.m_changedOnly = changedOnly ? 1 : 0;
        d.OnActionButton(action);
        return true;
    }));
    return BackupRestoreVerify(session);
}

// The program started with no board at all and its card commands on an image.
class CImageBench {
public:
    explicit CImageBench(int64_t mb = 300, int64_t base = kBase) : image(bench.dir.File("card.img"))
    {
        MakeImage(image, mb, base);
        CardState(bench.session).m_noSerialPort = true;
        bench.Start();
        std::string why;
        used = UseCardFile(bench.session, image, why);
        bench.ui.Clear();
    }
    CBench bench{1, false};
    std::string image;
    bool used = false;
};

inline std::string ImageNames(const CTempDir& dir, int slot)
{
    for (const CItem& item : kItems)
        if (item.slot == slot) {
            const Bytes entry = MakeEntry(item.type, item.name, item.slot);
            return BackupPath(dir, MmcFileName(slot, entry.data()));
        }
    return "";
}


// losetup's device for `image`, or "" when this machine does not let the test make one.
inline std::string AttachLoop(const std::string& image)
{
    const std::string command = "losetup --find --show '" + image + "' 2>/dev/null";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out)
        return "";
    char line[256] = {};
    const bool got = std::fgets(line, sizeof line, out) != nullptr;
    const int status = ::pclose(out);
    std::string device = got && status == 0 ? line : "";
    while (!device.empty() && (device.back() == '\n' || device.back() == ' '))
        device.pop_back();
    // Some systems attach loop devices read-only; the test needs one it can write.
    if (!device.empty() && std::system(("blockdev --setrw '" + device + "' 2>/dev/null").c_str()) != 0) {
        (void)!std::system(("losetup -d '" + device + "' 2>/dev/null").c_str());
        device.clear();
    }
    return device;
}

class CLoop {
public:
    explicit CLoop(const std::string& image) : device(AttachLoop(image)) {}
    ~CLoop()
    {
        // A loop device made read-only keeps that flag for its next user.
        if (!device.empty())
            (void)!std::system(("blockdev --setrw '" + device + "' 2>/dev/null; losetup -d '" + device +
                                "' 2>/dev/null")
                                   .c_str());
    }
    std::string device;
};

}  // namespace cardimage

using namespace cardimage;
