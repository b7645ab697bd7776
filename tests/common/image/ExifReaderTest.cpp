/*
 * Checks CExifReader against JPEG files put together in memory. TiffBuilder lays out directories
 * in either byte order, ExifSection wraps the block, and Jpeg adds the start marker, a 640 by 480
 * frame header and a scan. ReadJpeg then runs the reader and gathers the fields, the result and
 * the error text. Offsets inside a block count from its byte order mark, and several tests patch
 * single bytes or name fixed offsets, so a change to the builder's layout has to be carried into
 * them.
 */
#include "common/image/CExifReader.h"

#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

using namespace imagetest;

namespace {

// Directory entries of an Exif block; values longer than four bytes go into a data area after it.
struct Entry {
    std::uint16_t tag;
    // The type code from the TIFF standard: 2 text, 3 and 4 unsigned 16 and 32 bits, 5 a fraction,
    // 7 raw bytes, 9 signed 32 bits, 11 float, 12 double.
    std::uint16_t format;
    // Counts values, not bytes. It is written as given and not compared with value, so a test must
    // keep the two in step or set them apart on purpose.
    std::uint32_t count;
    Bytes value;
};

// Holds nothing but the byte order, so one builder can make any number of blocks. Numbers inside
// an entry's value must come from the same builder to have the block's order.
class TiffBuilder {
public:
    explicit TiffBuilder(bool motorola) : m_motorola(motorola) {}

