/*
 * Reads the first image of a GIF file into a bottom-up DIB of 1, 4 or 8 bits, and writes a palette
 * DIB as a one-image GIF89a. For reading, DecodeLzw takes codes from CodeReader, rebuilds their
 * strings and passes the indexes to RowWriter, which packs them into rows. For writing, Encode
 * feeds pixels to LzwEncoder, which must be made right after the image descriptor and finished
 * before the trailer is appended. Both directions share RowOrder for interlacing, and coder and
 * decoder must widen their codes at the same point of the stream.
 */
#include "common/image/codecs/CHImgGif.h"

#include "common/image/ImageFileIo.h"
#include "common/image/ImageServices.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr int kMaxCodes = 4096;
// A prime above kMaxCodes: the table never fills, and probing with any step from 1 to 5050 reaches
// every slot, so the search in LzwEncoder::Add ends.
constexpr int kHashSlots = 5051;
constexpr std::string_view kOpenFailed = "打开指定GIF文件时失败！";

// The colour tables a file without one gets (red, green, blue).
constexpr std::array<std::array<std::uint8_t, 3>, 16> kSixteenColours = {{
    {0, 0, 0},
    {0, 0, 128},
    {0, 128, 0},
    {0, 128, 128},
    {128, 0, 0},
    {128, 0, 128},
    {128, 128, 0},
    {128, 128, 128},
    {192, 192, 192},
    {0, 0, 255},
    {0, 255, 0},
    {0, 255, 255},
    {255, 0, 0},
    {255, 0, 255},
    {255, 255, 0},
    {255, 255, 255},
}};

// The picture rows in the order the file holds them: straight, or the four interlace passes.
class RowOrder {
public:
    RowOrder(int height, bool interlaced) : m_height(height), m_interlaced(interlaced) { Skip(); }
    bool Done() const { return m_pass >= 4 || (!m_interlaced && m_row >= m_height); }
    int Row() const { return m_row; }
    // Must not be called once Done is true: in interlaced order the pass is then 4, beyond the end
    // of kStep.
    void Next() {
        m_row += m_interlaced ? kStep[m_pass] : 1;
        Skip();
    }

private:
    // With a height of 10 the interlaced order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};
    void Skip() {
        if (!m_interlaced) {
            return;
        }
        // A loop rather than a single step, because a low picture has passes without rows: with
        // height 1 the three later passes are all empty.
        while (m_pass < 4 && m_row >= m_height) {
            if (++m_pass < 4) {
                m_row = kStart[m_pass];
            }
        }
    }
    int m_height;
    bool m_interlaced;
    int m_pass = 0;
    int m_row = 0;
};

// Reads the data sub-blocks of one image: codes least significant bit first.
class CodeReader {
public:
    CodeReader(const std::uint8_t* data, std::size_t size, std::size_t at) : m_data(data), m_size(size), m_at(at) {}

    enum class Result { Code, End, Truncated };

    // The next code of the width; End when the block terminator came first.
    Result Read(int width, int& code) {
        // Codes run on across sub-block borders, so leftover bits are kept between calls. With
        // widths up to 12, at most 11 bits wait when a byte is added, so the buffer holds 19 at
        // most.
        while (m_bitCount < width) {
            if (m_blockLeft == 0) {
                if (m_ended) {
                    return Result::End;
                }
                if (m_at >= m_size) {
                    return Result::Truncated;
                }
                m_blockLeft = m_data[m_at++];
                if (m_blockLeft == 0) {
                    m_ended = true;
                    return Result::End;
                }
            }
            if (m_at >= m_size) {
                return Result::Truncated;
            }
            m_bits |= static_cast<std::uint32_t>(m_data[m_at++]) << m_bitCount;
            m_bitCount += 8;
            --m_blockLeft;
        }
        code = static_cast<int>(m_bits & ((1u << width) - 1));
        m_bits >>= width;
        m_bitCount -= width;
        return Result::Code;
    }

