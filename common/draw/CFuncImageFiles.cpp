// The image-file operations of the library's image helpers.
#include "common/draw/CFuncImage.h"

#include "common/image/BmpFileHeader.h"
#include "common/image/CExifReader.h"
#include "common/image/CHImg.h"
#include "common/image/Dib.h"
#include "common/image/ImageFileIo.h"
#include "common/image/ImageFileType.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Palette = std::vector<std::array<std::uint8_t, 3>>; // red, green, blue

// The colours a bitmap of few bits per pixel is reduced to: black and white; the sixteen standard colours;
// the twenty fixed colours of the display with a 6 x 6 x 6 colour cube between them.
Palette DefaultPalette(int bits) {
    // Index 0 is black and 1 is white, so a set bit in a 1-bit file shows white.
    if (bits == 1) {
        return {{0, 0, 0}, {255, 255, 255}};
    }
    Palette sixteen = {{0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},  {0, 0, 128}, {128, 0, 128},
                       {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
                       {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    if (bits == 4) {
        return sixteen;
    }
    // Layout of the 256 entries: 0 to 9 fixed, 10 to 225 the colour cube, 226 to 245 left black,
    // 246 to 255 fixed.
    Palette p(256, {0, 0, 0});
    const Palette fixedLow = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
                              {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {166, 202, 240}};
    const Palette fixedHigh = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
                               {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
    std::copy(fixedLow.begin(), fixedLow.end(), p.begin());
    std::copy(fixedHigh.begin(), fixedHigh.end(), p.begin() + 246);
    // A cube colour lands at 10 + 36r + 6g + b in steps of 51 per channel; r = 5, g = 0, b = 0
    // gives entry 190, pure red.
    int i = 10;
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                p[static_cast<std::size_t>(i++)] = {static_cast<std::uint8_t>(r * 51),
                                                    static_cast<std::uint8_t>(g * 51),
                                                    static_cast<std::uint8_t>(b * 51)};
            }
        }
    }
    return p;
}

// Returns the index of the entry with the smallest squared distance in red, green and blue. The
// strict comparison lets the lower index win a tie: pure red in the 8-bit palette gives 190 from
// the cube, not its duplicate at 249.
int Nearest(const Palette& palette, QRgb c) {
    int best = 0;
    // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry always
    // replaces it.
    long bestDistance = 200000;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const long dr = palette[i][0] - qRed(c);
        const long dg = palette[i][1] - qGreen(c);
        const long db = palette[i][2] - qBlue(c);
        const long d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

} // namespace

std::int32_t CFuncImage::MakeDifRectImage(std::string, std::string, std::string, std::int32_t, std::int32_t) {
    return 0;
}

std::int32_t CFuncImage::BMPToJPG(std::string) {
    return 0;
}

std::int32_t CFuncImage::HImgToCustomFormatFile(std::string, std::string) {
    return 0;
}

std::int32_t CFuncImage::MakeThumbnailImage(const char* source, const char* target, std::int32_t width,
                                            std::int32_t height) {
    if (source == nullptr || target == nullptr || width <= 0 || height <= 0) {
        return 0;
    }
    CHImg picture(source, GetImageFileType(source), false);
    // Must come before the scale, which divides by the picture's display size.
    if (picture.IsEmpty()) {
        return 0;
    }
    // The smaller ratio makes both sides fit: 4000 x 3000 into 200 x 200 gives min(0.05, 0.067) =
    // 0.05, hence 200 x 150. The ratio may exceed 1, so a small picture is enlarged to the box.
    const double scale = std::min(static_cast<double>(width) / picture.GetDisplayWidth(),
                                  static_cast<double>(height) / picture.GetDisplayHeight());
    // A very flat or narrow picture could round to nothing: 1000 x 2 into 100 x 100 has a height
    // of 0.2, which is raised to 1.
    const int w = std::max(1, static_cast<int>(std::lround(picture.GetDisplayWidth() * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(picture.GetDisplayHeight() * scale)));
    DibHandle rendered = picture.CreateCompatibleBitmap(std::min(w, width), std::min(h, height));
    if (rendered.IsNull()) {
        return 0;
    }
    // The scaled bitmap is what gets written; the loaded picture only supplies the JPEG writer.
    return picture.SaveJpeg(rendered, target, image::ApplicationJpegOptions(), false, false) ? 1 : 0;
}

bool CFuncImage::GetImageInfo(std::string_view path, int* width, int* height) {
    std::FILE* file = std::fopen(std::string(path).c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    ExifImageInfo info;
    // Nothing below tests how the reading went, so these zeros are what the caller receives when
    // the reader sets no size.
    std::memset(&info, 0, sizeof info);
    {
        // The reader fills info through the pointer. The inner block ends its life before the file
        // is closed, while both are still valid.
        CExifReader reader(&info);
        reader.ReadJpegSections(file);
    }
    std::fclose(file);
    // Either pointer may be null when the caller wants only one of the sizes.
    if (width) {
        *width = info.width;
    }
    if (height) {
        *height = info.height;
    }
    return true;
}

// Builds the complete file in memory (file header, info header, colour table, rows) and writes it
// in one call at the end. A null bitmap or another depth is refused before anything is written.
bool CFuncImage::HBITMAPToBmp(const gdi::Bitmap& bitmap, std::string_view path, int bits) {
    if (bitmap.IsNull() || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
        return false;
    }
    // One known format of 32 bits per pixel, whatever the source had; the cast of the scan lines
    // to QRgb below depends on it.
    const QImage img = bitmap.Image().convertToFormat(QImage::Format_RGB32);
    const int w = img.width();
    const int h = img.height();
    const Palette palette = bits <= 8 ? DefaultPalette(bits) : Palette();
    // Four bytes for each of the 2^bits colours: 8, 64 or 1024 bytes. Deeper formats have no
    // table.
    const std::size_t tableSize = bits <= 8 ? (std::size_t{4} << bits) : 0;
    const auto stride = static_cast<std::size_t>(image::DibStride(w, bits));
    const std::size_t pixels = stride * static_cast<std::size_t>(h);
    std::string out;
    out.reserve(54 + tableSize + pixels);
    // 54 is the 14-byte file header plus the 40-byte info header. The second number is where the
    // pixels start, for example 54 + 64 = 118 at 4 bits.
    image::AppendBmpFileHeader(out, static_cast<std::uint32_t>(54 + tableSize + pixels),
                               static_cast<std::uint32_t>(54 + tableSize));
    BITMAPINFOHEADER header;
    header.biWidth = w;
    // A positive height declares the rows bottom-up, which the row loop must match.
    header.biHeight = h;
    header.biBitCount = static_cast<std::uint16_t>(bits);
    std::uint8_t raw[image::kInfoHeaderSize];
    image::WriteInfoHeader(raw, header);
    out.append(reinterpret_cast<const char*>(raw), sizeof raw);
    // Table entries are stored blue, green, red, zero, the reverse of the order in Palette.
    for (std::size_t i = 0; i < tableSize / 4; ++i) {
        const auto& c = i < palette.size() ? palette[i] : std::array<std::uint8_t, 3>{0, 0, 0};
        out.push_back(static_cast<char>(c[2]));
        out.push_back(static_cast<char>(c[1]));
        out.push_back(static_cast<char>(c[0]));
        out.push_back('\0');
    }
    std::vector<std::uint8_t> row(stride);
    for (int y = h - 1; y >= 0; --y) {
        // Clearing is needed for each row: pixels of less than a byte are ORed in, and the padding
        // and the fourth byte of 32-bit pixels are never assigned.
        std::fill(row.begin(), row.end(), 0);
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = line[x];
            switch (bits) {
            case 32:
                row[x * 4] = static_cast<std::uint8_t>(qBlue(c));
                row[x * 4 + 1] = static_cast<std::uint8_t>(qGreen(c));
                row[x * 4 + 2] = static_cast<std::uint8_t>(qRed(c));
                break;
            case 24:
                row[x * 3] = static_cast<std::uint8_t>(qBlue(c));
                row[x * 3 + 1] = static_cast<std::uint8_t>(qGreen(c));
                row[x * 3 + 2] = static_cast<std::uint8_t>(qRed(c));
                break;
            case 16:
                // Five bits per channel with the top bit zero: red 255, green 128, blue 0 gives 31
                // << 10 | 16 << 5 | 0 = 0x7E00.
                image::WriteLe16(
                    row.data() + x * 2,
                    static_cast<std::uint16_t>(((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3)));
                break;
            default: {
                const int index = Nearest(palette, c);
                const int perByte = 8 / bits;
                // The leftmost pixel takes the highest bits of its byte. At 4 bits, x = 5 goes to
                // byte 2 with shift 8 - 4 * 2 = 0, the low half; at 8 bits the shift is always 0.
                const int shift = 8 - bits * (x % perByte + 1);
                row[static_cast<std::size_t>(x / perByte)] |= static_cast<std::uint8_t>(index << shift);
                break;
            }
            }
        }
        out.append(reinterpret_cast<const char*>(row.data()), row.size());
    }
    // The writer's failure text stays here; the caller learns only success or failure.
    std::string reason;
    return image::WriteImageFile(path, out, reason);
}

int CFuncImage::CaptureDeskScreen(std::string_view path) {
    // Screens can be reached only while a Qt GUI application object exists.
    if (QGuiApplication::instance() == nullptr) {
        return 0;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return 0;
    }
    // Window 0 stands for the whole screen; only the primary screen is captured.
    const QPixmap shot = screen->grabWindow(0);
    if (!shot.isNull()) {
        // The caller looks for the picture file; the capture's answer is always 0.
        (void)HBITMAPToBmp(gdi::Bitmap(shot.toImage()), path, 24);
    }
    return 0;
}
