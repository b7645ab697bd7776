/*
 * Reads the sections of a JPEG file up to the start of its image data and fills an ExifImageInfo
 * with the picture's size, comment and camera data. A file or a memory block is wrapped in a
 * Source, and ReadSections hands the sections to ProcessFrameHeader, ProcessComment or
 * ProcessExif. ProcessExif settles the byte order, on which Get16 and Get32 depend, and
 * ReadDirectory then walks the linked directories. The thumbnail is not copied: its pointer leads
 * into the block that was read, so that block must stay alive while the pointer is used.
 */
#include "common/image/CExifReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Bytes of one component, indexed by the format code of a directory entry. Code 0 has no size, so
// such an entry has no value.
constexpr int kFormatBytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
// The last index of the table above; ReadDirectory refuses a higher code before it looks up the
// size.
constexpr int kMaxFormat = 12;

constexpr int kMarkerSos = 0xDA;
constexpr int kMarkerEoi = 0xD9;
constexpr int kMarkerCom = 0xFE;
constexpr int kMarkerApp0 = 0xE0;
constexpr int kMarkerApp1 = 0xE1;

bool IsFrameHeader(int marker) {
    // C4 (Huffman tables), C8 (reserved) and CC (arithmetic coding conditions) lie in the range of
    // the frame headers but are none.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Inches per unit of the two resolution-unit tags; other values leave the field as it was.
void SetInchesPerUnit(float& field, int unit) {
    switch (unit) {
    case 1:
    case 2:
        field = 1.0f;
        break;
    case 3:
        // One centimetre is 1 / 2.54 = 0.3937 inches; the next two cases are the millimetre and
        // the micrometre.
        field = 0.3937007874f;
        break;
    case 4:
        field = 0.03937007874f;
        break;
    case 5:
        field = 0.00003937007874f;
        break;
    default:
        break;
    }
}

// A number of the file as a whole-number field: NaN counts as 0, and a value beyond the field's range is
// cut to it (floats and doubles of the file may hold anything).
std::int32_t ToInt32(double value) {
    // clamp would pass NaN through, and converting that to an integer is undefined.
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<std::int32_t>(std::clamp<double>(value, INT32_MIN, INT32_MAX));
}

// A number of the file as an offset or a length inside the block: one that none can be (NaN, negative or
// beyond 32 bits) counts as not given.
std::uint32_t ToOffset(double value) {
    // NaN fails the first comparison, so it needs no test of its own.
    return value >= 0 && value <= UINT32_MAX ? static_cast<std::uint32_t>(value) : 0;
}

void CopyText(char* field, std::size_t fieldSize, const std::uint8_t* value, std::size_t length) {
    // The text in the file need not end in a zero byte, so one place is kept for it. A longer text
    // is cut, and length 0 gives an empty string.
    const std::size_t n = std::min(length, fieldSize - 1);
    std::memcpy(field, value, n);
    field[n] = '\0';
}

} // namespace

// Bytes of the file one at a time, or many at once; -1 at the end.
class CExifReader::Source {
public:
    virtual ~Source() = default;
    virtual int Get() = 0;
    virtual std::size_t Read(std::uint8_t* out, std::size_t n) = 0;
};