    Bytes U16(std::uint16_t v) const {
        return m_motorola ? Bytes{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}
                          : Bytes{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    }
    Bytes U32(std::uint32_t v) const {
        return m_motorola ? U16(static_cast<std::uint16_t>(v >> 16)) + U16(static_cast<std::uint16_t>(v & 0xFFFF))
                          : U16(static_cast<std::uint16_t>(v & 0xFFFF)) + U16(static_cast<std::uint16_t>(v >> 16));
    }
    Bytes Rational(std::uint32_t n, std::uint32_t d) const { return U32(n) + U32(d); }

    // The TIFF block: header, the first directory at 8 (or where told), its data, then the sub-directory.
    Bytes Build(const std::vector<Entry>& first, const std::vector<Entry>& sub = {}, std::uint32_t firstOffset = 8,
                std::uint32_t nextLink = 0) const {
        Bytes out = Bytes(m_motorola ? "MM" : "II") + U16(42) + U32(firstOffset);
        // Fills the gap when the directory is placed later than 8. An offset below 8 would cut the
        // header.
        out.resize(firstOffset, '\0');
        std::vector<Entry> entries = first;
        // The link entry is not in the list yet but takes 12 bytes, so Size counts it in advance.
        // For the five camera entries below: 2 + 6 * 12 + 4 + 14 bytes of data = 92, which puts
        // the sub-directory at 100.
        const std::size_t subAt = sub.empty() ? 0 : firstOffset + Size(first, true);
        if (!sub.empty()) {
            entries.push_back({0x8769, 4, 1, U32(static_cast<std::uint32_t>(subAt))});
        }
        out += Directory(entries, firstOffset, nextLink);
        if (!sub.empty()) {
            out.resize(subAt, '\0');
            out += Directory(sub, static_cast<std::uint32_t>(subAt), 0);
        }
        return out;
    }

private:
    // Must use the same limit of four bytes as Directory, or the computed place of the
    // sub-directory would be wrong.
    static std::size_t DataSize(const std::vector<Entry>& entries) {
        std::size_t n = 0;
        for (const Entry& e : entries) {
            n += e.value.size() > 4 ? e.value.size() : 0;
        }
        return n;
    }
    static std::size_t Size(const std::vector<Entry>& entries, bool withSubLink) {
        return 2 + 12 * (entries.size() + (withSubLink ? 1 : 0)) + 4 + DataSize(entries);
    }
    // at is the directory's own place in the block, needed because value offsets count from the
    // block's start. One entry at 8 has its data at 8 + 2 + 12 + 4 = 26.
    Bytes Directory(const std::vector<Entry>& entries, std::uint32_t at, std::uint32_t next) const {
        Bytes dir = U16(static_cast<std::uint16_t>(entries.size()));
        Bytes data;
        std::uint32_t dataAt = at + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
        for (const Entry& e : entries) {
            dir += U16(e.tag) + U16(e.format) + U32(e.count);
            // A value of up to four bytes stands in the entry itself, filled up with zeros behind
            // it, so a 16-bit number is in the first two bytes in both byte orders. A longer one
            // leaves only its offset.
            if (e.value.size() > 4) {
                dir += U32(dataAt + static_cast<std::uint32_t>(data.size()));
                data += e.value;
            } else {
                Bytes v = e.value;
                v.resize(4, '\0');
                dir += v;
            }
        }
        return dir + U32(next) + data;
    }
    bool m_motorola;
};

// The length counts its own two bytes but not the marker, so a 4-byte body gives 6. It has 16
// bits, which limits the body to 65533 bytes.
Bytes Section(std::uint8_t marker, const Bytes& body) {
    const std::size_t length = body.size() + 2;
    return Bytes{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)} +
           body;
}

// The height comes before the width in this header. The three bytes per component are only filler.
Bytes FrameHeader(int w, int h, int components) {
    return Section(0xC0, Bytes{8, static_cast<char>(h >> 8), static_cast<char>(h & 0xFF), static_cast<char>(w >> 8),
                               static_cast<char>(w & 0xFF), static_cast<char>(components)} +
                             Bytes(static_cast<std::size_t>(components) * 3, '\x11'));
}

// The given sections stand before the frame header, so a width of 640 in the result shows that the
// reader got past them.
Bytes Jpeg(const Bytes& sections) {
    return Bytes{'\xFF', '\xD8'} + sections + FrameHeader(640, 480, 3) + Section(0xDA, Bytes(10, '\0')) + "scan";
}

Bytes ExifSection(const Bytes& tiff) {
    return Section(0xE1, Bytes("Exif", 4) + Bytes(2, '\0') + tiff);
}

struct Read {
    ExifImageInfo info{};
    bool ok = false;
    std::string error;
};

// The info is all zero before the reader sees it, so a field still at zero was either left alone
// or set to zero.
Read ReadJpeg(const Bytes& bytes) {
    Read r;
    std::memset(&r.info, 0, sizeof r.info);
    CExifReader reader(&r.info);
    r.ok = reader.ReadJpegSections(U8(bytes), bytes.size());
    r.error = reader.GetLastError();
    return r;
}

} // namespace

TEST(ExifReader, SectionsUpToTheScan) {
    struct Case {
        const char* name;
        Bytes file;
        bool ok;
        const char* error;
    };
    // The frame header's own FF is dropped, so exactly six FF bytes stand before C0, the last of
    // them being the marker's prefix.
    const Bytes padded6 =
        Bytes{'\xFF', '\xD8'} + Bytes(6, '\xFF') + FrameHeader(2, 3, 1).substr(1) + Section(0xDA, Bytes(4, '\0'));
    // One FF more than padded6. The pair pins the limit: six are accepted, seven are not.
    const Bytes padded7 = Bytes{'\xFF', '\xD8', '\xFF'} + padded6.substr(2);
    Bytes tooMany = Bytes{'\xFF', '\xD8'};
    for (int i = 0; i < 20; ++i) {
        tooMany += Section(0xE5, "x");
    }
    // An empty error together with ok false means that the file is refused without a message. The
    // sections cut short state a length of 10 with nothing behind it, or a length of 1, which
    // cannot even cover the length field.
    const Case cases[] = {
        {"not a JPEG", "GIF89a....", false, ""},
        {"six fill bytes", padded6, true, ""},
        {"seven fill bytes", padded7, false, ""},
        {"end of image first", Bytes{'\xFF', '\xD8', '\xFF', '\xD9', 0, 2}, false, ""},
        {"cut after a length", Bytes{'\xFF', '\xD8', '\xFF', '\xE5', 0, 10}, false, "Premature end of file?"},
        {"cut before a marker", Bytes{'\xFF', '\xD8'}, false, "invalid marker"},
        {"length below 2", Bytes{'\xFF', '\xD8', '\xFF', '\xE5', 0, 1}, false, "invalid marker"},
        {"twenty sections", tooMany, false, "Too many sections in jpg file"},
    };
    for (const Case& c : cases) {
        const Read r = ReadJpeg(c.file);
        EXPECT_EQ(r.ok, c.ok) << c.name;
        EXPECT_EQ(r.error, c.error) << c.name;
    }
    const Read plain = ReadJpeg(Jpeg(Section(0xE0, "JFIF")));
    EXPECT_TRUE(plain.ok);
    EXPECT_EQ(plain.info.width, 640);
    EXPECT_EQ(plain.info.height, 480);
    // Three components count as colour.
    EXPECT_EQ(plain.info.isColor, 1);
    EXPECT_EQ(plain.info.process, 0xC0);
    EXPECT_FALSE(plain.info.isExif);
}

