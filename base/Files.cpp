// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxLinkHops = 40;             // as the kernel allows before ELOOP
// What a CFileWriter holds before it writes: enough to keep the calls few,
// small beside any file it writes piece by piece.
constexpr size_t kWriteBufferBytes = size_t(256) << 10;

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

// No write permission bit at all, or none this process may use: the file is
// read-only to the user, whoever runs the program (root included).
bool ReadOnly(const std::string& path, mode_t mode)
{
    return (mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

// "<base>.part<pid>-<n>": the pid when `name` is such a part of `base`, else 0.
pid_t PartOwner(const std::string& name, const std::string& base)
{
    const std::string prefix = base + ".part";
    if (name.compare(0, prefix.size(), prefix) != 0)
        return 0;
    size_t at = prefix.size();
    long pid = 0;
    size_t digits = 0;
    for (; at < name.size() && std::isdigit(static_cast<unsigned char>(name[at])) && digits < 10; ++at, ++digits)
        pid = pid * 10 + (name[at] - '0');
    if (digits == 0 || at >= name.size() || name[at] != '-' || at + 1 >= name.size())
        return 0;
    for (++at; at < name.size(); ++at)
        if (!std::isdigit(static_cast<unsigned char>(name[at])))
            return 0;
    return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

// Parts that a process of this program left beside `path` when it was killed
// mid-save: only those whose process is gone (a live one may still be writing).
void RemoveStaleParts(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* e = ::readdir(dir)) {
        const pid_t owner = PartOwner(e->d_name, base);
        if (owner == 0 || owner == ::getpid())
            continue;
        if (::kill(owner, 0) != 0 && errno == ESRCH) {
            const std::string part = folder + "/" + e->d_name;
            struct stat st;
            if (::lstat(part.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                ::unlink(part.c_str());
        }
    }
    ::closedir(dir);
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
        kind != PathKind::LinkLoop && kind != PathKind::ThroughAFile) {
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
    std::string why;
    return KindOfPath(path, why);
}

PathKind KindOfPath(const std::string& path, std::string& why)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return KindOfMode(st.st_mode);
    const int error = errno;
    if (error == ENOENT)
        return PathKind::Missing;
    why = std::strerror(error);
    switch (error) {
    case ELOOP: return PathKind::LinkLoop;
    case ENOTDIR: return PathKind::ThroughAFile;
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
    case PathKind::ThroughAFile: return "not there (the path goes on past a file)";
    }
    return "unknown";
}

bool WriteWholeFile(const std::string& requestedPath, const std::vector<CFileChunk>& chunks, std::string& why)
{
    CFileWriter file;
    if (!file.Open(requestedPath, why))
        return false;
    for (const CFileChunk& chunk : chunks)
        if (!file.Write(chunk.bytes, chunk.length, why))
            return false;
    return file.Commit(why);
}

CFileWriter::~CFileWriter()
{
    Abandon();
}

bool CFileWriter::Open(const std::string& requestedPath, std::string& why)
{
    Abandon();
    if (!ResolveTarget(requestedPath, m_path, why))
        return false;
    // A file that is replaced keeps its permissions.
    struct stat old;
    m_wasNew = ::lstat(m_path.c_str(), &old) != 0;
    // The rename would replace a read-only file as easily as any other: it
    // is refused here, as opening it for writing would be.
    if (!m_wasNew && ReadOnly(m_path, old.st_mode)) {
        why = requestedPath + " is read-only; it was left as it was";
        return false;
    }
    RemoveStaleParts(m_path);
    m_fd = CreateBeside(m_path, m_partPath);
    if (m_fd < 0) {
        why = Reason("cannot create a file beside", m_path);
        return false;
    }
    if (!m_wasNew)
        ::fchmod(m_fd, old.st_mode & 07777);
    m_size = 0;
    m_buffer.clear();
    m_buffer.reserve(kWriteBufferBytes);
    return true;
}

bool CFileWriter::Write(const uint8_t* bytes, size_t length, std::string& why)
{
    if (m_fd < 0) {
        why = "the file " + m_path + " is not open for writing";
        return false;
    }
    m_size += length;
    if (m_buffer.size() + length <= kWriteBufferBytes) {
        m_buffer.insert(m_buffer.end(), bytes, bytes + length);
        return true;
    }
    if (!Drain(why))
        return false;
    // A piece larger than the buffer goes out as it is, not through it.
    if (length >= kWriteBufferBytes)
        return WriteAll(m_fd, bytes, length) || Fail("cannot write", why);
    m_buffer.assign(bytes, bytes + length);
    return true;
}

bool CFileWriter::Write(const std::string& text, std::string& why)
{
    return Write(reinterpret_cast<const uint8_t*>(text.data()), text.size(), why);
}

bool CFileWriter::Drain(std::string& why)
{
    const bool written = WriteAll(m_fd, m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    return written || Fail("cannot write", why);
}

bool CFileWriter::Fail(const char* what, std::string& why)
{
    why = Reason(what, m_path);
    Abandon();
    return false;
}

bool CFileWriter::Commit(std::string& why)
{
    if (m_fd < 0) {
        why = "the file " + m_path + " is not open for writing";
        return false;
    }
    if (!Drain(why))
        return false;
    // The data must be on disk before the rename makes it the file's contents.
    if (::fsync(m_fd) != 0)
        return Fail("cannot write", why);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        why = Reason("cannot write", m_path);
        ::unlink(m_partPath.c_str());
        return false;
    }
    if (!PutInPlace(m_partPath, m_path, m_wasNew)) {
        why = Reason("cannot replace", m_path);
        ::unlink(m_partPath.c_str());
        return false;
    }
    return true;
}

void CFileWriter::Abandon()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    ::unlink(m_partPath.c_str());
    m_buffer.clear();
    m_buffer.shrink_to_fit();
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

CFileReader::~CFileReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CFileReader::Open(const std::string& path, std::string& why)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_path = path;
    m_fd = OpenRegular(path, why);
    if (m_fd < 0)
        return false;
    struct stat st;
    if (::fstat(m_fd, &st) != 0) {
        why = Reason("cannot examine", path);
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    m_size = static_cast<uint64_t>(st.st_size);
    return true;
}

int64_t CFileReader::ReadAt(uint64_t offset, uint8_t* bytes, size_t length, std::string& why)
{
    size_t got = 0;
    while (got < length) {
        const ssize_t n = ::pread(m_fd, bytes + got, length - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = Reason("cannot read", m_path);
            return -1;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(got);
}

std::string SaveNameOf(const std::string& typed, const std::string& defaultExt)
{
    if (defaultExt.empty() || typed.empty())
        return typed;
    const size_t slash = typed.rfind('/');
    const std::string last = slash == std::string::npos ? typed : typed.substr(slash + 1);
    const size_t dot = last.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot != 0 && last != "..";
    struct stat st;
    if (hasExtension || last.empty() || ::lstat(typed.c_str(), &st) == 0)
        return typed;
    return typed + "." + defaultExt;
}

bool FolderWritable(const std::string& folder, std::string& why)
{
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) {
        if (errno == ENOENT && ::mkdir(folder.c_str(), 0777) == 0)
            return true;
        why = Reason("cannot use the folder", folder);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        why = folder + " is " + DescribePathKind(KindOfMode(st.st_mode)) + ", not a folder";
        return false;
    }
    if ((st.st_mode & 0222) == 0 || ::access(folder.c_str(), W_OK | X_OK) != 0) {
        why = folder + " is read-only";
        return false;
    }
    return true;
}

CAppendingFile::~CAppendingFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CAppendingFile::Open(const std::string& requestedPath, std::string& why)
{
    std::string path;
    if (!ResolveTarget(requestedPath, path, why))
        return false;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && ReadOnly(path, st.st_mode)) {
        why = requestedPath + " is read-only; it was left as it was";
        return false;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        why = Reason("cannot write", path);
        return false;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = NotRegular(requestedPath, KindOfMode(st.st_mode)) + "; it was left as it was";
        ::close(fd);
        return false;
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    m_path = path;
    return true;
}

bool CAppendingFile::Append(const std::string& text, std::string& why)
{
    if (m_fd < 0) {
        why = "the file is not open";
        return false;
    }
    if (WriteAll(m_fd, reinterpret_cast<const uint8_t*>(text.data()), text.size()))
        return true;
    why = Reason("cannot write", m_path);
    return false;
}

bool CAppendingFile::Close(std::string& why)
{
    if (m_fd < 0)
        return true;
    bool ok = ::fsync(m_fd) == 0;
    if (!ok)
        why = Reason("cannot write", m_path);
    if (::close(m_fd) != 0 && ok) {
        why = Reason("cannot write", m_path);
        ok = false;
    }
    m_fd = -1;
    return ok;
}
