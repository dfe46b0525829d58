#include "app/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Reason(const char* what, const std::string& path)
{
    return std::string(what) + " " + path + ": " + std::strerror(errno);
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

// A link keeps leading to the file it named: the new contents replace the
// file it points to, not the link itself.
std::string ResolvedTarget(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string resolved = real;
    std::free(real);
    return resolved;
}

}  // namespace

bool WriteWholeFile(const std::string& requestedPath, const std::vector<CFileChunk>& chunks, std::string& why)
{
    const std::string path = ResolvedTarget(requestedPath);
    std::string tempPath;
    const int fd = CreateBeside(path, tempPath);
    if (fd < 0) {
        why = Reason("cannot create a file beside", path);
        return false;
    }
    // A file that is replaced keeps its permissions.
    struct stat old;
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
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
    if (ok && std::rename(tempPath.c_str(), path.c_str()) != 0) {
        why = Reason("cannot replace", path);
        ok = false;
    }
    if (!ok)
        ::unlink(tempPath.c_str());
    return ok;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& why)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        why = Reason("cannot open", path);
        return false;
    }
    bytes.clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    const bool ok = !std::ferror(f);
    if (!ok)
        why = Reason("cannot read", path);
    std::fclose(f);
    return ok;
}