    // Skips what is left of the sub-blocks up to the terminator; false when the file ends first.
    bool SkipToTerminator() {
        if (m_ended) {
            return true;
        }
        if (m_blockLeft > m_size - m_at) {
            return false;
        }
        m_at += m_blockLeft;
        m_blockLeft = 0;
        while (m_at < m_size) {
            const std::size_t length = m_data[m_at++];
            if (length == 0) {
                m_ended = true;
                return true;
            }
            if (length > m_size - m_at) {
                return false;
            }
            m_at += length;
        }
        return false;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at;
    std::size_t m_blockLeft = 0;
    std::uint32_t m_bits = 0;
    int m_bitCount = 0;
    bool m_ended = false;
};

// Packs colour indexes into the rows of the bitmap in the file's row order.
class RowWriter {
public:
    RowWriter(std::uint8_t* rows, int width, int height, int bits, std::size_t stride, bool interlaced)
        : m_rows(rows), m_width(width), m_height(height), m_bits(bits), m_stride(stride), m_order(height, interlaced),
          m_line(static_cast<std::size_t>(width)) {}

    bool Full() const { return m_order.Done(); }

    // Takes strings of any length: one may end in the middle of a row or run over several. Indexes
    // beyond the last row are dropped, so surplus data does not write outside the bitmap.
    void Put(const std::uint8_t* indexes, std::size_t count) {
        while (count > 0 && !m_order.Done()) {
            const std::size_t n = std::min(count, static_cast<std::size_t>(m_width - m_x));
            std::memcpy(m_line.data() + m_x, indexes, n);
            m_x += static_cast<int>(n);
            indexes += n;
            count -= n;
            if (m_x == m_width) {
                Flush();
            }
        }
    }

private:
    void Flush() {
        // Picture row r (0 at the top) is bitmap row height - 1 - r.
        std::uint8_t* out = m_rows + static_cast<std::size_t>(m_height - 1 - m_order.Row()) * m_stride;
        if (m_bits == 8) {
            std::memcpy(out, m_line.data(), m_line.size());
        } else {
            std::memset(out, 0, m_stride);
            const int perByte = 8 / m_bits;
            const int mask = (1 << m_bits) - 1;
            for (int x = 0; x < m_width; ++x) {
                // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x =
                // 1 by 0. The mask cuts indexes too large for the depth, which would spill into
                // neighbouring pixels.
                const int shift = 8 - m_bits * (x % perByte + 1);
                out[x / perByte] = static_cast<std::uint8_t>(out[x / perByte] | ((m_line[x] & mask) << shift));
            }
        }
        m_x = 0;
        m_order.Next();
    }

