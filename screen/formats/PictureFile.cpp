// SPDX-License-Identifier: GPL-3.0-or-later
// Picture files of any common format, read through FreeImage and scaled onto
// the whole 320 x 256 view.

#include "screen/formats/PictureFile.h"

#include "screen/formats/SpectrumScreen.h"

#include <FreeImage.h>

#include <array>
#include <cstdint>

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
    if (!SizeIsSensible(format, path)) {
        why = std::string("it cannot be read as a ") + FreeImage_GetFormatFromFIF(format) +
              " picture (its header is damaged, or claims more than 64 million pixels)";
        return false;
    }
    CPicture loaded(FreeImage_Load(format, path.c_str(), 0));
    if (!loaded.dib) {
        why = std::string("it cannot be read as a ") + FreeImage_GetFormatFromFIF(format) +
              " picture (damaged, cut short or of another kind)";
        return false;
    }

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
