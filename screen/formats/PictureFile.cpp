// SPDX-License-Identifier: GPL-3.0-or-later
// Picture files of any common format, read through FreeImage and scaled onto
// the whole 320 x 256 view.

#include "screen/formats/PictureFile.h"

#include "base/Files.h"
#include "link/Bytes.h"
#include "screen/formats/ScreenMemory.h"

#include <FreeImage.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

// Frees a FreeImage picture on every way out of the loader.
struct CPicture {
    FIBITMAP* dib = nullptr;
    explicit CPicture(FIBITMAP* d) : dib(d) {}
    ~CPicture() { if (dib) FreeImage_Unload(dib); }
    CPicture(const CPicture&) = delete;
    CPicture& operator=(const CPicture&) = delete;
};

// The layouts read directly: standard bitmaps of 1, 4, 8, 16, 24 and 32 bits.
bool ReadableAsIs(FIBITMAP* dib)
{
    if (FreeImage_GetImageType(dib) != FIT_BITMAP)
        return false;
    switch (FreeImage_GetBPP(dib)) {
    case 1: case 4: case 8: case 16: case 24: case 32:
        return true;
    default:
        return false;
    }
}

// Pictures of 16 bits per channel, grey levels of 16 or 32 bits, floating-point
// and the like are brought down to 24-bit colour first; a picture that no
// conversion takes is refused like a file that could not be read.
FIBITMAP* ConvertTo24(FIBITMAP* dib)
{
    if (FIBITMAP* direct = FreeImage_ConvertTo24Bits(dib))
        return direct;
    if (FIBITMAP* standard = FreeImage_ConvertToStandardType(dib, TRUE)) {   // scalar types
        FIBITMAP* colour = FreeImage_ConvertTo24Bits(standard);
        FreeImage_Unload(standard);
        return colour;
    }
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(dib);
    if (type == FIT_RGBF || type == FIT_RGBAF)                               // high dynamic range
        return FreeImage_ToneMapping(dib, FITMO_DRAGO03);
    return nullptr;
}

struct Bgr {
    uint8_t blue, green, red;
};

// Reads the pixels of one picture of a layout that ReadableAsIs accepts.
// FreeImage rows are stored bottom-up, `pitch` bytes apart.
class CPixelReader {
public:
    CPixelReader(FIBITMAP* dib, const BYTE* bits, const BITMAPINFO* info)
        : m_bits(bits),
          m_pitch(FreeImage_GetPitch(dib)),
          m_bpp(info->bmiHeader.biBitCount),
          m_palette(info->bmiColors),        // the full 2^bpp entries for 1, 4 and 8 bits
          m_is565(FreeImage_GetRedMask(dib) == FI16_565_RED_MASK
                  && FreeImage_GetGreenMask(dib) == FI16_565_GREEN_MASK
                  && FreeImage_GetBlueMask(dib) == FI16_565_BLUE_MASK)
    {
    }

