#include "app/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxLinkHops = 40;             // as the kernel allows before ELOOP

std::string Reason(const char* what, const std::string& path)
{
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

PathKind KindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return PathKind::Regular;
    if (S_ISDIR(mode))
        return PathKind::Directory;
    if (S_ISCHR(mode))
        return PathKind::CharDevice;
    if (S_ISBLK(mode))
        return PathKind::BlockDevice;
    if (S_ISFIFO(mode))
        return PathKind::Fifo;
    return PathKind::Socket;
}

std::string NotRegular(const std::string& path, PathKind kind)
{
    return path + " is " + DescribePathKind(kind) + ", not a regular file";
}

// Follows symbolic links from `requested` to the name whose contents will be
// replaced. True when that name is a regular file or does not exist yet (a
// dangling link then creates the file it names); false, with `why`, for
// anything else, which is then left alone.
bool ResolveTarget(const std::string& requested, std::string& target, std::string& why)
{
    std::string path = requested;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) {
                target = path;
                return true;
            }
            why = Reason("cannot examine", path);
            return false;
        }
        if (!S_ISLNK(st.st_mode)) {
            if (S_ISREG(st.st_mode)) {
                target = path;
                return true;
            }
            why = NotRegular(requested, KindOfMode(st.st_mode)) + "; it was left as it was";
            return false;
        }
        char next[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), next, sizeof next - 1);
        if (n < 0) {
            why = Reason("cannot follow the link", path);
            return false;
        }
        const std::string link(next, static_cast<size_t>(n));
        if (link.empty() || link[0] == '/') {
            path = link;
        } else {
            const size_t slash = path.rfind('/');
            path = slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
        }
    }
    errno = ELOOP;
    why = Reason("cannot follow", requested);
    return false;
}

// A name beside the target that no other writer uses: same directory, so the
// final rename stays on one file system and replaces the target in one step.
int CreateBeside(const std::string& path, std::string& tempPath)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = path + ".part" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        // 0666 less the umask: the same rights a plainly created file gets.
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Puts the written copy in place. A name that was new must still be free: if
// something appeared there meanwhile, it is not replaced.
bool PutInPlace(const std::string& tempPath, const std::string& path, bool wasNew)
{
    if (wasNew) {
        if (::renameat2(AT_FDCWD, tempPath.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS)   // a file system without the flag: plain rename
            return false;
    }
    return std::rename(tempPath.c_str(), path.c_str()) == 0;
}

// Opens `path` for reading only when it is a regular file. The check comes
// before the open, so a device is never opened (an open may have effects on
// one), and again on the open descriptor, in case the name changed between.
int OpenRegular(const std::string& path, std::string& why)
{
    const PathKind kind = KindOfPath(path);
    if (kind != PathKind::Regular && kind != PathKind::Missing && kind != PathKind::Unreachable &&
        kind != PathKind::LinkLoop) {
        why = NotRegular(path, kind);
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = Reason("cannot open", path);
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        why = Reason("cannot examine", path);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        why = NotRegular(path, KindOfMode(st.st_mode));
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

PathKind KindOfPath(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return KindOfMode(st.st_mode);
    switch (errno) {
    case ENOENT: return PathKind::Missing;
    case ELOOP: return PathKind::LinkLoop;
    default: return PathKind::Unreachable;
    }
}

const char* DescribePathKind(PathKind kind)
{
    switch (kind) {
    case PathKind::Missing: return "not there";
    case PathKind::Regular: return "a regular file";
    case PathKind::Directory: return "a directory";
    case PathKind::CharDevice: return "a character device";
    case PathKind::BlockDevice: return "a block device";
    case PathKind::Fifo: return "a FIFO";
    case PathKind::Socket: return "a socket";
    case PathKind::LinkLoop: return "a loop of symbolic links";
    case PathKind::Unreachable: return "out of reach (no permission to look)";
    }
    return "unknown";
}

bool WriteWholeFile(const std::string& requestedPath, const std::vector<CFileChunk>& chunks, std::string& why)
{
    std::string path;
    if (!ResolveTarget(requestedPath, path, why))
        return false;
    // A file that is replaced keeps its permissions.
    struct stat old;
    const bool wasNew = ::lstat(path.c_str(), &old) != 0;
    std::string tempPath;
    const int fd = CreateBeside(path, tempPath);
    if (fd < 0) {
        why = Reason("cannot create a file beside", path);
        return false;
    }
    if (!wasNew)
        ::fchmod(fd, old.st_mode & 07777);
    bool ok = true;
    for (const CFileChunk& chunk : chunks) {
        if (!WriteAll(fd, chunk.bytes, chunk.length)) {
            why = Reason("cannot write", path);
            ok = false;
            break;
        }
    }
    // The data must be on disk before the rename makes it the file's contents.
    if (ok && ::fsync(fd) != 0) {
        why = Reason("cannot write", path);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        why = Reason("cannot write", path);
        ok = false;
    }
    if (ok && !PutInPlace(tempPath, path, wasNew)) {
        why = Reason("cannot replace", path);
        ok = false;
    }
    if (!ok)
        ::unlink(tempPath.c_str());
    return ok;
}

bool ReadFileStart(const std::string& path, size_t maximum, std::vector<uint8_t>& bytes, std::string& why)
{
    const int fd = OpenRegular(path, why);
    if (fd < 0)
        return false;
    bytes.clear();
    uint8_t chunk[65536];
    bool ok = true;
    while (bytes.size() < maximum) {
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, maximum - bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = Reason("cannot read", path);
            ok = false;
            break;
        }
        if (n == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    return ok;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& why)
{
    return ReadFileStart(path, SIZE_MAX, bytes, why);
}
