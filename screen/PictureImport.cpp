// Picture import: a picture file of any common format scaled onto the whole
// 320 x 256 view, then every colour channel reduced to the board's three levels
// by the two threshold track bars.

#include "screen/PictureLibrary.h"

#include "app/CompanionDlg.h"
#include "app/TextUtil.h"

#include <FreeImage.h>

#include <array>
#include <filesystem>
#include <cstdint>

namespace {

constexpr uint8_t kOff = 0;
constexpr uint8_t kNormal = 180;
constexpr uint8_t kBright = 255;

const CFileQuery kOpenPictureQuery{
    "Open Image File",
    {
        {"NET, BMP, JPG, TARGA, PCD, TIFF, PNG Files", "*.net;*.bmp;*.jpg;*.tga;*.pcd;*.tif;*.tiff;*.png;"},
        {"NET5 Files *.net", "*.net"},
        {"BMP Files *.bmp", "*.bmp"},
        {"JPG Picture Files *.jpg", "*.jpg"},
        {"TARGA Files *.tga *.targa", "*.tga;*.targa"},
        {"PhotoCD Files *.pcd", "*.pcd"},
        {"TIFF Files *.tif *.tiff", "*.tif;*.tiff"},
        {"PNG Files *.png", "*.png"},
    },
    "Net5 Files",
    "BMP",
    true,
};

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

}  // namespace

void InitPictureLibrary()
{
    FreeImage_Initialise(FALSE);
}

void ReleasePictureLibrary()
{
    FreeImage_DeInitialise();
}

// The format is chosen by the file name's extension, not by the content. A file
// that cannot be read changes nothing: the view stays as it was.
bool CCompanionDlg::LoadPicture(const std::string& path)
{
    std::string why;
    return LoadPicture(path, why);
}

bool CCompanionDlg::LoadPicture(const std::string& path, std::string& why)
{
    if (path.empty() || m_sourcePixels.size() < size_t(kViewImageSize)) {
        why = "no file was chosen";
        return false;
    }
    const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(path.c_str());
    if (format == FIF_UNKNOWN) {
        why = "its name does not end in the extension of a picture format that can be read";
        return false;
    }
    CPicture loaded(FreeImage_Load(format, path.c_str(), 0));
    if (!loaded.dib) {
        why = Format("it cannot be read as a %s picture (damaged, cut short or of another kind)",
                     FreeImage_GetFormatFromFIF(format));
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

    ScaleOntoView(CPixelReader(dib, bits, info), width, height, m_sourcePixels.data());
    m_pictureLoaded = true;
    ApplyThresholds();
    return true;
}

// Each channel falls to 0 below the lower threshold, rises to 255 at or above
// the upper one (checked second, so crossed thresholds give only 0 and 255) and
// is 180 between. A pixel with any channel at 255 shows all its lit channels at
// 255, as a bright Spectrum colour does.
//
// This runs on every track-bar notification while the user drags, so the work
// per pixel is table look-ups only: each channel is classed off, normal or
// bright once per value, and the 27 combinations of three classes are resolved
// once per call.
void CCompanionDlg::ApplyThresholds()
{
    if (m_sourcePixels.size() < size_t(kViewImageSize) || m_displayPixels.size() < size_t(kViewImageSize))
        return;
    enum Class : uint8_t { Off, Normal, Bright };
    std::array<uint8_t, 256> blueClass, greenClass, redClass;   // pre-multiplied by 9, 3 and 1
    for (int v = 0; v < 256; ++v) {
        const Class c = v < m_lowThreshold ? Off : v >= m_highThreshold ? Bright : Normal;
        blueClass[v] = uint8_t(9 * c);
        greenClass[v] = uint8_t(3 * c);
        redClass[v] = uint8_t(c);
    }
    std::array<std::array<uint8_t, 3>, 27> colour;
    for (int i = 0; i < 27; ++i) {
        const Class channel[3] = {Class(i / 9), Class(i / 3 % 3), Class(i % 3)};
        const bool bright = channel[0] == Bright || channel[1] == Bright || channel[2] == Bright;
        for (int k = 0; k < 3; ++k)
            colour[i][k] = channel[k] == Off ? kOff : bright ? kBright : kNormal;
    }

    const uint8_t* in = m_sourcePixels.data();
    uint8_t* out = m_displayPixels.data();
    for (int i = 0; i < kViewImageSize; i += 3) {
        const std::array<uint8_t, 3>& c = colour[blueClass[in[i]] + greenClass[in[i + 1]] + redClass[in[i + 2]]];
        out[i] = c[0];
        out[i + 1] = c[1];
        out[i + 2] = c[2];
    }
    BlitView();
}

// A picture that cannot be read leaves the view as it was and shows no box;
// the outcome still says that the command did not do its work.
Outcome CCompanionDlg::OpenPicture()
{
    m_picturePath.clear();
    const std::optional<std::string> chosen = ChooseOpenFile(kOpenPictureQuery);
    if (!chosen)
        return Outcome::Cancelled;           // the path stays empty: nothing is loaded
    m_picturePath = *chosen;
    // No box here; the status bar (tarvic-cli: stderr) tells why.
    std::string why;
    if (LoadPicture(m_picturePath, why))
        return Outcome::Done;
    m_ui->ShowNote(Format("%s was not loaded: %s.",
                          std::filesystem::path(m_picturePath).filename().c_str(), why.c_str()));
    return Outcome::Failed;
}

// Both track bars are read on every notification, whichever of them moved.
Outcome CCompanionDlg::OnThresholdScroll()
{
    UpdateData(true);
    m_lowThreshold = m_controls.lowThreshold;
    m_highThreshold = m_controls.highThreshold;
    // Without a picture there is nothing to reduce: a screen just received
    // must not be overwritten by the empty picture buffer.
    if (m_pictureLoaded)
        ApplyThresholds();
    return Outcome::Done;
}
