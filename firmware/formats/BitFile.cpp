// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/formats/BitFile.h"

#include "base/TextUtil.h"

#include <algorithm>
#include <cstring>

// Walks a .bit header from front to back: the preamble is compared first, then a cursor steps over
// keys and length-prefixed texts until the 'e' key yields the bitstream's offset. Each length is
// held against the bytes left before anything behind it is read. A failure after the preamble is
// NoBitstream, and the texts read until then stay in the header.
const uint8_t kBitPreamble[kBitPreambleLength] = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F,
                                                  0xF0, 0x0F, 0xF0, 0x00, 0x00, 0x01};

namespace {

constexpr uint8_t kBitstreamKey = 'e';
constexpr size_t kBitstreamLengthBytes = 4;  // ignored: the bitstream runs to the end of the file

// The pointer leads into the caller's header, so the parser fills the field in place. Null means
// the key has no text, and the parser then moves on by that one byte.
std::string* TextFor(CBitHeader& header, uint8_t key)
{
    switch (key) {
    case 'a': return &header.designName;
    case 'b': return &header.partName;
    case 'c': return &header.date;
    case 'd': return &header.time;
    default: return nullptr;
    }
}

// What fits the 100-byte buffer, up to the first zero: a text without its
// terminator still ends at the buffer's last byte.
std::string KeptText(const uint8_t* field, size_t length)
{
    // A field of 300 bytes without a zero keeps 99 characters; "abc", a zero and more bytes keep
    // "abc".
    const size_t room = std::min(length, CBitHeader::kTextSize - 1);
    const auto* end = static_cast<const uint8_t*>(std::memchr(field, 0, room));
    return std::string(reinterpret_cast<const char*>(field), end ? end - field : room);
}

}  // namespace

std::string CBitHeader::Summary() const
{
    return Format("%s\r\n%s\r\n%s - %s", designName.c_str(), partName.c_str(), date.c_str(),
                  time.c_str());
}

bool HasBitPreamble(const uint8_t* file, size_t size)
{
    // The size comes first, so a short or empty file is never read past its end.
    return size >= kBitPreambleLength && std::equal(kBitPreamble, kBitPreamble + kBitPreambleLength, file);
}

CBitFile ParseBitFile(const std::vector<uint8_t>& file)
{
    CBitFile out;
    const size_t size = file.size();
    if (!HasBitPreamble(file.data(), size)) {
        out.why = size < kBitPreambleLength
                      ? Format("the file has %zu bytes, fewer than the %zu of the preamble", size,
                               kBitPreambleLength)
                      : std::string("the first 13 bytes are not the preamble");
        return out;
    }
    size_t at = kBitPreambleLength;
    while (at < size) {
        const size_t keyAt = at;
        const uint8_t key = file[at++];
        if (key == kBitstreamKey) {
            // The cursor is never past the size, so this unsigned subtraction cannot wrap. Exactly
            // four bytes left is still Ok: the offset then equals the file size and the bitstream
            // is empty.
            if (size - at < kBitstreamLengthBytes) {
                out.kind = CBitFile::Kind::NoBitstream;
                out.why = Format("the file ends inside the bitstream length at offset %zu", at);
                return out;
            }
            out.kind = CBitFile::Kind::Ok;
            out.bitstreamOffset = at + kBitstreamLengthBytes;
            return out;
        }
        std::string* text = TextFor(out.header, key);
        if (!text)
            continue;
        if (size - at < 2) {
            out.kind = CBitFile::Kind::NoBitstream;
            out.why = Format("the file ends inside the length of field '%c' at offset %zu", key, keyAt);
            return out;
        }
        // High byte first: 0x01 0x2C is 300.
        const size_t length = (file[at] << 8) | file[at + 1];
        at += 2;
        if (size - at < length) {
            out.kind = CBitFile::Kind::NoBitstream;
            out.why = Format("field '%c' at offset %zu announces %zu bytes, the file holds %zu more",
                             key, keyAt, length, size - at);
            return out;
        }
        *text = KeptText(file.data() + at, length);
        // Steps over the announced length, not the kept one, or the rest of a long text would be
        // read as keys. A repeated key replaces the earlier text.
        at += length;
    }
    out.kind = CBitFile::Kind::NoBitstream;
    out.why = Format("the header ends with the file at offset %zu, without the bitstream key 'e'", size);
    return out;
}
