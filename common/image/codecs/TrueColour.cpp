/*
 * Converts a bitmap to 24 bits by letting DibToQImage decode it and copying the pixels into a new
 * DIB. The source header is used again afterwards, for the resolution alone.
 */
#include "common/image/codecs/TrueColour.h"

#include "common/image/CHImg.h"
#include "common/image/DibPaint.h"

namespace image {

DibHandle ToTwentyFourBits(const DibHandle& dib) {
    const QImage picture = DibToQImage(dib);
    if (picture.isNull()) {
        return {};
    }
    CHImg out;
    if (!out.Create(picture.width(), picture.height(), 24, nullptr)) {
        return {};
    }
    DibHandle result = out.Detach();
    const BITMAPINFOHEADER source = ReadInfoHeader(dib.Lock());
    BITMAPINFOHEADER h = ReadInfoHeader(result.Lock());
    // The new bitmap does not know the source's resolution, so it is carried over by hand.
    h.biXPelsPerMeter = source.biXPelsPerMeter;
    h.biYPelsPerMeter = source.biYPelsPerMeter;
    WriteInfoHeader(result.Lock(), h);
    std::uint8_t* bits = FindDIBBits(result.Lock());
    const auto stride = static_cast<std::size_t>(DibStride(picture.width(), 24));
    for (int y = 0; y < picture.height(); ++y) {
        // The cast relies on DibToQImage giving 32-bit pixels.
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        // QImage rows start at the top, DIB rows at the bottom.
        std::uint8_t* row = bits + static_cast<std::size_t>(picture.height() - 1 - y) * stride;
        for (int x = 0; x < picture.width(); ++x) {
            row[x * 3] = static_cast<std::uint8_t>(qBlue(line[x]));
            row[x * 3 + 1] = static_cast<std::uint8_t>(qGreen(line[x]));
            row[x * 3 + 2] = static_cast<std::uint8_t>(qRed(line[x]));
        }
    }
    return result;
}

} // namespace image
