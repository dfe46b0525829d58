// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The card's sectors straight from an image file or a card reader's block
// device (/dev/sdX, /dev/mmcblkN). A file of 512-byte sectors, sector 0
// first: the same file the simulated board keeps its card in.
//
// A block device is taken only when it is safe to: removable, on a USB or
// MMC bus, or a loop device; none of its partitions mounted; opened
// exclusively. Nothing is written to a device before its store's signature
// has been read from it, unless the user allowed a raw write by name.
// What was found is told in results; the words are the card commands'
// (card/commands/CardTexts.h).

#include "card/exchanges/CardSector.h"

#include <cstdint>
#include <functional>
#include <unistd.h>
#include <memory>
#include <string>

// Where the checks look: the real system, or a fake tree in the tests.
struct CCardSystemPaths {
    std::string sysfs = "/sys";
    std::string mounts = "/proc/self/mounts";
    std::string dev = "/dev";
};

// What the checks found out about a block device.
struct CBlockDeviceInfo {
    std::string name;                        // the whole disk: "sdb", "mmcblk0", "loop3"
    std::string model;                       // vendor and model, or the MMC card's name; may be empty
    int64_t sectors = 0;                     // 512-byte sectors, as the kernel counts them
};

// Whether a block device may be used as a card, and if not, why.
struct CDeviceCheckResult {
    enum class Kind {
        Ok,
        Unchecked,                           // `where`, its entry under sysfs, is missing
        FixedDisk,                           // `name` is not removable, not on a USB or MMC bus
        Held,                                // `name` is held by another layer (`where`: its sysfs folder)
        PartitionHeld,                       // the partition `name` is held by another layer
        MountsUnreadable,                    // `where`, the mount table, cannot be read (`name`: the disk)
        Mounted,                             // `where`, a partition or the disk, is mounted on `target`
    };
    Kind kind = Kind::Ok;
    unsigned major = 0;
    unsigned minor = 0;
    std::string name;
    std::string where;
    std::string target;

    bool ok() const { return kind == Kind::Ok; }
};

// Checks the block device major:minor; `info` is filled either way as far as
// it is known.
CDeviceCheckResult CheckBlockDevice(unsigned major, unsigned minor, const CCardSystemPaths& paths,
                                    CBlockDeviceInfo& info);

// An image file behind a loop device is that device's card: it must not be
// used while the device or a partition of it is mounted or held open by
// another program. Ok when it may, or when no loop device uses the image.
struct CLoopCheckResult {
    enum class Kind {
        Ok,
        Unchecked,                           // the loop device's number cannot be read
        DeviceRefused,                       // the loop device failed `device`'s check
        InUse,                               // the loop device is mounted, or open in another program
    };
    Kind kind = Kind::Ok;
    std::string image;
    std::string loop;                        // "loop3"
    CDeviceCheckResult device;

    bool ok() const { return kind == Kind::Ok; }
};

CLoopCheckResult CheckLoopBacking(const std::string& image, const CCardSystemPaths& paths);

class CCardFile;

// How opening an image or a device as a card went.
struct CCardOpenResult {
    enum class Kind {
        Ok,                                  // `file` is open
        NotFound,                            // stat failed with `error`
        DeviceRefused,                       // a block device that failed `device`'s check
        NotAFile,                            // neither a regular file nor a block device: `mode`
        LoopRefused,                         // an image behind a loop device in use: `loop`
        NoPermission,                        // a device the user may not open
        InUse,                               // mounted, open in another program, or locked
        OpenFailed,                          // open failed with `error`
    };
    Kind kind = Kind::Ok;
    std::string path;
    int error = 0;                           // errno
    unsigned mode = 0;                       // st_mode
    CDeviceCheckResult device;
    CLoopCheckResult loop;
    std::unique_ptr<CCardFile> file;

    bool ok() const { return kind == Kind::Ok; }
};

class CCardFile {
public:
    ~CCardFile();
    CCardFile(const CCardFile&) = delete;
    CCardFile& operator=(const CCardFile&) = delete;

    // The image or device at `path`, checked and opened; `file` is empty
    // when it is refused or cannot be opened.
    static CCardOpenResult Open(const std::string& path, const CCardSystemPaths& paths);

    // One sector, silently: the caller says what failed. `data` is written
    // only on success. A file answers the same every time: no caller repeats.
    CSectorResult Read(int64_t sector, uint8_t* data);
    CSectorResult Write(int64_t sector, const uint8_t* data);
    // What was written to sectors first..first+count-1 is on the medium:
    // flushed and the result checked. IoError when the system says it is not.
    CSectorResult Flush(int64_t first, int64_t count);
    // The range's copy in the page cache dropped, so that the next read of it
    // comes from the medium: a verify reads the card, not what was just
    // handed to the cache. Only after Flush.
    void DropCached(int64_t first, int64_t count);
    // True when `path` is this card: the same file, the device itself, or
    // the image behind the loop device in use.
    bool IsSameFile(const std::string& path) const;
    // The call that puts what was written on the medium (fdatasync); the
    // tests put one in its place that fails when they want it to.
    void SetFlushCall(std::function<int(int fd)> call) { m_flush = std::move(call); }
    bool IsDevice() const { return m_device; }
    bool ReadOnly() const { return m_readOnly; }
    // The device reports itself locked against writing (a card's lock switch).
    bool WriteProtected() const { return m_writeProtected; }
    const std::string& Path() const { return m_path; }
    uint64_t Size() const { return m_size; }
    const CBlockDeviceInfo& Device() const { return m_info; }
    // A device takes writes before its store was found only after the user
    // agreed to a raw write that names it.
    void AllowWritesBeforeStore() { m_storeSeen = true; }

private:
    CCardFile() = default;

    int m_fd = -1;
    std::string m_path;
    CCardSystemPaths m_paths;
    std::function<int(int fd)> m_flush = ::fdatasync;
    uint64_t m_size = 0;
    bool m_device = false;
    bool m_readOnly = false;
    bool m_writeProtected = false;
    bool m_storeSeen = false;
    CBlockDeviceInfo m_info;
};
