#pragma once
// Writing a file whole or not at all: the bytes go to a new file beside the
// target, which replaces the target only once everything is on disk. A failure
// leaves the target as it was (absent, or its old contents) and no stray file.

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
