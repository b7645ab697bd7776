#pragma once

#include <QImage>

#include <cstdint>
#include <optional>
#include <string>

// A picture in its stored form inside the form document: a packed device-independent bitmap (header,
// palette, bits). The bytes are kept as read, so a photo that is not changed is written back unchanged;
// decoding and the few transformations the cells need go through QImage.
namespace forms {

class PackedDib {
public:
    PackedDib() = default;
    explicit PackedDib(std::string bytes) : m_bytes(std::move(bytes)) {}

    // A 24-bit bottom-up bitmap of the image; nothing for a null image.
    static std::optional<PackedDib> FromImage(const QImage& image);

    const std::string& Bytes() const { return m_bytes; }
    // The decoded picture, null when the bytes do not hold a bitmap Qt can read.
    QImage ToImage() const;
    // The decoded picture, decoded once and kept for drawing.
    const QImage& Decoded() const;
    // The displayed size from the bitmap header (0 when there is no readable header).
    std::int32_t Width() const;
    std::int32_t Height() const;

    // Whether the header describes a picture that may be decoded: a size within the photo cap, and for
    // uncompressed bits as many bytes as that size needs. A damaged record claiming a huge picture is
    // refused before any pixel is decoded (ToImage gives a null image for it).
    bool HeaderFits() const;
    static constexpr std::int64_t kMaxPhotoPixels = std::int64_t{1} << 24;
    static constexpr std::int32_t kMaxPhotoSide = 8192;

    std::optional<PackedDib> Rotated180() const;
    std::optional<PackedDib> Zoomed(double factor) const;

private:
    std::string m_bytes;
    mutable QImage m_decoded;
    mutable bool m_decodeTried = false;
};

} // namespace forms