    std::uint8_t* m_rows;
    int m_width;
    int m_height;
    int m_bits;
    std::size_t m_stride;
    RowOrder m_order;
    std::vector<std::uint8_t> m_line;
    int m_x = 0;
};

// The LZW data of one image into the rows. An impossible code stops the picture where it is (rows not
// reached stay index 0); false only when the file ends inside the data.
bool DecodeLzw(const std::uint8_t* data, std::size_t size, std::size_t& at, RowWriter& rows) {
    if (at >= size) {
        return false;
    }
    const int minCode = data[at++];
    // Up to 11, clear + 2 stays inside the tables and the first width within 12 bits: 11 gives
    // clear = 2048 and width 12. Other values fail the picture.
    if (minCode < 1 || minCode > 11) {
        return false;
    }
    const int clear = 1 << minCode;
    const int end = clear + 1;
    // A string is stored as a chain: its last byte in suffix, the code for the rest in prefix.
    // first and length save walking the chain to learn its first byte and its size.
    std::vector<std::uint16_t> prefix(kMaxCodes);
    std::vector<std::uint8_t> suffix(kMaxCodes);
    std::vector<std::uint8_t> first(kMaxCodes);
    std::vector<std::uint16_t> length(kMaxCodes);
    for (int i = 0; i < clear; ++i) {
        suffix[i] = first[i] = static_cast<std::uint8_t>(i);
        length[i] = 1;
    }
    // One byte more than the longest stored string, for the case below that appends a byte to it.
    std::array<std::uint8_t, kMaxCodes + 1> string{};
    int next = clear + 2;
    int width = minCode + 1;
    int previous = -1;
    CodeReader reader(data, size, at);
    auto emit = [&](int code) {
        const int n = length[code];
        // The chain runs from the last byte to the first, so the buffer is filled backwards;
        // counting by length bounds the walk.
        for (int i = n - 1, c = code; i >= 0; --i) {
            string[i] = suffix[c];
            c = prefix[c];
        }
        rows.Put(string.data(), static_cast<std::size_t>(n));
        return n;
    };
    for (;;) {
        int code = 0;
        const auto result = reader.Read(width, code);
        if (result == CodeReader::Result::Truncated) {
            return false;
        }
        if (result == CodeReader::Result::End) {
            break;
        }
        if (code == clear) {
            next = clear + 2;
            width = minCode + 1;
            previous = -1;
            continue;
        }
        if (code == end) {
            break;
        }
        if (previous < 0) {
            // The first code after a clear must be a single pixel. It makes no table entry, since
            // an entry extends a previous string.
            if (code >= clear) {
                break;
            }
            emit(code);
            previous = code;
            continue;
        }
        std::uint8_t head = 0;
        if (code < next) {
            emit(code);
            head = first[code];
        } else if (code == next && next < kMaxCodes) {
            // The string not yet in the table: the previous one followed by its own first byte.
            head = first[previous];
            // With a code size of 2, the codes 4, 1, 6 lead here: 6 equals next while previous is
            // 1, so the output is 1, 1, and entry 6 is then made from that same pair.
            const int n = length[previous];
            for (int i = n - 1, c = previous; i >= 0; --i) {
                string[i] = suffix[c];
                c = prefix[c];
            }
            string[n] = head;
            rows.Put(string.data(), static_cast<std::size_t>(n + 1));
        } else {
            break;
        }
        // The length test keeps stored strings to 4096 bytes, so the buffer can hold one plus a
        // byte. With a full table, codes are still decoded but no entries are made until a clear.
        if (next < kMaxCodes && length[previous] < kMaxCodes) {
            prefix[next] = static_cast<std::uint16_t>(previous);
            suffix[next] = head;
            first[next] = first[previous];
            length[next] = static_cast<std::uint16_t>(length[previous] + 1);
            ++next;
            // Widens as soon as the next entry needs one more bit: with a code size of 8, 9-bit
            // codes last until next is 512. At 12 bits the width stays.
            if (next == (1 << width) && width < 12) {
                ++width;
            }
        }
        previous = code;
    }
    // Decoding may stop before the data does, at an end code or an impossible one; the sub-blocks
    // must still be complete for the picture to count.
    return reader.SkipToTerminator();
}

// The LZW coder of the writer: a dictionary of (prefix code, pixel) pairs in an open-addressed table.
class LzwEncoder {
public:
    // The code size byte stands before the sub-blocks, so it bypasses the block buffer. Reset must
    // precede the first clear code, for it sets that code's value and width.
    LzwEncoder(int minCode, std::string& out) : m_min(minCode), m_out(out) {
        m_out.push_back(static_cast<char>(minCode));
        Reset();
        PutCode(m_clear);
    }

    void Add(int pixel) {
        if (m_current < 0) {
            m_current = pixel;
            return;
        }
        // The slot is below 4096, as pixels have at most 8 bits and codes 12. Pixel 3 after code
        // 20 gives 48 ^ 20 = 36 and step 5015; on a collision the next slot is 36 - 5015 + 5051 =
        // 72.
        int slot = (pixel << 4) ^ m_current;
        const int step = slot == 0 ? 1 : kHashSlots - slot;
        while (m_codes[static_cast<std::size_t>(slot)] >= 0) {
            if (m_prefixes[static_cast<std::size_t>(slot)] == m_current &&
                m_pixels[static_cast<std::size_t>(slot)] == pixel) {
                m_current = m_codes[static_cast<std::size_t>(slot)];
                return;
            }
            slot -= step;
            if (slot < 0) {
                slot += kHashSlots;
            }
        }
        // The longest known string ends here: its code goes out, the pair becomes a new entry
        // while there is room, and the pixel starts the next string.
        PutCode(m_current);
        int handed = kMaxCodes;
        if (m_next < kMaxCodes) {
            m_codes[static_cast<std::size_t>(slot)] = static_cast<std::int16_t>(m_next);
            m_prefixes[static_cast<std::size_t>(slot)] = static_cast<std::int16_t>(m_current);
            m_pixels[static_cast<std::size_t>(slot)] = static_cast<std::uint8_t>(pixel);
            handed = m_next++;
        }
        m_current = pixel;
        // The coder makes its entries one code ahead of the decoder, so it widens after handing
        // out 1 << m_width, where the decoder widens when next reaches that number. With a full
        // table handed stays 4096, equal to 1 << 12, which leads to the clear.
        if (handed == (1 << m_width)) {
            if (m_width == 12) {
                // The clear code must go out before Reset, while codes still have 12 bits, because
                // the decoder narrows only after reading it. m_current is kept, as its pixel has
                // not been put out.
                PutCode(m_clear);
                Reset();
            } else {
                ++m_width;
            }
        }
    }