TEST(ExifReader, CommentsKeepTheFirstAndCleanTheirBytes) {
    // The carriage return is dropped, the line feed stays and the control byte 01 becomes a
    // question mark. The second comment does not replace or extend the first.
    const Read r = ReadJpeg(Jpeg(Section(0xFE, Bytes("one\r\ntwo\x01", 9)) + Section(0xFE, "second")));
    EXPECT_TRUE(r.ok);
    EXPECT_STREQ(r.info.comments, "one\ntwo?");
}

TEST(ExifReader, CameraDataInEitherByteOrder) {
    for (bool motorola : {false, true}) {
        TiffBuilder t(motorola);
        const std::vector<Entry> first = {
            {0x010F, 2, 6, Bytes("Canon", 6)},  {0x0110, 2, 4, Bytes("EOS", 4)}, {0x0112, 3, 1, t.U16(6)},
            {0x011A, 5, 1, t.Rational(300, 1)}, {0x0128, 3, 1, t.U16(3)},
        };
        // These tags go into the sub-directory, so they are found only if the link added by Build
        // is followed.
        const std::vector<Entry> sub = {
            {0x829A, 5, 1, t.Rational(1, 125)},
            {0x9202, 5, 1, t.Rational(4, 1)},
            {0x8827, 3, 1, t.U16(2)},
            {0x9209, 3, 1, t.U16(0x19)},
            {0x9003, 2, 20, Bytes("2013:09:13 10:00:00", 20)},
            {0xA002, 4, 1, t.U32(4000)},
            {0xA20E, 5, 1, t.Rational(2000, 1)},
            {0xA210, 3, 1, t.U16(2)},
            {0x9286, 7, 14, Bytes("ASCII\0\0\0note  ", 14)},
        };
        const Read r = ReadJpeg(Jpeg(ExifSection(t.Build(first, sub))));
        ASSERT_TRUE(r.ok) << motorola;
        EXPECT_TRUE(r.info.isExif) << motorola << r.error;
        EXPECT_STREQ(r.info.cameraMake, "Canon");
        EXPECT_STREQ(r.info.cameraModel, "EOS");
        EXPECT_EQ(r.info.orientation, 6);
        EXPECT_FLOAT_EQ(r.info.xResolution, 300);
        // Unit 3 is the centimetre, given here as its share of an inch, 1 / 2.54.
        EXPECT_FLOAT_EQ(r.info.resolutionUnit, 0.3937007874f);
        EXPECT_FLOAT_EQ(r.info.exposureTime, 1.0f / 125);
        EXPECT_FLOAT_EQ(r.info.apertureFNumber, 4.0f) << "2 to the half of the aperture value";
        EXPECT_EQ(r.info.isoEquivalent, 400) << "values below 50 times 200";
        EXPECT_EQ(r.info.flashUsed, 1);
        EXPECT_STREQ(r.info.dateTime, "2013:09:13 10:00:00");
        // 4000 pixels at 2000 per unit give 2. The width comes from the Exif entry; the frame's
        // 640 would give 0.32.
        EXPECT_FLOAT_EQ(r.info.ccdWidth, 2.0f);
        // The 8-byte character code in front and the spaces at the end are removed.
        EXPECT_STREQ(r.info.comments, "note");
    }
}

