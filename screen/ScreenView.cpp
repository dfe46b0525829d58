// The view: the Spectrum display file in the transfer buffer drawn as the centre
// of a 320 x 256 picture, and that picture written out as a BMP file.

#include "app/CompanionDlg.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

// The 256 x 192 screen sits inside a frame of 32 pixels on every side.
constexpr int kFrame = 32;
constexpr int kScreenLines = 192;
constexpr int kScreenColumns = 32;           // character cells per line
constexpr int kBitmapBytes = 6144;           // the attributes follow the bitmap

constexpr uint8_t kNormalLevel = 220;
constexpr uint8_t kBrightLevel = 255;
constexpr uint8_t kBrightBit = 0x40;
constexpr uint8_t kFlashBit = 0x80;

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;

const CFileQuery kSaveBitmapQuery{
    "Save BMP Image",
    {{"BMP *.bmp", "*.bmp"}},
    "zx-data",
    "bmp",
    false,
};

struct Colour {
    uint8_t blue, green, red;
};

// Ink takes its channels from bits 0 (blue), 1 (red) and 2 (green); paper
// from the same three bits shifted up by three.
Colour CellColour(uint8_t bits, uint8_t level)
{
    return {uint8_t(bits & 1 ? level : 0), uint8_t(bits & 4 ? level : 0), uint8_t(bits & 2 ? level : 0)};
}

// One byte of the display file becomes eight pixels. With flash set the cell
// shows ink and paper swapped, held still: there is no blinking.
void DrawCellByte(uint8_t bitmap, uint8_t attribute, uint8_t* out)
{
    const uint8_t level = attribute & kBrightBit ? kBrightLevel : kNormalLevel;
    Colour ink = CellColour(attribute & 7, level);
    Colour paper = CellColour((attribute >> 3) & 7, level);
    if (attribute & kFlashBit)
        std::swap(ink, paper);
    for (int k = 0; k < 8; ++k) {
        const Colour& c = bitmap & (0x80 >> k) ? ink : paper;
        *out++ = c.blue;
        *out++ = c.green;
        *out++ = c.red;
    }
}

// The display file interleaves its lines: line y = 64t + 8r + l lies at 2048t + 256l + 32r.
int LineOffset(int y)
{
    const int third = y / 64;
    const int row = (y / 8) % 8;
    const int line = y % 8;
    return 2048 * third + 256 * line + 32 * row;
}

void PutLe16(uint8_t* at, uint32_t v)
{
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

void PutLe32(uint8_t* at, uint32_t v)
{
    PutLe16(at, v);
    PutLe16(at + 2, v >> 16);
}

// The information header field by field, little-endian whatever the host.
void SerialiseInfo(const BitmapInfoHeader& info, uint8_t* at)
{
    PutLe32(at + 0, info.size);
    PutLe32(at + 4, uint32_t(info.width));
    PutLe32(at + 8, uint32_t(info.height));
    PutLe16(at + 12, info.planes);
    PutLe16(at + 14, info.bitCount);
    PutLe32(at + 16, info.compression);
    PutLe32(at + 20, info.sizeImage);
    PutLe32(at + 24, uint32_t(info.xPelsPerMeter));
    PutLe32(at + 28, uint32_t(info.yPelsPerMeter));
    PutLe32(at + 32, info.clrUsed);
    PutLe32(at + 36, info.clrImportant);
}

// Writes the BMP into a file beside `path` and renames it over `path` only when
// every byte is on disk, so a failed save never leaves a truncated picture
// under the chosen name (nor destroys the file it would have replaced).
// On failure `why` says what went wrong.
bool WriteBmp(const std::string& path, const BitmapInfoHeader& info, const uint8_t* pixels, std::string& why)
{
    uint8_t header[kFileHeaderSize + kInfoHeaderSize] = {'B', 'M'};
    const uint32_t dataOffset = sizeof header;   // no colour table: 24-bit pixels
    PutLe32(header + 2, dataOffset + info.sizeImage);
    PutLe32(header + 10, dataOffset);
    SerialiseInfo(info, header + kFileHeaderSize);

    const std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        why = std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header
              && std::fwrite(pixels, 1, info.sizeImage, f) == info.sizeImage;
    int error = errno;
    if (std::fclose(f) != 0 && ok) {         // a full disk may only show at the close
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        std::remove(temp.c_str());
        why = std::strerror(error);
    }
    return ok;
}

}  // namespace

// The 6,912 bytes must lie wholly inside the transfer buffer. An offset that
// would take them past either end draws nothing new: the view keeps the picture
// it had, since a screen made partly of bytes from outside the buffer would be
// no screen at all. The "Buffer Address" field still shows the offset, so the
// user sees why the view did not change.
void CCompanionDlg::RenderScreen()
{
    ReadTransferFields();
    const long off = m_bufferOffset;
    const bool inside = off >= 0 && off + kScreenFileSize <= long(m_transferBuffer.size());
    if (inside && m_displayPixels.size() >= size_t(kViewImageSize)) {
        const uint8_t* screen = m_transferBuffer.data() + off;
        const uint8_t* attributes = screen + kBitmapBytes;
        for (int y = 0; y < kScreenLines; ++y) {
            const uint8_t* bitmap = screen + LineOffset(y);
            const uint8_t* attr = attributes + kScreenColumns * (y / 8);
            // Rows are stored bottom-up: picture row 32 + y is memory row 223 - y.
            uint8_t* out = m_displayPixels.data() + (kViewHeight - 1 - kFrame - y) * kViewRowBytes + 3 * kFrame;
            for (int c = 0; c < kScreenColumns; ++c, out += 24)
                DrawCellByte(bitmap[c], attr[c], out);
        }
    }
    BlitView();
}

void CCompanionDlg::BlitView()
{
    if (m_displayPixels.size() >= size_t(kViewImageSize))
        m_ui->ShowView(m_displayPixels.data());
}

Outcome CCompanionDlg::SaveBitmap()
{
    const std::optional<std::string> path = ChooseSaveFile(kSaveBitmapQuery);
    if (!path)
        return Outcome::Cancelled;
    std::string why = "the picture buffer is not allocated";
    const bool allocated = m_displayPixels.size() >= m_bitmapInfo.sizeImage;
    if (!allocated || !WriteBmp(*path, m_bitmapInfo, m_displayPixels.data(), why)) {
        Message("The bitmap was not saved.\n" + *path + ": " + why, MsgIcon::Error);
        return Outcome::Failed;
    }
    return Outcome::Done;
}

// `pixels` holds at least info.sizeImage bytes (m_displayPixels holds 246,720).
bool CCompanionDlg::WriteBmpFile(const std::string& path, const BitmapInfoHeader& info, const uint8_t* pixels)
{
    std::string why;
    return WriteBmp(path, info, pixels, why);
}