    // Puts out the pending string, the end code and the leftover bits as one zero-padded byte,
    // then the partial block and the zero length that ends the sub-blocks. No pixel may be added
    // afterwards.
    void Finish() {
        if (m_current >= 0) {
            PutCode(m_current);
        }
        PutCode(m_clear + 1);
        if (m_bitCount > 0) {
            PutByte(static_cast<std::uint8_t>(m_bits));
        }
        FlushBlock();
        m_out.push_back('\0');
    }

private:
    void Reset() {
        m_clear = 1 << m_min;
        m_next = m_clear + 2;
        m_width = m_min + 1;
        m_codes.assign(kHashSlots, -1);
        m_prefixes.assign(kHashSlots, 0);
        m_pixels.assign(kHashSlots, 0);
    }
    void PutCode(int code) {
        // Low bits go first, matching CodeReader. Fewer than 8 bits remain between calls, so a
        // 12-bit code fits the buffer.
        m_bits |= static_cast<std::uint32_t>(code) << m_bitCount;
        m_bitCount += m_width;
        while (m_bitCount >= 8) {
            PutByte(static_cast<std::uint8_t>(m_bits & 0xFF));
            m_bits >>= 8;
            m_bitCount -= 8;
        }
    }
    void PutByte(std::uint8_t b) {
        m_block[m_blockLength++] = b;
        if (m_blockLength == 255) {
            FlushBlock();
        }
    }
    void FlushBlock() {
        // An empty block must not be written: its length of 0 would be taken as the terminator.
        if (m_blockLength == 0) {
            return;
        }
        m_out.push_back(static_cast<char>(m_blockLength));
        m_out.append(reinterpret_cast<const char*>(m_block.data()), m_blockLength);
        m_blockLength = 0;
    }

    int m_min;
    std::string& m_out;
    int m_clear = 0;
    int m_next = 0;
    int m_width = 0;
    int m_current = -1;
    std::vector<std::int16_t> m_codes;
    std::vector<std::int16_t> m_prefixes;
    std::vector<std::uint8_t> m_pixels;
    std::uint32_t m_bits = 0;
    int m_bitCount = 0;
    std::array<std::uint8_t, 255> m_block{};
    std::size_t m_blockLength = 0;
};

} // namespace

// The bit count lies at offset 10 in a core header and at 14 otherwise, so the caller must supply
// 12 or 16 readable bytes.
int CHImgGif::GifBitsPerPixel(const std::uint8_t* dib) {
    return image::ReadLe32(dib) == image::kCoreHeaderSize ? image::ReadLe16(dib + 10) : image::ReadLe16(dib + 14);
}

DibHandle CHImgGif::Read(std::string_view path, std::string& reason) {
    auto bytes = image::ReadImageFile(path, reason);
    if (!bytes) {
        if (reason.empty()) {
            image::ImageMessageBox(kOpenFailed, "系统提示", ui::MB_OK | ui::MB_ICONINFORMATION);
        }
        return {};
    }
    return ReadBytes(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), reason);
}

