// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Xilinx .bit files: a fixed 13-byte preamble, keyed header fields and the
// configuration bitstream, which runs from after the "e" field's length to
// the end of the file. All numbers in the header are big-endian.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kBitPreambleLength = 13;
extern const uint8_t kBitPreamble[kBitPreambleLength];

// The four texts of the header. Each is kept as the board program's 100-byte
// buffer would keep it: at most 99 characters, ended at its first zero.
struct CBitHeader {
    static constexpr size_t kTextSize = 100;
    std::string designName;                  // key 'a'
    std::string partName;                    // key 'b'
    std::string date;                        // key 'c'
    std::string time;                        // key 'd'

    // Design name and part name on lines of their own, then date and time.
    std::string Summary() const;
};

struct CBitFile {
    enum class Kind { Ok, NotBitFile, NoBitstream };
    Kind kind = Kind::NotBitFile;
    CBitHeader header;
    size_t bitstreamOffset = 0;              // first byte after the "e" field's length
    std::string why;                         // what was wrong, and where, when not Ok

    bool ok() const { return kind == Kind::Ok; }
};

// True when `file` starts with the preamble.
bool HasBitPreamble(const uint8_t* file, size_t size);

// Reads the preamble and the header fields of a whole .bit file. A field longer
// than its text keeps what fits and the rest is skipped; a key byte other than
// 'a' to 'e' is one byte long. A header that reaches the end of the file
// without the "e" key (or ends inside a field) is no bit file.
CBitFile ParseBitFile(const std::vector<uint8_t>& file);