TEST(ExifReader, DamagedBlocksAreRefusedButTheFrameStillCounts) {
    TiffBuilder t(false);
    Bytes badOrder = t.Build({{0x0112, 3, 1, t.U16(1)}});
    badOrder[0] = badOrder[1] = 'X';
    const std::vector<Entry> rotation9 = {{0x0112, 3, 1, t.U16(9)}};
    Bytes pointerOut = t.Build({{0x010F, 2, 40, Bytes(40, 'a')}});
    // Skips the block header (8), the entry count (2) and the entry's tag, format and count (8) to
    // reach the low byte of the offset. It changes from 26 to 112, while the block is only 66
    // bytes long.
    pointerOut[8 + 2 + 8] = '\x70'; // the value's offset, now past the block
    Bytes badFormat = t.Build({{0x0112, 13, 1, t.U16(1)}});
    Bytes hugeCount = t.Build({{0x0112, 3, 1, t.U16(1)}});
    // The directory now claims 65535 entries.
    hugeCount[8] = hugeCount[9] = '\xFF';
    struct Case {
        const char* name;
        Bytes block;
        bool isExif;
        const char* error;
    };
    // A bad orientation only leaves an error, and the block still counts as Exif; the other faults
    // void the whole block.
    const Case cases[] = {
        {"byte order XX", badOrder, false, "Invalid Exif alignment marker."},
        {"first directory at 20", t.Build({{0x0112, 3, 1, t.U16(1)}}, {}, 20), false,
         "Suspicious offset of first IFD value"},
        {"orientation 9", t.Build(rotation9), true, "Undefined rotation value"},
        {"value past the block", pointerOut, false, "Illegal pointer offset value in EXIF."},
        {"format 13", badFormat, false, "Illegal format code in EXIF dir"},
        {"count past the block", hugeCount, false, "Illegally sized directory"},
        {"block too short", Bytes("II*", 3), false, "Invalid Exif start (1)"},
        {"only a byte order", Bytes("II", 2), false, "Invalid Exif start (1)"},
    };
    for (const Case& c : cases) {
        const Read r = ReadJpeg(Jpeg(ExifSection(c.block)));
        EXPECT_TRUE(r.ok) << c.name;
        EXPECT_EQ(r.info.isExif, c.isExif) << c.name;
        EXPECT_EQ(r.error, c.error) << c.name;
        // The frame header comes after the Exif section, so this shows that reading went on.
        EXPECT_EQ(r.info.width, 640) << c.name;
    }
}

TEST(ExifReader, DirectoryLinksEndEvenWhenTheyLoop) {
    TiffBuilder t(false);
    // The first directory names itself as the next one and as its own sub-directory.
    const Bytes looping = t.Build({{0x8769, 4, 1, t.U32(8)}, {0x0112, 3, 1, t.U16(3)}}, {}, 8, 8);
    const Read r = ReadJpeg(Jpeg(ExifSection(looping)));
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.info.isExif);
    EXPECT_EQ(r.info.orientation, 3);
    // A chain deeper than the bound is cut, not followed.
    Bytes chain = t.Build({{0x0112, 3, 1, t.U16(2)}}, {}, 8, 26);
    for (int i = 0; i < 12; ++i) {
        const std::uint32_t at = static_cast<std::uint32_t>(chain.size());
        // Each directory has one entry and is 2 + 12 + 4 = 18 bytes long, so at + 18 is the place
        // of the next. The orientation stays between 1 and 8, so no link in the chain is refused
        // for its value.
        chain += t.U16(1) + t.U16(0x0112) + t.U16(3) + t.U32(1) + t.U16(static_cast<std::uint16_t>(i % 8 + 1)) +
                 t.U16(0) + t.U32(at + 18);
    }
    // The last link needs a target inside the block: an empty directory that links nowhere.
    chain += t.U16(0) + t.U32(0);
    EXPECT_TRUE(ReadJpeg(Jpeg(ExifSection(chain))).info.isExif);
}