DibHandle CHImgGif::ReadBytes(const std::uint8_t* data, std::size_t size, std::string& reason) {
    reason = std::string(image::kReasonDamaged);
    auto ieq = [](std::uint8_t a, char b) { return a == b || a == (b ^ 0x20); };
    if (size < 13 || !ieq(data[0], 'G') || !ieq(data[1], 'I') || !ieq(data[2], 'F') || data[3] != '8' ||
        (data[4] != '7' && data[4] != '9') || !ieq(data[5], 'a')) {
        return {};
    }
    std::size_t at = 10;
    const std::uint8_t screenPacked = data[at];
    at += 3;
    int colourBits = (screenPacked & 7) + 1;
    bool announced = (screenPacked & 0x80) != 0;
    std::array<std::uint8_t, 768> table{};
    if (announced) {
        // Three bytes times 2 to the power of colourBits: 8 bits give 768, exactly the size of
        // table.
        const std::size_t bytes = 3u << colourBits;
        if (bytes > size - at) {
            return {};
        }
        std::memcpy(table.data(), data + at, bytes);
        at += bytes;
    }
    // Blocks up to the first image; extensions are skipped sub-block by sub-block.
    for (;;) {
        if (at >= size) {
            return {};
        }
        const std::uint8_t b = data[at++];
        if (b == ',') {
            break;
        }
        if (b == ';') {
            return {};
        }
        if (b != '!') {
            continue;
        }
        if (at >= size) {
            return {};
        }
        ++at; // the label
        for (;;) {
            if (at >= size) {
                return {};
            }
            const std::size_t length = data[at++];
            if (length == 0) {
                break;
            }
            if (length > size - at) {
                return {};
            }
            at += length;
        }
    }
    if (size - at < 9) {
        return {};
    }
    // Width and height follow two position words that are not used: the result is the image alone,
    // not the whole screen area.
    const int width = image::ReadLe16(data + at + 4);
    const int height = image::ReadLe16(data + at + 6);
    const std::uint8_t packed = data[at + 8];
    at += 9;
    if ((packed & 0x80) != 0) {
        colourBits = (packed & 7) + 1;
        // Wipes the global table, so that a smaller local one is followed by black and not by
        // global colours.
        table.fill(0);
        const std::size_t bytes = 3u << colourBits;
        if (bytes > size - at) {
            return {};
        }
        std::memcpy(table.data(), data + at, bytes);
        at += bytes;
        announced = true;
    }
    const bool interlaced = (packed & 0x40) != 0;
    // The DIB is given 1, 4 or 8 bits, so 3 colour bits become 4; entries past an announced table
    // stay black.
    const int bits = colourBits == 1 ? 1 : colourBits <= 4 ? 4 : 8;
    if (auto why = image::CheckImageSize(width, height, bits); !why.empty()) {
        reason = std::string(why);
        return {};
    }
    // No code gives more than a whole table's string, and every code takes at least two bits: a picture
    // larger than the bytes left can give is a damaged file, refused before its rows are allocated.
    const std::uint64_t codes = static_cast<std::uint64_t>(size - at) * 8 / 2;
    // With 100 bytes left, 400 codes of 4096 pixels allow at most 1,638,400 pixels.
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > codes * kMaxCodes) {
        return {};
    }
    const std::int64_t stride = image::DibStride(width, bits);
    const int colours = 1 << bits;
    // Allocate, not AllocateForOverwrite: rows the decoder does not reach, row padding and the
    // fourth byte of the colour entries are not written later.
    DibHandle dib =
        DibHandle::Allocate(static_cast<std::size_t>(image::kInfoHeaderSize + colours * 4 + stride * height));
    if (dib.IsNull()) {
        reason = std::string(image::kReasonTooLarge);
        return dib;
    }
    std::uint8_t* p = dib.Lock();
    BITMAPINFOHEADER h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = static_cast<std::uint16_t>(bits);
    h.biSizeImage = static_cast<std::uint32_t>(stride * height);
    h.biClrUsed = static_cast<std::uint32_t>(colours);
    image::WriteInfoHeader(p, h);
    std::uint8_t* entries = p + image::kInfoHeaderSize;
    for (int i = 0; i < colours; ++i) {
        std::uint8_t r = 0;
        std::uint8_t g = 0;
        std::uint8_t b = 0;
        if (announced) {
            r = table[static_cast<std::size_t>(i) * 3];
            g = table[static_cast<std::size_t>(i) * 3 + 1];
            b = table[static_cast<std::size_t>(i) * 3 + 2];
        } else if (bits == 1) {
            r = g = b = i == 0 ? 0 : 255;
        } else if (bits == 4) {
            r = kSixteenColours[static_cast<std::size_t>(i)][0];
            g = kSixteenColours[static_cast<std::size_t>(i)][1];
            b = kSixteenColours[static_cast<std::size_t>(i)][2];
        } else {
            r = g = b = static_cast<std::uint8_t>(i);
        }
        entries[i * 4] = b;
        entries[i * 4 + 1] = g;
        entries[i * 4 + 2] = r;
    }
    RowWriter rows(entries + colours * 4, width, height, bits, static_cast<std::size_t>(stride), interlaced);
    if (!DecodeLzw(data, size, at, rows)) {
        return {};
    }
    reason.clear();
    return dib;
}

