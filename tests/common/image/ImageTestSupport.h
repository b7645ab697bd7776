/*
 * Makes bitmaps and files in memory and turns decoded pictures into plain lists of colours that a
 * test can compare with ==. A usual path goes from MakeDib through a codec to Bytes and back to
 * Pixels, while QtWrite and QtRead put Qt's own codecs on either side of it. Bytes is a
 * std::string, so zero bytes are kept as long as lengths are passed along, and U8 gives the
 * unsigned view that the readers take. TempFolder, WriteFile and ReadFile serve tests that need
 * real files.
 */
#pragma once

#include "common/image/CHImg.h"
#include "common/image/Dib.h"
#include "common/image/DibPaint.h"
#include "platform/ui/core/MessageBox.h"

#include "../QtTestApp.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <gtest/gtest.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

// Small pictures made by the tests themselves, and ways to compare them pixel for pixel.
namespace imagetest {

using Bytes = std::string;

// The pointer is good only while b exists and is not changed.
inline const std::uint8_t* U8(const Bytes& b) {
    return reinterpret_cast<const std::uint8_t*>(b.data());
}

// A bitmap of the depth whose pixel (x, y) (y from the top) is value(x, y): an index at 8 bits or fewer,
// else 0x00RRGGBB. The colour table is given as 0x00RRGGBB entries (grey ramp when empty).
inline DibHandle MakeDib(int w, int h, int bits, const std::function<std::uint32_t(int, int)>& value,
                         std::vector<std::uint32_t> palette = {}) {
    CHImg img;
    // At this depth the block is built by hand: a 40-byte header and rows of w * 4 bytes, which
    // need no padding. The fourth byte of a pixel is not written here.
    if (bits == 32) {
        DibHandle dib = DibHandle::Allocate(40 + static_cast<std::size_t>(w) * 4 * h);
        BITMAPINFOHEADER hdr;
        hdr.biWidth = w;
        hdr.biHeight = h;
        hdr.biBitCount = 32;
        hdr.biSizeImage = static_cast<std::uint32_t>(w * 4 * h);
        hdr.biXPelsPerMeter = hdr.biYPelsPerMeter = 3937;
        image::WriteInfoHeader(dib.Lock(), hdr);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Rows are stored from the bottom, so the top row, y = 0, goes to the last place.
                std::uint8_t* p = dib.Lock() + 40 + static_cast<std::size_t>(h - 1 - y) * w * 4 + x * 4;
                const std::uint32_t c = value(x, y);
                p[0] = c & 0xFF;
                p[1] = (c >> 8) & 0xFF;
                p[2] = (c >> 16) & 0xFF;
            }
        }
        return dib;
    }
    EXPECT_TRUE(img.Create(w, h, bits, nullptr));
    std::uint8_t* p = const_cast<std::uint8_t*>(img.GetDib().Lock());
    const int colours = bits <= 8 ? 1 << bits : 0;
    for (int i = 0; i < colours; ++i) {
        std::uint32_t c = 0;
        if (palette.empty()) {
            // The steps bring the last index to full white: 1 * 255, 15 * 17 and 255 * 1.
            const int step = bits == 1 ? 255 : bits == 4 ? 17 : 1;
            // The product copies the grey into all three channels: index 2 at 4 bits is 34, giving
            // 0x222222.
            c = static_cast<std::uint32_t>(i * step) * 0x010101u;
        } else if (static_cast<std::size_t>(i) < palette.size()) {
            // Table entries beyond the end of a shorter palette stay black.
            c = palette[static_cast<std::size_t>(i)];
        }
        p[40 + i * 4] = c & 0xFF;
        p[40 + i * 4 + 1] = (c >> 8) & 0xFF;
        p[40 + i * 4 + 2] = (c >> 16) & 0xFF;
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (bits <= 8) {
                // CHImg counts rows from the bottom here, hence the same turn as in the 32-bit
                // case.
                img.SetPixelIndex(p, x, h - 1 - y, static_cast<int>(value(x, y)));
            } else {
                img.SetPixelColor(p, x, h - 1 - y, value(x, y));
            }
        }
    }
    return img.Detach();
}

// The picture as 0x00RRGGBB values, row by row from the top.
inline std::vector<std::uint32_t> Pixels(const QImage& image) {
    std::vector<std::uint32_t> out;
    // A null image gives an empty list, which differs from that of any picture with pixels.
    if (image.isNull()) {
        return out;
    }
    // Alpha is ignored: the colour channels as stored.
    const QImage img = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            out.push_back(img.pixel(x, y) & 0xFFFFFFu);
        }
    }
    return out;
}

inline std::vector<std::uint32_t> Pixels(const DibHandle& dib) {
    return Pixels(image::DibToQImage(dib));
}

inline QImage QtRead(const Bytes& bytes, const char* format) {
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // A failed read gives a null image, so its Pixels are empty.
    return reader.read();
}

inline Bytes QtWrite(const QImage& image, const char* format, int compression = -1) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // The default of -1 leaves the choice to Qt's writer.
    if (compression >= 0) {
        writer.setCompression(compression);
    }
    EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
    return Bytes(data.constData(), static_cast<std::size_t>(data.size()));
}

// A test picture with smooth and sharp changes in every channel.
inline QImage Pattern(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The factors make channels climb and then wrap: in the top row red goes from 222 at x
            // = 6 to 3 at x = 7, a sharp edge after a smooth rise.
            img.setPixel(x, y, qRgb((x * 37 + y * 11) & 0xFF, (x * 5 + y * 29) & 0xFF, ((x ^ y) * 13) & 0xFF));
        }
    }
    return img;
}

// A private folder for the files of one test.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = ::testing::TempDir() + "/velm-image-XXXXXX";
        // mkdtemp writes the final name over the X characters, so it needs a writable buffer that
        // ends in a zero.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        m_path = ::mkdtemp(name.data());
    }
    ~TempFolder() {
        // The form with an error code is used so that a failed removal does not throw out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline void WriteFile(const std::string& path, const Bytes& bytes) {
    // The stream is a temporary, so the file is flushed and closed when this statement ends and
    // can be read at once.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty result, the same as an empty file.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::uint16_t Le16(const Bytes& b, std::size_t at) {
    // Each char is made unsigned first; a negative one such as C8 would otherwise fill the upper
    // bits. Both at and at + 1 must lie inside b.
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8));
}

inline std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return Le16(b, at) | (static_cast<std::uint32_t>(Le16(b, at + 2)) << 16);
}

} // namespace imagetest