TEST(ExifReader, ThumbnailInsideTheBlock) {
    TiffBuilder t(false);
    // Two entries end at 8 + 2 + 24 + 4 = 38, so the thumbnail fits at 40, and its 6 bytes reach
    // exactly to the end of the block.
    Bytes block = t.Build({{0x0201, 4, 1, t.U32(40)}, {0x0202, 4, 1, t.U32(6)}});
    block.resize(40, '\0');
    block += "THUMB!";
    ExifImageInfo info{};
    std::memset(&info, 0, sizeof info);
    CExifReader reader(&info);
    // Kept in a variable so that the file's bytes still exist when thumbnailPointer is read below.
    const Bytes file = Jpeg(ExifSection(block));
    ASSERT_TRUE(reader.ReadJpegSections(U8(file), file.size()));
    ASSERT_EQ(info.thumbnailSize, 6u);
    EXPECT_EQ(Bytes(reinterpret_cast<const char*>(info.thumbnailPointer), 6), "THUMB!");
}

TEST(ExifReader, NumbersBeyondTheirFieldsAreCutOrLeftOut) {
    TiffBuilder t(false);
    // Copies the double in the machine's own byte order, which matches this Intel-order builder on
    // a little-endian machine.
    auto real = [](double v) {
        Bytes b(8, '\0');
        std::memcpy(b.data(), &v, 8);
        return b;
    };
    // A thumbnail offset 2^32 below its place, and NaN, huge and negative numbers for whole-number fields.
    constexpr std::size_t kThumbnailAt = 136;
    // Cut to 32 bits, the first offset would come out as 136 and find the thumbnail after all. The
    // last value is the bit pattern of an infinite float; no check below names its field, only
    // that the block survives it.
    Bytes block = t.Build({{0x0201, 12, 1, real(static_cast<double>(kThumbnailAt) - 4294967296.0)},
                           {0x0202, 4, 1, t.U32(6)},
                           {0x0112, 12, 1, real(std::nan(""))},
                           {0x8827, 9, 1, t.U32(0x80000000u)},
                           {0x9208, 12, 1, real(1e300)},
                           {0x8822, 12, 1, real(-1e300)},
                           {0xA002, 11, 1, t.U32(0x7F800000u)}});
    // Seven entries and four 8-byte values end at 130. A longer block would lose its tail in the
    // resize below.
    ASSERT_LE(block.size(), kThumbnailAt);
    block.resize(kThumbnailAt, '\0');
    block += "THUMB!";
    const Read r = ReadJpeg(Jpeg(ExifSection(block)));
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.info.isExif) << r.error;
    EXPECT_EQ(r.info.thumbnailPointer, nullptr);
    EXPECT_EQ(r.info.thumbnailSize, 0u);
    // NaN becomes 0, which is outside the valid orientations and so leaves the error checked next.
    EXPECT_EQ(r.info.orientation, 0);
    EXPECT_EQ(r.error, "Undefined rotation value");
    // A value below 50 is multiplied by 200, which for this one goes far beyond 32 bits. The
    // result stays at the lowest int instead of wrapping.
    EXPECT_EQ(r.info.isoEquivalent, INT32_MIN);
    EXPECT_EQ(r.info.whiteBalance, INT32_MAX);
    EXPECT_EQ(r.info.exposureProgram, INT32_MIN);
}