bool CHImgGif::Encode(const DibHandle& dib, std::string& out, bool interlace) {
    auto l = dib.IsNull() ? std::nullopt : image::ParseDib(dib.Lock(), dib.Size());
    // The row walk below reads plain bottom-up indexes, so run lengths, top-down rows and depths
    // above 8 bits are refused.
    if (!l || l->compression != image::BI_RGB || l->height < 0 || l->bits > 8) {
        return false;
    }
    const std::uint8_t* p = dib.Lock();
    const int b = l->bits;
    out.clear();
    out += "GIF89a";
    image::AppendLe16(out, static_cast<std::uint16_t>(l->width));
    image::AppendLe16(out, static_cast<std::uint16_t>(l->height));
    // Announces a global table and stores depth - 1 twice, as colour resolution and table size: 8
    // bits give 0x80 + 0x70 + 7 = 0xF7.
    out.push_back(static_cast<char>(0x80 + (b - 1) * 16 + (b - 1)));
    out.push_back('\0');
    out.push_back('\0');
    const std::uint32_t entry = l->headerSize == image::kCoreHeaderSize ? 3 : 4;
    // The table must have all the entries its size field announces, so a shorter palette is filled
    // up with black.
    for (std::uint32_t i = 0; i < (1u << b); ++i) {
        if (i < l->colours) {
            const std::uint8_t* e = p + l->paletteOffset + i * entry;
            out.push_back(static_cast<char>(e[2]));
            out.push_back(static_cast<char>(e[1]));
            out.push_back(static_cast<char>(e[0]));
        } else {
            out.append(3, '\0');
        }
    }
    out.push_back(',');
    image::AppendLe16(out, 0);
    image::AppendLe16(out, 0);
    image::AppendLe16(out, static_cast<std::uint16_t>(l->width));
    image::AppendLe16(out, static_cast<std::uint16_t>(l->height));
    out.push_back(interlace ? '\x40' : '\0');
    // GIF requires a code size of at least 2, even for a two-colour picture.
    LzwEncoder encoder(std::max(b, 2), out);
    RowOrder order(l->height, interlace);
    const int perByte = 8 / b;
    const int mask = (1 << b) - 1;
    for (; !order.Done(); order.Next()) {
        const std::uint8_t* row =
            p + l->bitsOffset +
            static_cast<std::size_t>(l->height - 1 - order.Row()) * static_cast<std::size_t>(l->stride);
        for (int x = 0; x < l->width; ++x) {
            const int shift = 8 - b * (x % perByte + 1);
            encoder.Add((row[x / perByte] >> shift) & mask);
        }
    }
    encoder.Finish();
    out.push_back(';');
    return true;
}

bool CHImgGif::Write(const DibHandle& dib, std::string_view path, std::string& reason) {
    std::string bytes;
    if (!Encode(dib, bytes)) {
        reason.clear();
        return false;
    }
    if (!image::WriteImageFile(path, bytes, reason)) {
        image::ImageMessageBox(kOpenFailed, "系统提示", ui::MB_OK | ui::MB_ICONINFORMATION);
        return false;
    }
    return true;
}
