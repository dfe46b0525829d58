#pragma once
// Every file the program reads or writes goes through here.
//
// Writing is whole or not at all: the bytes go to a new file beside the
// target, which replaces the target only once everything is on disk. A failure
// leaves the target as it was (absent, or its old contents) and no stray file.
// Only a regular file or a new name is ever written: a directory, device,
// FIFO or socket at the path (or at the end of a symbolic link) is refused and
// left exactly as it was. A link keeps leading to its target.
//
// Reading opens only regular files, without waiting: a FIFO, device or
// directory is refused at once instead of blocking or reading a stream.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CFileChunk {
    const uint8_t* bytes;
    size_t length;
};

// False when the file could not be written whole; `why` then says what failed
// (the system's reason), for the message the caller shows.
bool WriteWholeFile(const std::string& path, const std::vector<CFileChunk>& chunks, std::string& why);

// Reads a whole file. False (with `why`) when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& why);

// Reads at most `maximum` bytes from the start of a file; the rest is not
// read. The same checks and reasons as ReadWholeFile.
bool ReadFileStart(const std::string& path, size_t maximum, std::vector<uint8_t>& bytes, std::string& why);

enum class PathKind { Missing, Regular, Directory, CharDevice, BlockDevice, Fifo, Socket, LinkLoop, Unreachable };

// What stands at `path`, following symbolic links (a loop is LinkLoop; a path
// that cannot be examined, e.g. for lack of rights, is Unreachable).
PathKind KindOfPath(const std::string& path);
// "a directory", "a FIFO", "a character device", ... for messages.
const char* DescribePathKind(PathKind kind);
