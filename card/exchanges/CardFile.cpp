// SPDX-License-Identifier: GPL-3.0-or-later
#include "card/exchanges/CardFile.h"

#include "base/TextUtil.h"
#include "card/formats/CardLayout.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <sstream>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
constexpr int kSectorSize = Card::kSectorSize;

std::string ReadTrimmed(const fs::path& path)
{
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto notSpace = [](char c) { return !std::isspace(static_cast<unsigned char>(c)); };
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
    text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
    return text;
}

bool HasEntries(const fs::path& dir)
{
    std::error_code ec;
    return fs::is_directory(dir, ec) && fs::directory_iterator(dir, ec) != fs::directory_iterator();
}

// The kernel's name of a mounted device: "/dev/disk/by-uuid/..." followed to
// "sdb1"; a name that leads nowhere here is taken as written.
std::string MountedName(const std::string& source)
{
    std::error_code ec;
    const fs::path real = fs::canonical(source, ec);
    return (ec ? fs::path(source) : real).filename().string();
}

// `length` bytes at `at` through pread or pwrite, however many calls they
// take; false when the file or device fails or ends first.
template <class Call, class Byte>
bool Whole(Call call, int fd, Byte* bytes, size_t length, uint64_t at)
{
    size_t done = 0;
    while (done < length) {
        const ssize_t n = call(fd, bytes + done, length - done, off_t(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// The kernel's word that a device takes no writes: the ioctl, or the ro flag
// in sysfs where the ioctl is not answered.
bool DeviceWriteProtected(int fd, const std::string& name, const CCardSystemPaths& paths)
{
    int readOnly = 0;
    if (::ioctl(fd, BLKROGET, &readOnly) == 0)
        return readOnly != 0;
    return ReadTrimmed(fs::path(paths.sysfs) / "block" / name / "ro") == "1";
}
}  // namespace

namespace {
CDeviceCheckResult Refused(CDeviceCheckResult result, CDeviceCheckResult::Kind kind, const std::string& name,
                           const std::string& where = "", const std::string& target = "")
{
    result.kind = kind;
    result.name = name;
    result.where = where;
    result.target = target;
    return result;
}
}  // namespace

CDeviceCheckResult CheckBlockDevice(unsigned major, unsigned minor, const CCardSystemPaths& paths,
                                    CBlockDeviceInfo& info)
{
    using Kind = CDeviceCheckResult::Kind;
    CDeviceCheckResult result;
    result.major = major;
    result.minor = minor;
    std::error_code ec;
    const fs::path link = fs::path(paths.sysfs) / "dev/block" / Format("%u:%u", major, minor);
    const fs::path dir = fs::canonical(link, ec);
    if (ec)
        return Refused(result, Kind::Unchecked, "", link.string());
    // A partition's disk is the folder above it.
    const fs::path disk = fs::exists(dir / "partition") ? dir.parent_path() : dir;
    info.name = disk.filename().string();
    info.sectors = std::atoll(ReadTrimmed(dir / "size").c_str());
    info.model = ReadTrimmed(disk / "device/vendor");
    const std::string model = ReadTrimmed(disk / "device/model");
    info.model += (info.model.empty() || model.empty() ? "" : " ") + model;
    if (info.model.empty())
        info.model = ReadTrimmed(disk / "device/name");   // an MMC card names itself

    const std::string where = disk.string();
    const bool loop = info.name.rfind("loop", 0) == 0;
    const bool removable = ReadTrimmed(disk / "removable") == "1";
    const bool usb = where.find("/usb") != std::string::npos;
    const bool mmc = where.find("/mmc") != std::string::npos;
    if (!loop && !removable && !usb && !mmc)
        return Refused(result, Kind::FixedDisk, info.name);

    // The disk and each of its partitions: none may be mounted or held by
    // another layer (a mapper, a RAID).
    std::vector<std::string> names = {info.name};
    if (HasEntries(disk / "holders"))
        return Refused(result, Kind::Held, info.name, disk.string());
    for (fs::directory_iterator it(disk, ec), end; !ec && it != end; it.increment(ec)) {
        if (!fs::exists(it->path() / "partition"))
            continue;
        names.push_back(it->path().filename().string());
        if (HasEntries(it->path() / "holders"))
            return Refused(result, Kind::PartitionHeld, names.back());
    }
    std::ifstream mounts(paths.mounts);
    if (!mounts)
        return Refused(result, Kind::MountsUnreadable, info.name, paths.mounts);
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream words(line);
        std::string source, target;
        words >> source >> target;
        if (source.rfind("/dev/", 0) != 0)
            continue;
        const std::string name = MountedName(source);
        if (std::find(names.begin(), names.end(), name) != names.end())
            return Refused(result, Kind::Mounted, name, source, target);
    }
    return result;
}

namespace {
bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The loop device whose backing file is `image`: "loop3", or empty.
std::string LoopOf(const struct stat& image, const CCardSystemPaths& paths)
{
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(paths.sysfs) / "block", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("loop", 0) != 0)
            continue;
        std::string backing = ReadTrimmed(it->path() / "loop/backing_file");
        struct stat st {};
        if (!backing.empty() && ::stat(backing.c_str(), &st) == 0 && SameFile(st, image))
            return name;
    }
    return "";
}

// A device held exclusively by someone else (a mount, a mapper, another
// program that opened it for its own): the kernel refuses a second
// exclusive open with EBUSY.
bool HeldExclusively(const std::string& node)
{
    const int fd = ::open(node.c_str(), O_RDONLY | O_CLOEXEC | O_EXCL | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EBUSY;
}
}  // namespace

CLoopCheckResult CheckLoopBacking(const std::string& image, const CCardSystemPaths& paths)
{
    using Kind = CLoopCheckResult::Kind;
    CLoopCheckResult result;
    result.image = image;
    struct stat st {};
    if (::stat(image.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return result;
    result.loop = LoopOf(st, paths);
    if (result.loop.empty())
        return result;
    unsigned major = 0, minor = 0;
    const std::string number = ReadTrimmed(fs::path(paths.sysfs) / "block" / result.loop / "dev");
    if (std::sscanf(number.c_str(), "%u:%u", &major, &minor) != 2) {
        result.kind = Kind::Unchecked;
        return result;
    }
    CBlockDeviceInfo info;
    result.device = CheckBlockDevice(major, minor, paths, info);
    if (!result.device.ok())
        result.kind = Kind::DeviceRefused;
    else if (HeldExclusively(paths.dev + "/" + result.loop))
        result.kind = Kind::InUse;
    return result;
}

CCardFile::~CCardFile()
{
    if (m_fd < 0)
        return;
    // A reader's card may be pulled out next: what was written is on it first.
    if (!m_readOnly)
        ::fsync(m_fd);
    ::close(m_fd);
}

namespace {
CCardOpenResult OpenFailure(CCardOpenResult result, CCardOpenResult::Kind kind, int error = 0)
{
    result.kind = kind;
    result.error = error;
    return result;
}
}  // namespace

CCardOpenResult CCardFile::Open(const std::string& path, const CCardSystemPaths& paths)
{
    using Kind = CCardOpenResult::Kind;
    CCardOpenResult result;
    result.path = path;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return OpenFailure(std::move(result), Kind::NotFound, errno);
    result.mode = st.st_mode;
    std::unique_ptr<CCardFile> file(new CCardFile);
    file->m_path = path;
    file->m_paths = paths;
    if (S_ISBLK(st.st_mode)) {
        file->m_device = true;
        result.device = CheckBlockDevice(major(st.st_rdev), minor(st.st_rdev), paths, file->m_info);
        if (!result.device.ok())
            return OpenFailure(std::move(result), Kind::DeviceRefused);
    } else if (!S_ISREG(st.st_mode)) {
        return OpenFailure(std::move(result), Kind::NotAFile);
    } else if (result.loop = CheckLoopBacking(path, paths); !result.loop.ok()) {
        return OpenFailure(std::move(result), Kind::LoopRefused);
    }

    // A device is opened exclusively: the kernel refuses it while it is
    // mounted, and refuses a mount while it is open here.
    const int exclusive = file->m_device ? O_EXCL : 0;
    // An image without a write permission bit is kept as it is, as every
    // other file the program writes: even root, who may open it for writing.
    const bool modeReadOnly = !file->m_device && (st.st_mode & 0222) == 0;
    file->m_fd = modeReadOnly ? -1 : ::open(path.c_str(), O_RDWR | O_CLOEXEC | exclusive);
    if (modeReadOnly || (file->m_fd < 0 && (errno == EROFS || (errno == EACCES && !file->m_device)))) {
        // A write-protected card, or an image the user may only read.
        file->m_writeProtected = file->m_device && errno == EROFS;
        file->m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | exclusive);
        file->m_readOnly = file->m_fd >= 0;
    }
    if (file->m_fd < 0) {
        const int error = errno;
        if (file->m_device && (error == EACCES || error == EPERM))
            return OpenFailure(std::move(result), Kind::NoPermission, error);
        if (error == EBUSY)
            return OpenFailure(std::move(result), Kind::InUse, error);
        return OpenFailure(std::move(result), Kind::OpenFailed, error);
    }
    // One program at a time on a card: a second one (another tarvic-cli, the
    // window, the simulated board) is refused, with nothing touched.
    if (::flock(file->m_fd, LOCK_EX | LOCK_NB) != 0)
        return OpenFailure(std::move(result), Kind::InUse);
    if (file->m_device && !file->m_readOnly && DeviceWriteProtected(file->m_fd, file->m_info.name, paths)) {
        file->m_readOnly = true;
        file->m_writeProtected = true;
    }
    if (file->m_device) {
        uint64_t bytes = 0;
        if (::ioctl(file->m_fd, BLKGETSIZE64, &bytes) != 0)
            bytes = uint64_t(file->m_info.sectors) * kSectorSize;
        file->m_size = bytes;
    } else {
        file->m_size = uint64_t(st.st_size);
    }
    result.file = std::move(file);
    return result;
}

CSectorResult CCardFile::Read(int64_t sector, uint8_t* data)
{
    CSectorResult result;
    const uint64_t at = uint64_t(sector) * kSectorSize;
    if (sector < 0 || at >= m_size) {
        result.kind = sector < 0 ? CSectorResult::Kind::OutOfRange : CSectorResult::Kind::PastEnd;
        return result;
    }
    // The last sector of an image that ends inside it is read as far as it goes.
    uint8_t buffer[kSectorSize] = {};
    const size_t wanted = size_t(std::min<uint64_t>(kSectorSize, m_size - at));
    if (!Whole(::pread, m_fd, buffer, wanted, at)) {
        result.kind = CSectorResult::Kind::IoError;
        return result;
    }
    std::copy_n(buffer, kSectorSize, data);
    if (sector % Card::kStoreStride == Card::kSignatureSector && Card::HasSignature(data))
        m_storeSeen = true;
    return result;
}

CSectorResult CCardFile::Write(int64_t sector, const uint8_t* data)
{
    CSectorResult result;
    const uint64_t at = uint64_t(sector) * kSectorSize;
    if (sector < 0)
        result.kind = CSectorResult::Kind::OutOfRange;
    else if (m_writeProtected)
        result.kind = CSectorResult::Kind::WriteProtected;
    else if (m_readOnly)
        result.kind = CSectorResult::Kind::ReadOnly;
    else if (m_device && !m_storeSeen)
        result.kind = CSectorResult::Kind::NoStoreSeen;
    else if (at + kSectorSize > m_size)
        result.kind = CSectorResult::Kind::PastEnd;
    else if (!Whole(::pwrite, m_fd, data, kSectorSize, at))
        result.kind = CSectorResult::Kind::IoError;
    return result;
}

CSectorResult CCardFile::Flush(int64_t first, int64_t count)
{
    (void)first;
    (void)count;
    CSectorResult result;
    if (m_readOnly)
        return result;
    // fdatasync reports a failed write-back once: the caller must hear it now,
    // for the item it covers, not at some later flush that finds it cleared.
    int status;
    do
        status = m_flush(m_fd);
    while (status != 0 && errno == EINTR);
    if (status != 0)
        result.kind = CSectorResult::Kind::IoError;
    return result;
}

void CCardFile::DropCached(int64_t first, int64_t count)
{
    if (first < 0 || count <= 0)
        return;
    ::posix_fadvise(m_fd, off_t(first) * kSectorSize, off_t(count) * kSectorSize, POSIX_FADV_DONTNEED);
}

bool CCardFile::IsSameFile(const std::string& path) const
{
    struct stat other {}, mine {};
    if (::stat(path.c_str(), &other) != 0 || ::fstat(m_fd, &mine) != 0)
        return false;
    if (SameFile(other, mine))
        return true;
    if (m_device && S_ISBLK(other.st_mode) && other.st_rdev == mine.st_rdev)
        return true;
    // A loop device's card is the image behind it.
    if (m_device && m_info.name.rfind("loop", 0) == 0) {
        const std::string backing = ReadTrimmed(fs::path(m_paths.sysfs) / "block" / m_info.name / "loop/backing_file");
        struct stat image {};
        if (!backing.empty() && ::stat(backing.c_str(), &image) == 0)
            return SameFile(image, other);
    }
    return false;
}