    // x from the left, row from the bottom.
    Bgr Pixel(unsigned x, unsigned row) const
    {
        const BYTE* line = m_bits + size_t(row) * m_pitch;
        switch (m_bpp) {
        case 1:
            return FromPalette((line[x / 8] >> (7 - x % 8)) & 0x01);
        case 4:
            return FromPalette((line[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F);   // high nibble first
        case 8:
            return FromPalette(line[x]);
        case 16:
            return From16(uint16_t(line[2 * x] | line[2 * x + 1] << 8));
        case 24:
            return FromBytes(line + 3 * x);
        default:
            return FromBytes(line + 4 * x);  // 32 bits: the alpha byte is not used
        }
    }

private:
    Bgr FromPalette(unsigned index) const
    {
        const RGBQUAD& c = m_palette[index];
        return {c.rgbBlue, c.rgbGreen, c.rgbRed};
    }

    static Bgr FromBytes(const BYTE* p) { return {p[FI_RGBA_BLUE], p[FI_RGBA_GREEN], p[FI_RGBA_RED]}; }

    // Five bits of a channel (six for green in 565) stretched to the full 0..255.
    Bgr From16(uint16_t v) const
    {
        if (m_is565)
            return {Stretch(v & 0x1F, 31), Stretch((v >> 5) & 0x3F, 63), Stretch((v >> 11) & 0x1F, 31)};
        return {Stretch(v & 0x1F, 31), Stretch((v >> 5) & 0x1F, 31), Stretch((v >> 10) & 0x1F, 31)};
    }

    static uint8_t Stretch(unsigned value, unsigned max) { return uint8_t(value * 255 / max); }

    const BYTE* m_bits;
    unsigned m_pitch;
    unsigned m_bpp;
    const RGBQUAD* m_palette;
    bool m_is565;
};

// Nearest neighbour onto the whole view, aspect ratio not kept: each view pixel
// takes the source pixel under its top-left corner, so a picture twice the size
// keeps every second row and column and one half the size shows 2 x 2 blocks.
void ScaleOntoView(const CPixelReader& reader, unsigned width, unsigned height, uint8_t* view)
{
    std::array<unsigned, kViewWidth> column;
    for (int x = 0; x < kViewWidth; ++x)
        column[x] = unsigned(uint64_t(x) * width / kViewWidth);
    for (int y = 0; y < kViewHeight; ++y) {              // y from the top, in both pictures
        const unsigned sourceRow = height - 1 - unsigned(uint64_t(y) * height / kViewHeight);
        uint8_t* out = view + (kViewHeight - 1 - y) * kViewRowBytes;
        for (int x = 0; x < kViewWidth; ++x) {
            const Bgr c = reader.Pixel(column[x], sourceRow);
            *out++ = c.blue;
            *out++ = c.green;
            *out++ = c.red;
        }
    }
}

// A header may claim any size: 98 bytes of BMP can claim 1,476 million x 4
// pixels, 11 GB that the loader would try to allocate before it finds the file
// short. Where the format can be read header first, a picture beyond this is
// refused before its pixels are loaded; 64 million pixels is far more than any
// picture worth showing on a 320 x 256 view.
constexpr uint64_t kMaxPicturePixels = uint64_t(64) << 20;

bool SizeIsSensible(FREE_IMAGE_FORMAT format, const std::string& path)
{
    if (!FreeImage_FIFSupportsNoPixels(format))
        return true;
    CPicture header(FreeImage_Load(format, path.c_str(), FIF_LOAD_NOPIXELS));
    if (!header.dib)
        return false;
    return uint64_t(FreeImage_GetWidth(header.dib)) * FreeImage_GetHeight(header.dib) <= kMaxPicturePixels;
}

// The BMP information headers of today's tools: ImageMagick and others write
// the 108-byte (V4) or 124-byte (V5) header by default, which the picture
// library of this system refuses as damaged. Its first 40 bytes are the plain
// header; the colour masks of a bit-field picture follow it inside.
constexpr uint32_t kBmpV4HeaderSize = 108;
constexpr uint32_t kBmpV5HeaderSize = 124;
constexpr uint32_t kBmpBitFields = 3;
constexpr uint32_t kBmpAlphaBitFields = 6;
constexpr size_t kBmpMasksSize = 12;         // red, green, blue

constexpr size_t kBmpMaxPaletteBytes = 256 * 4;

// The bytes a BMP's pixels take, as its information header describes them:
// rows padded to four bytes, or for a compressed picture the size the header
// gives (never more than its worst case, a two-byte run for each pixel and
// the ends of the rows and of the picture).
uint64_t BmpPixelBytes(const uint8_t* info, uint64_t width, uint64_t height)
{
    const uint32_t bitCount = ReadLe16(info + 14);
    const uint32_t compression = ReadLe32(info + 16);
    if (compression == 0 || compression == kBmpBitFields || compression == kBmpAlphaBitFields)
        return (width * bitCount + 31) / 32 * 4 * height;
    const uint64_t worstCase = 2 * width * height + 2 * height + 2;
    const uint32_t stated = ReadLe32(info + 20);
    return stated == 0 ? worstCase : std::min<uint64_t>(stated, worstCase);
}

// A V4 or V5 BMP rewritten in memory with the plain 40-byte header: the masks
// of a bit-field picture move behind it, where a plain header has them, then
// the palette and the pixels. Only what the picture needs is read: whatever
// the file carries beyond its pixels (a colour profile, or anything at all)
// stays on disk. Nothing for any other file.
std::optional<std::vector<uint8_t>> WithPlainBmpHeader(const std::string& path, std::string& why)
{
    CFileReader file;
    std::vector<uint8_t> start(kBmpFileHeaderSize + kBmpV5HeaderSize);
    if (!file.Open(path, why))
        return std::nullopt;
    const int64_t got = file.ReadAt(0, start.data(), start.size(), why);
    if (got < int64_t(kBmpFileHeaderSize + kBmpV4HeaderSize) || start[0] != 'B' || start[1] != 'M')
        return std::nullopt;
    const uint32_t headerSize = ReadLe32(&start[kBmpFileHeaderSize]);
    if (headerSize != kBmpV4HeaderSize && headerSize != kBmpV5HeaderSize)
        return std::nullopt;
    const uint8_t* info = &start[kBmpFileHeaderSize];
    const int64_t width = int32_t(ReadLe32(info + 4));
    const int64_t height = int32_t(ReadLe32(info + 8));     // negative: rows top-down
    const uint64_t rows = uint64_t(height < 0 ? -height : height);
    const uint64_t pixels = uint64_t(std::max<int64_t>(width, 0)) * rows;
    const uint32_t pixelsAt = ReadLe32(&start[10]);
    const uint32_t headerEnd = kBmpFileHeaderSize + headerSize;
    if (pixels > kMaxPicturePixels || pixelsAt < headerEnd)
        return std::nullopt;

    const uint32_t compression = ReadLe32(info + 16);
    const bool bitFields = compression == kBmpBitFields || compression == kBmpAlphaBitFields;
    const size_t masks = bitFields ? kBmpMasksSize : 0;
    // The palette lies between the header and the pixels; anything there past
    // the largest palette is no part of the picture.
    const size_t palette = std::min<size_t>(pixelsAt - headerEnd, kBmpMaxPaletteBytes);
    const uint64_t pixelBytes =
        std::min<uint64_t>(BmpPixelBytes(info, uint64_t(std::max<int64_t>(width, 0)), rows),
                           file.Size() > pixelsAt ? file.Size() - pixelsAt : 0);

    std::vector<uint8_t> plain(start.begin(), start.begin() + kBmpFileHeaderSize + kBmpInfoHeaderSize);
    WriteLe32(&plain[kBmpFileHeaderSize], kBmpInfoHeaderSize);
    if (bitFields) {
        WriteLe32(&plain[kBmpFileHeaderSize + 16], kBmpBitFields);   // the alpha mask is not used
        plain.insert(plain.end(), info + kBmpInfoHeaderSize, info + kBmpInfoHeaderSize + kBmpMasksSize);
    }
    // A file cut short keeps what it has: the picture library then finds it damaged.
    const size_t paletteAt = plain.size();
    plain.resize(paletteAt + palette + size_t(pixelBytes));
    const int64_t paletteRead = file.ReadAt(headerEnd, &plain[paletteAt], palette, why);
    const int64_t pixelsRead =
        paletteRead < 0 ? -1 : file.ReadAt(pixelsAt, &plain[paletteAt + palette], size_t(pixelBytes), why);
    if (pixelsRead < 0)
        return std::nullopt;
    plain.resize(paletteAt + palette + size_t(pixelsRead));
    WriteLe32(&plain[10], uint32_t(kBmpFileHeaderSize + kBmpInfoHeaderSize + masks + palette));
    WriteLe32(&plain[2], uint32_t(plain.size()));
    return plain;
}

// Loads the picture: a newer BMP header through its plain rewrite, anything
// else from the file. Null, with `why`, when it cannot be read.
FIBITMAP* LoadPicture(FREE_IMAGE_FORMAT format, const std::string& path, std::string& why)
{
    const auto damaged = [&] {
        why = std::string("it cannot be read as a ") + FreeImage_GetFormatFromFIF(format) +
              " picture (damaged, cut short or of another kind)";
        return nullptr;
    };
    if (format == FIF_BMP) {
        std::string unread;
        if (std::optional<std::vector<uint8_t>> plain = WithPlainBmpHeader(path, unread)) {
            FIMEMORY* memory = FreeImage_OpenMemory(plain->data(), DWORD(plain->size()));
            FIBITMAP* dib = memory ? FreeImage_LoadFromMemory(FIF_BMP, memory, 0) : nullptr;
            if (memory)
                FreeImage_CloseMemory(memory);
            return dib ? dib : damaged();
        }
    }
    if (!SizeIsSensible(format, path)) {
        why = std::string("it cannot be read as a ") + FreeImage_GetFormatFromFIF(format) +
              " picture (its header is damaged, or claims more than 64 million pixels)";
        return nullptr;
    }
    FIBITMAP* dib = FreeImage_Load(format, path.c_str(), 0);
    return dib ? dib : damaged();
}

}  // namespace

void InitPictureLibrary()
{
    FreeImage_Initialise(FALSE);
}

void ReleasePictureLibrary()
{
    FreeImage_DeInitialise();
}

// The format is chosen by the file name's extension, not by the content.
bool ReadPictureFile(const std::string& path, uint8_t* view)
{
    std::string why;
    return ReadPictureFile(path, view, why);
}

bool ReadPictureFile(const std::string& path, uint8_t* view, std::string& why)
{
    if (path.empty()) {
        why = "no file was chosen";
        return false;
    }
    const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(path.c_str());
    if (format == FIF_UNKNOWN) {
        why = "its name does not end in the extension of a picture format that can be read";
        return false;
    }
    CPicture loaded(LoadPicture(format, path, why));
    if (!loaded.dib)
        return false;

    CPicture converted(ReadableAsIs(loaded.dib) ? nullptr : ConvertTo24(loaded.dib));
    FIBITMAP* dib = converted.dib ? converted.dib : loaded.dib;
    if (!ReadableAsIs(dib)) {
        why = "its kind of pixels cannot be brought to colours";
        return false;
    }

    const unsigned width = FreeImage_GetWidth(dib);
    const unsigned height = FreeImage_GetHeight(dib);
    const BYTE* bits = FreeImage_GetBits(dib);
    const BITMAPINFO* info = FreeImage_GetInfo(dib);
    if (width == 0 || height == 0 || !bits || !info) {
        why = "the picture has no pixels";
        return false;
    }

    ScaleOntoView(CPixelReader(dib, bits, info), width, height, view);
    return true;
}

bool EncodePng(const BitmapInfoHeader& info, const uint8_t* pixels, std::vector<uint8_t>& png, std::string& why)
{
    // FreeImage keeps rows bottom-up and blue-green-red, as the view does.
    CPicture picture(FreeImage_ConvertFromRawBits(const_cast<BYTE*>(pixels), info.width, info.height,
                                                  (info.width * 3 + 3) / 4 * 4, 24, FI_RGBA_RED_MASK,
                                                  FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE));
    FIMEMORY* memory = FreeImage_OpenMemory();
    BYTE* bytes = nullptr;
    DWORD size = 0;
    const bool encoded = picture.dib && memory && FreeImage_SaveToMemory(FIF_PNG, picture.dib, memory, 0) &&
                         FreeImage_AcquireMemory(memory, &bytes, &size);
    if (encoded)
        png.assign(bytes, bytes + size);
    if (memory)
        FreeImage_CloseMemory(memory);
    if (!encoded)
        why = "the picture library could not make a PNG of it";
    return encoded;
}