namespace {

class FileSource : public CExifReader::Source {
public:
    explicit FileSource(std::FILE* f) : m_file(f) {}
    int Get() override { return std::fgetc(m_file); }
    std::size_t Read(std::uint8_t* out, std::size_t n) override { return std::fread(out, 1, n, m_file); }

private:
    std::FILE* m_file;
};

class MemorySource : public CExifReader::Source {
public:
    MemorySource(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    int Get() override { return m_at < m_size ? m_data[m_at++] : -1; }
    std::size_t Read(std::uint8_t* out, std::size_t n) override {
        // m_at does not pass m_size, so the subtraction cannot wrap.
        const std::size_t k = std::min(n, m_size - m_at);
        std::memcpy(out, m_data + m_at, k);
        m_at += k;
        return k;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

} // namespace

// A caller's structure is used as it is, not cleared. ReadDirectory takes 0 in apertureFNumber and
// exposureTime as "not set yet", so clear the structure before passing it.
CExifReader::CExifReader(ExifImageInfo* info) : m_info(info) {
    if (m_info == nullptr) {
        m_info = new ExifImageInfo();
        std::memset(m_info, 0, sizeof *m_info);
        m_ownsInfo = true;
    }
}

CExifReader::~CExifReader() {
    if (m_ownsInfo) {
        delete m_info;
    }
}

void CExifReader::SetError(const char* text) {
    std::snprintf(m_lastError, sizeof m_lastError, "%s", text);
}

std::uint16_t CExifReader::Get16(const std::uint8_t* p) const {
    // Bytes 12 34 (hex) give 0x1234 in Motorola order and 0x3412 otherwise. This is for the Exif
    // block; the JPEG section lengths are high byte first whatever this flag says, and are put
    // together by hand.
    return m_motorolaOrder ? static_cast<std::uint16_t>((p[0] << 8) | p[1])
                           : static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t CExifReader::Get32(const std::uint8_t* p) const {
    if (m_motorolaOrder) {
        return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
               (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
    }
    return p[0] | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16) |
           (static_cast<std::uint32_t>(p[3]) << 24);
}

bool CExifReader::ReadJpegSections(std::FILE* file) {
    if (file == nullptr) {
        return false;
    }
    FileSource source(file);
    return ReadSections(source);
}

bool CExifReader::ReadJpegSections(const std::uint8_t* data, std::size_t size) {
    // With null data the size becomes 0, so the first Get returns -1 and the read fails.
    MemorySource source(data, data ? size : 0);
    return ReadSections(source);
}

bool CExifReader::ReadSections(Source& source) {
    if (source.Get() != 0xFF || source.Get() != 0xD8) {
        return false;
    }
    while (static_cast<int>(m_sections.size()) < kMaxSections) {
        int marker = 0;
        // Accepts up to six FF bytes, the marker's own and five of padding; a seventh ends the
        // read.
        for (int a = 0;; ++a) {
            marker = source.Get();
            if (marker != 0xFF) {
                break;
            }
            if (a >= 6) {
                std::printf("too many padding unsigned chars\n");
                return false;
            }
        }
        const int high = source.Get();
        const int low = source.Get();
        // At the end of the file both read as -1, which gives no valid length.
        const int length = (high << 8) | low;
        // The length counts its own two bytes, so 2 means an empty section. Anything less would
        // make the length - 2 below wrap around.
        if (high < 0 || low < 0 || length < 2) {
            SetError("invalid marker");
            return false;
        }
        Section section;
        section.marker = marker;
        section.length = static_cast<std::size_t>(length);
        section.data.resize(section.length);
        // The two length bytes are kept in front, so offsets in the Process methods count from
        // them and the content starts at index 2.
        section.data[0] = static_cast<std::uint8_t>(high);
        section.data[1] = static_cast<std::uint8_t>(low);
        if (source.Read(section.data.data() + 2, section.length - 2) != section.length - 2) {
            SetError("Premature end of file?");
            return false;
        }
        switch (marker) {
        // The compressed picture follows this section, so reading stops here, and this is the one
        // way to succeed.
        case kMarkerSos:
            m_sections.push_back(std::move(section));
            return true;
        case kMarkerEoi:
            std::printf("No image in jpeg!\n");
            return false;
        case kMarkerCom: {
            const bool first = std::none_of(m_sections.begin(), m_sections.end(),
                                            [](const Section& s) { return s.marker == kMarkerCom; });
            // The first comment counts; later ones are dropped.
            if (first) {
                ProcessComment(section.data.data(), section.length);
                m_sections.push_back(std::move(section));
            }
            break;
        }
        case kMarkerApp0:
            break;
        case kMarkerApp1:
            // APP1 is also used for other data, such as XMP. Without the "Exif" mark the section
            // is not kept. The 6 covers the length bytes and those four letters.
            if (section.length >= 6 && std::memcmp(section.data.data() + 2, "Exif", 4) == 0) {
                // Stored before it is parsed, because thumbnailPointer will point into its bytes
                // and they must outlive this turn of the loop. Do not parse the local section
                // instead.
                m_sections.push_back(std::move(section));
                const Section& kept = m_sections.back();
                m_info->isExif = ProcessExif(kept.data.data() + 2, kept.length - 2);
            }
            break;
        default:
            if (IsFrameHeader(marker)) {
                ProcessFrameHeader(section.data.data(), marker);
            }
            m_sections.push_back(std::move(section));
            break;
        }
    }
    SetError("Too many sections in jpg file");
    return false;
}

void CExifReader::ProcessFrameHeader(const std::uint8_t* section, int marker) {
    const std::size_t length = (static_cast<std::size_t>(section[0]) << 8) | section[1];
    // Eight bytes reach up to the component count: length 2, precision 1, height 2, width 2, count
    // 1. With 00 11 08 04 38 07 80 03 the height is 0x0438 = 1080, the width 0x0780 = 1920, and
    // three components mean colour.
    if (length < 8) {
        return;
    }
    m_info->height = (section[3] << 8) | section[4];
    m_info->width = (section[5] << 8) | section[6];
    m_info->isColor = section[7] == 3 ? 1 : 0;
    m_info->process = marker;
}

void CExifReader::ProcessComment(const std::uint8_t* section, std::size_t length) {
    // The limit includes the two length bytes, so at most 998 characters and the closing zero are
    // written.
    length = std::min<std::size_t>(length, 1000);
    std::size_t n = 0;
    for (std::size_t a = 2; a < length; ++a) {
        const std::uint8_t c = section[a];
        // Of a CR LF pair just the LF is kept. A CR alone becomes "?", like other control
        // characters, while bytes from 128 up are copied.
        if (c == '\r' && a + 1 < length && section[a + 1] == '\n') {
            continue;
        }
        m_info->comments[n++] = (c >= 32 || c == '\n' || c == '\t') ? static_cast<char>(c) : '?';
    }
    m_info->comments[n] = '\0';
}

bool CExifReader::ProcessExif(const std::uint8_t* block, std::size_t length) {
    m_info->flashUsed = 0;
    m_info->comments[0] = '\0';
    m_exifImageWidth = 0;
    // The offsets in this set count within one block, so those of an earlier block must go.
    m_visited.clear();
    if (length < 6 || std::memcmp(block, "Exif\0\0", 6) != 0) {
        SetError("Incorrect Exif header");
        return false;
    }
    if (length < 8) {
        SetError("Invalid Exif alignment marker.");
        return false;
    }
    // The byte order has to be known before the first Get16 or Get32 on the block.
    if (block[6] == 'I' && block[7] == 'I') {
        m_motorolaOrder = 0;
    } else if (block[6] == 'M' && block[7] == 'M') {
        m_motorolaOrder = 1;
    } else {
        SetError("Invalid Exif alignment marker.");
        return false;
    }
    if (length < 10 || Get16(block + 8) != 0x2A) {
        SetError("Invalid Exif start (1)");
        return false;
    }
    // The first 14 bytes are the mark (6), the byte order (2), the number 0x2A (2) and the first
    // offset (4).
    if (length < 14) {
        SetError("Suspicious offset of first IFD value");
        return false;
    }
    const std::uint32_t first = Get32(block + 10);
    if (first < 8 || first > 16) {
        SetError("Suspicious offset of first IFD value");
        return false;
    }
    // Offsets in the directories count from the byte order mark, not from the start of the block,
    // so base and length both skip the first six bytes.
    const std::uint8_t* base = block + 6;
    const std::size_t tiffLength = length - 6;
    if (!ProcessExifDir(base + 8, base, tiffLength, m_info)) {
        return false;
    }
    // Done after the directories because its inputs come from separate entries. 3000 pixels at
    // 6000 per unit and 1 inch per unit give 0.5 inches. The test avoids dividing by 0.
    if (m_info->focalplaneXRes != 0) {
        m_info->ccdWidth = static_cast<float>(m_exifImageWidth * m_info->focalplaneUnits / m_info->focalplaneXRes);
    }
    return true;
}

bool CExifReader::ProcessExifDir(const std::uint8_t* dir, const std::uint8_t* base, std::size_t length,
                                 ExifImageInfo* info) {
    return ReadDirectory(dir, base, length, info, 0);
}

bool CExifReader::ReadDirectory(const std::uint8_t* dir, const std::uint8_t* base, std::size_t length,
                                ExifImageInfo* info, int depth) {
    const auto dirOffset = static_cast<std::size_t>(dir - base);
    // Room for the entry count is checked by subtracting from length, which cannot overflow once
    // dirOffset is known to lie inside it.
    if (dir < base || dirOffset > length || length - dirOffset < 2) {
        SetError("Illegally sized directory");
        return false;
    }
    // Noted before the entries are read, so a directory that links to itself or back to its parent
    // is not entered again.
    m_visited.insert(dirOffset);
    const int entries = Get16(dir);
    // Two bytes of count and 12 per entry: 10 entries need 122 bytes. Once this holds, the loop
    // below can read whole entries without further checks.
    if (2 + 12 * static_cast<std::size_t>(entries) > length - dirOffset) {
        SetError("Illegally sized directory");
        return false;
    }
    std::uint32_t thumbnailOffset = 0;
    std::uint32_t thumbnailLength = 0;
    // A linked directory inside the block, read once and no deeper than the bound; its own failure does
    // not stop this directory.
    auto follow = [&](std::uint32_t offset) {
        // Only a link out of the block is an error. One already read, or one too deep, is passed
        // over and counts as success.
        if (offset >= length) {
            SetError("Illegal subdirectory link");
            return false;
        }
        if (depth < kMaxDirectoryDepth && m_visited.count(offset) == 0) {
            ReadDirectory(base + offset, base, length, info, depth + 1);
        }
        return true;
    };
    for (int de = 0; de < entries; ++de) {
        // An entry is the tag (2 bytes), the format (2), the number of components (4) and the
        // value or its offset (4).
        const std::uint8_t* entry = dir + 2 + 12 * de;
        const int tag = Get16(entry);
        const int format = Get16(entry + 2);
        const std::uint32_t components = Get32(entry + 4);
        if (format > kMaxFormat) {
            SetError("Illegal format code in EXIF dir");
            return false;
        }
        // Computed in 64 bits, as a count near 2^32 times 8 would wrap in 32 and slip past the
        // range test.
        const std::uint64_t byteCount = static_cast<std::uint64_t>(components) * kFormatBytes[format];
        const std::uint8_t* value = entry + 8;
        // Up to four bytes sit in the entry itself; a longer value lies elsewhere in the block.
        // One fraction of 8 bytes, for example, is reached through its offset.
        if (byteCount > 4) {
            const std::uint32_t offset = Get32(entry + 8);
            // The offset is tested first, so that length - offset cannot wrap.
            if (offset > length || byteCount > length - offset) {
                SetError("Illegal pointer offset value in EXIF.");
                return false;
            }
            value = base + offset;
        }
        // A number needs one whole component behind its value.
        const bool numeric = format != 0 && byteCount >= static_cast<std::uint64_t>(kFormatBytes[format]);
        const double number = numeric ? ValueAsNumber(value, format) : 0.0;
        const std::size_t textLength = static_cast<std::size_t>(byteCount);
        switch (tag) {
        case 0x010F:
            CopyText(info->cameraMake, sizeof info->cameraMake, value, textLength);
            break;
        case 0x0110:
            CopyText(info->cameraModel, sizeof info->cameraModel, value, textLength);
            break;
        case 0x9003:
            CopyText(info->dateTime, sizeof info->dateTime, value, textLength);
            break;
        case 0x9000:
            // Four characters such as "0221", with no closing zero in the file.
            CopyText(info->version, sizeof info->version, value, std::min<std::size_t>(textLength, 4));
            break;
        case 0x0112:
            info->orientation = ToInt32(number);
            if (info->orientation < 1 || info->orientation > 8) {
                SetError("Undefined rotation value");
                info->orientation = 0;
            }
            break;
        case 0x9286: {
            std::size_t n = textLength;
            while (n > 0 && value[n - 1] == ' ') {
                --n;
            }
            std::size_t from = 0;
            // A character code name may stand before the text. For "ASCII", three zero bytes and
            // "Hi", n is 10, the search finds "H" at 8, and two characters are copied.
            if (n >= 5 && std::memcmp(value, "ASCII", 5) == 0) {
                from = n; // all five of bytes 5 to 9 blank: nothing
                for (std::size_t a = 5; a < 10 && a < n; ++a) {
                    if (value[a] != 0 && value[a] != ' ') {
                        from = a;
                        break;
                    }
                }
            }
            // Cut to 199 characters, with the closing zero after them.
            const std::size_t copy = std::min<std::size_t>(n > from ? n - from : 0, 199);
            std::memcpy(info->comments, value + from, copy);
            info->comments[copy] = '\0';
            break;
        }
        case 0x829D:
            info->apertureFNumber = static_cast<float>(number);
            break;
        case 0x9202:
        case 0x9205:
            // These tags hold the aperture as a power: the f-number is 2^(value / 2), so 4 gives
            // f/4. It fills in only while no f-number is set, and tag 0x829D overwrites it, so the
            // direct value wins in either order.
            if (info->apertureFNumber == 0) {
                info->apertureFNumber = static_cast<float>(std::exp(number * std::log(2.0) * 0.5));
            }
            break;
        case 0x920A:
            info->focalLength = static_cast<float>(number);
            break;
        case 0x9206:
            info->distance = static_cast<float>(number);
            break;
        case 0x829A:
            info->exposureTime = static_cast<float>(number);
            break;
        case 0x9201:
            // Here the time is 1 / 2^value, so 7 gives 1/128 second. As with the aperture, the
            // direct tag 0x829A wins in either order.
            if (info->exposureTime == 0) {
                info->exposureTime = static_cast<float>(1 / std::exp(number * std::log(2.0)));
            }
            break;
        case 0x9209:
            // Only the low three bits count: 0x19 gives 1, 0x18 gives 0.
            info->flashUsed = (ToInt32(number) & 7) != 0 ? 1 : 0;
            break;
        case 0x9208:
            info->whiteBalance = ToInt32(number);
            break;
        case 0x9207:
            info->meteringMode = ToInt32(number);
            break;
        case 0x8822:
            info->exposureProgram = ToInt32(number);
            break;
        case 0x8827:
            info->isoEquivalent = ToInt32(number);
            // Small numbers are taken as steps of 200, so 2 becomes 400. The product is a double,
            // so a large negative value is cut to the range instead of overflowing.
            if (info->isoEquivalent < 50) {
                info->isoEquivalent = ToInt32(info->isoEquivalent * 200.0);
            }
            break;
        case 0x9102:
            info->compressionLevel = ToInt32(number);
            break;
        case 0xA20E:
            info->focalplaneXRes = static_cast<float>(number);
            break;
        case 0xA20F:
            info->focalplaneYRes = static_cast<float>(number);
            break;
        case 0xA210:
            SetInchesPerUnit(info->focalplaneUnits, ToInt32(number));
            break;
        case 0x011A:
            info->xResolution = static_cast<float>(number);
            break;
        case 0x011B:
            info->yResolution = static_cast<float>(number);
            break;
        case 0x0128:
            SetInchesPerUnit(info->resolutionUnit, ToInt32(number));
            break;
        case 0x9203:
            info->brightness = static_cast<float>(number);
            break;
        case 0x9204:
            info->exposureBias = static_cast<float>(number);
            break;
        case 0xA002:
        case 0xA003:
            // Width and height share this field, which ends up with the longer side: 3000 by 4000
            // gives 4000.
            m_exifImageWidth = std::max(m_exifImageWidth, ToInt32(number));
            break;
        case 0x0201:
            // Offset and length come in separate entries, so they wait in locals until the whole
            // directory is read.
            thumbnailOffset = ToOffset(number);
            break;
        case 0x0202:
            thumbnailLength = ToOffset(number);
            break;
        case 0x8769:
        case 0xA005:
            // The link is read straight from the entry's value field, whatever its format says. A
            // link out of the block ends this directory as failed.
            if (!follow(Get32(entry + 8))) {
                return false;
            }
            break;
        default:
            break;
        }
    }
    const std::size_t after = dirOffset + 2 + 12 * static_cast<std::size_t>(entries);
    // The link to the next directory follows the last entry. The size test at the top keeps after
    // within length, a block that ends here has no link, and 0 closes the chain.
    if (length - after >= 4) {
        const std::uint32_t next = Get32(base + after);
        if (next != 0 && !follow(next)) {
            return false;
        }
    }
    // The sum is made in 64 bits so that two large numbers cannot wrap to a small one. A thumbnail
    // that does not fit is left out without failing the directory.
    if (thumbnailOffset != 0 && thumbnailLength != 0 &&
        static_cast<std::uint64_t>(thumbnailOffset) + thumbnailLength <= length) {
        info->thumbnailPointer = base + thumbnailOffset;
        info->thumbnailSize = thumbnailLength;
    }
    return true;
}

double CExifReader::ValueAsNumber(const std::uint8_t* value, int format) const {
    switch (format) {
    case 1:
        return value[0];
    case 3:
        return Get16(value);
    case 4:
        return Get32(value);
    case 5:
    case 10: {
        const auto num = static_cast<std::int32_t>(Get32(value));
        const auto den = static_cast<std::int32_t>(Get32(value + 4));
        // A fraction with denominator 0 counts as 0, so no infinity reaches the fields.
        return den == 0 ? 0.0 : static_cast<double>(num) / den;
    }
    case 6:
        // The cast brings back the sign: byte 0xFF is -1, not 255.
        return static_cast<std::int8_t>(value[0]);
    case 8:
        return static_cast<std::int16_t>(Get16(value));
    case 9:
        return static_cast<std::int32_t>(Get32(value));
    case 11: {
        float f = 0;
        std::memcpy(&f, value, 4);
        return f;
    }
    case 12: {
        double d = 0;
        std::memcpy(&d, value, 8);
        return d;
    }
    default:
        // Text and untyped bytes (formats 2 and 7) have no number and give 0.
        return 0.0;
    }
}
