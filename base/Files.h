// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every file the program writes goes through here, and every file it reads
// except pictures, which the picture library opens itself (a BMP with a newer
// header is read here first and handed to it in memory).
//
// Writing is whole or not at all: the bytes go to a new file beside the
// target, which replaces the target only once everything is on disk. A failure
// leaves the target as it was (absent, or its old contents) and no stray file.
// Only a regular file or a new name is ever written: a directory, device,
// FIFO or socket at the path (or at the end of a symbolic link) is refused and
// left exactly as it was. A link keeps leading to its target.
//
// A target that is read-only (no write permission bit, or one the process may
// not write) is refused as a plain open for writing would be, not replaced.
// Parts that a killed process of this program left beside a target
// ("<name>.part<pid>-<n>" of a process no longer alive) go before the next
// save there.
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

// The same rule for a file written piece by piece, of any length: the pieces
// go to the part file beside the target through a small buffer, so that what
// is held in memory does not grow with the file. Commit puts the part file in
// place once all of it is on disk; a writer that fails, is abandoned or goes
// out of scope before Commit removes its part file and leaves the target as
// it was.
class CFileWriter {
public:
    CFileWriter() = default;
    ~CFileWriter();
    CFileWriter(const CFileWriter&) = delete;
    CFileWriter& operator=(const CFileWriter&) = delete;

    // The target checked as WriteWholeFile checks it and the part file made
    // beside it. False (with `why`) when the target is refused or no file
    // can be made there.
    bool Open(const std::string& path, std::string& why);
    // Appends `length` bytes. False (with `why`) once a write failed: the
    // writer is abandoned then, and every later call fails.
    bool Write(const uint8_t* bytes, size_t length, std::string& why);
    bool Write(const std::string& text, std::string& why);
    // The rest written, the part file flushed to the disk and its result
    // checked, then put in place of the target. False (with `why`) when any
    // of it failed: the target stays as it was and the part file goes.
    bool Commit(std::string& why);
    // The part file removed; the target stays as it was.
    void Abandon();
    bool IsOpen() const { return m_fd >= 0; }
    // Bytes handed to Write so far.
    uint64_t Size() const { return m_size; }
    // The file that Commit replaces: the requested path with its links followed.
    const std::string& Target() const { return m_path; }

private:
    bool Drain(std::string& why);
    bool Fail(const char* what, std::string& why);

    int m_fd = -1;
    std::string m_path;                      // the target, links followed
    std::string m_partPath;
    bool m_wasNew = false;
    std::vector<uint8_t> m_buffer;
    uint64_t m_size = 0;
};

// Reads a whole file. False (with `why`) when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& why);

// Reads at most `maximum` bytes from the start of a file; the rest is not
// read. The same checks and reasons as ReadWholeFile.
bool ReadFileStart(const std::string& path, size_t maximum, std::vector<uint8_t>& bytes, std::string& why);

// A file read piece by piece where only part of it is used: opened once (a
// regular file only, as above), its size known, each piece read at its
// offset. Nothing beyond what is asked for is read or held.
class CFileReader {
public:
    CFileReader() = default;
    ~CFileReader();
    CFileReader(const CFileReader&) = delete;
    CFileReader& operator=(const CFileReader&) = delete;

    // False (with `why`) when the file cannot be opened or examined.
    bool Open(const std::string& path, std::string& why);
    uint64_t Size() const { return m_size; }
    // Up to `length` bytes from `offset` into `bytes`; the count read (less at
    // the end of the file), or -1 (with `why`) on a read error.
    int64_t ReadAt(uint64_t offset, uint8_t* bytes, size_t length, std::string& why);

private:
    int m_fd = -1;
    uint64_t m_size = 0;
    std::string m_path;
};

// The name a save dialog makes of a typed name: `typed` itself when it has an
// extension or names something that exists (a device, a file without an
// extension), else `typed` with ".<defaultExt>".
std::string SaveNameOf(const std::string& typed, const std::string& defaultExt);

// True when files can be written into `folder`; false, with `why` ("... is a
// file, not a folder", "... is read-only"), when it is not a folder or not writable.
bool FolderWritable(const std::string& folder, std::string& why);

enum class PathKind {
    Missing, Regular, Directory, CharDevice, BlockDevice, Fifo, Socket, LinkLoop, Unreachable, ThroughAFile
};

// What stands at `path`, following symbolic links (a loop is LinkLoop; a path
// that goes on past a file as if it were a folder, "a.bin/x", is ThroughAFile:
// nothing can stand there; a path that cannot be examined, e.g. for lack of
// rights, is Unreachable).
PathKind KindOfPath(const std::string& path);
// The same, with the system's reason in `why` when `path` could not be
// examined (LinkLoop, Unreachable, ThroughAFile).
PathKind KindOfPath(const std::string& path, std::string& why);
// "a directory", "a FIFO", "a character device", ... for messages.
const char* DescribePathKind(PathKind kind);

// A log written as it goes: the file is started empty and each piece is
// appended at once, so that a run that stops anywhere leaves what it had
// written so far, without the cost of writing the whole file again for each
// piece. Only a regular file or a new name is written, and a read-only one is
// refused, as for WriteWholeFile. Close puts it on disk.
class CAppendingFile {
public:
    CAppendingFile() = default;
    ~CAppendingFile();
    CAppendingFile(const CAppendingFile&) = delete;
    CAppendingFile& operator=(const CAppendingFile&) = delete;

    // False (with `why`) when the file cannot be written.
    bool Open(const std::string& path, std::string& why);
    bool IsOpen() const { return m_fd >= 0; }
    bool Append(const std::string& text, std::string& why);
    // Flushed to the medium and closed; false (with `why`) when the system
    // reports that some of it did not get there.
    bool Close(std::string& why);

private:
    int m_fd = -1;
    std::string m_path;
};
