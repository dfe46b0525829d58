// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The .snap snapshot file: one version byte, the memory image, the 18-byte
// register block. Capture writes it, upload and Edit SnapShot read it.

#include "link/MonitorProtocol.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr uint8_t kSnapVersion = 18;         // also the number of register bytes at the end

enum class SnapKind { K16, K48, K128 };

// Where a kind's memory lives on the board and in the file.
struct SnapLayout {
    SnapKind kind;
    const char* name;                        // "16K", "48K", "128K"
    int memoryBytes;                         // N: also the register block's buffer offset
    const char* zxAddress;                   // the transfer field texts for the upload
    const char* length;
};

// The kind follows from D, the number of bytes after the version byte, and
// nothing else: D <= 16,500 is 16K, D <= 49,200 48K, anything longer 128K.
const SnapLayout& SnapLayoutFor(long dataBytes);

// How many register bytes a file of this version carries: older versions
// wrote fewer, and the bytes they lack are read as 0.
int SnapRegisterBytesOf(uint8_t version);

// Whether D bytes after the version byte hold a whole snapshot of the
// layout's kind and this version (its memory image and the register bytes
// its version carries); when not, `why` says so with the numbers.
bool SnapLongEnough(const SnapLayout& layout, uint8_t version, long dataBytes, std::string& why);

// Zeroes the register bytes that a file of `version` does not carry.
void ClearMissingRegisterBytes(uint8_t version, uint8_t* block);

// The most a .snap file may carry after its version byte: the whole transfer
// buffer (32 banks of 16,384 bytes and the register block).
constexpr long kSnapMaxDataBytes = 524306;

// A .snap file as read from disk: its version byte and up to kSnapMaxDataBytes
// after it; a longer file's rest is never read.
struct CSnapFile {
    std::string path;
    uint8_t version = 0;
    std::vector<uint8_t> data;               // everything after the version byte, up to the limit
    uint64_t fileBytes = 0;                  // the whole file's size, however long
    const SnapLayout* layout = nullptr;

    long DataBytes() const { return static_cast<long>(data.size()); }
    int RegisterOffset() const { return layout->memoryBytes; }
};

enum class SnapReadResult { Ok, CannotOpen, Unusable };

// Reads and checks `path`. A file too short for its kind and version (the
// memory image plus the register bytes that its version carries) is Unusable
// and `why` says so with the numbers; the caller tells the user.
SnapReadResult ReadSnapFile(const std::string& path, CSnapFile& snap, std::string& why);

// Writes a .snap file of this version, whole or not at all: the version
// byte, then the `n` bytes after it (the memory image, the register block
// and whatever an older file carried behind it). False with `why` when the
// file could not be written.
bool WriteSnapFile(const std::string& path, const uint8_t* data, size_t n, std::string& why);
