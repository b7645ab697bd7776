/*
 * Turns form documents into a byte stream and back. The write calls append to m_buffer, while the
 * read calls go through Take, which checks the bounds and moves m_pos. Neither side marks what a
 * value is, so a record has to be read in exactly the order and widths in which it was written.
 * Classes and objects share one numbering that both sides build as the tags pass, so a skipped or
 * extra tag shifts the later indexes. The fault flag, the budgets and the nesting depth belong to
 * the whole archive and are not reset between records.
 */
#include "forms/io/FormArchive.h"

#include "platform/text/Gbk.h"

#include <bit>
#include <cstring>

namespace forms {

namespace {

// 0xFFFF announces a class description, bit 15 marks the index of a known class, and 0x7FFF says
// that a 32-bit tag follows, where bit 31 marks the class.
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassTag = 0x8000;
constexpr std::uint16_t kBigObjectTag = 0x7FFF;
constexpr std::uint32_t kBigClassTag = 0x80000000u;
constexpr std::size_t kMaxClassNameLength = 63;

// ASCII bytes are the same in UTF-8 and GBK, so such texts skip the conversion both ways. An empty
// text counts as ASCII.
bool IsAscii(std::string_view bytes) {
    for (unsigned char c : bytes) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

// UTF-16 text of a wide string, brought to what the 8-bit code page can hold: every character GBK cannot
// hold (and every broken surrogate) becomes "?", as the conversion to the 8-bit code page does.
std::string WideToNarrowUtf8(const unsigned char* data, std::size_t units) {
    std::string out;
    // Three bytes per unit are enough: a single unit needs at most three in UTF-8, and a surrogate
    // pair needs four for its two units.
    out.reserve(units * 3);
    for (std::size_t i = 0; i < units; ++i) {
        char32_t cp = static_cast<char32_t>(data[2 * i] | (data[2 * i + 1] << 8));
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units) {
            char32_t low = static_cast<char32_t>(data[2 * i + 2] | (data[2 * i + 3] << 8));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                // Skipping the low half makes an unsupported pair one "?" instead of two.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if ((cp >= 0xD800 && cp <= 0xDFFF) || !text::GbkCodeOf(cp)) {
            cp = U'?';
        }
        text::AppendUtf8(out, cp);
    }
    return out;
}

} // namespace

FormArchive::FormArchive(const FormServices& services) : m_storing(true), m_services(services) {
    m_buffer.reserve(4096);
}

FormArchive::FormArchive(std::string_view bytes, const FormServices& services)
    : m_storing(false), m_services(services), m_input(bytes) {
    // m_storeCount starts at 1 to match, so on both sides the first class gets index 1 and its
    // first object index 2.
    m_loadMap.push_back({}); // index 0: the null entry
}

void FormArchive::Fail(std::string_view reason) {
    if (m_failed) {
        return;
    }
    m_failed = true;
    m_error = "表单文档格式错误：" + std::string(reason);
    if (!m_storing) {
        // The offset is the current read position: still before a piece that did not fit, but
        // already past a text whose encoding is bad.
        m_error += "（偏移 " + std::to_string(m_pos) + "）";
    }
}

// --- storing ---

void FormArchive::WriteByte(std::uint8_t value) {
    m_buffer.push_back(static_cast<char>(value));
}

void FormArchive::WriteWord(std::uint16_t value) {
    char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    m_buffer.append(bytes, 2);
}

void FormArchive::WriteUInt32(std::uint32_t value) {
    char bytes[4];
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    m_buffer.append(bytes, 4);
}

void FormArchive::WriteInt32(std::int32_t value) {
    WriteUInt32(static_cast<std::uint32_t>(value));
}

void FormArchive::WriteDouble(double value) {
    auto bits = std::bit_cast<std::uint64_t>(value);
    WriteUInt32(static_cast<std::uint32_t>(bits));
    WriteUInt32(static_cast<std::uint32_t>(bits >> 32));
}

void FormArchive::WriteBytes(const void* data, std::size_t size) {
    m_buffer.append(static_cast<const char*>(data), size);
}

void FormArchive::WriteString(std::string_view utf8) {
    // Owns the bytes that gbk points to after a conversion, so it must live until the last
    // WriteBytes.
    std::string converted;
    std::string_view gbk = utf8;
    if (!IsAscii(utf8)) {
        auto encoded = text::Utf8ToGbk(utf8);
        if (!encoded) {
            Fail("文本含有GBK无法表示的字符");
            // The archive has failed by now, but the lossy text keeps the length and the bytes
            // that follow it consistent.
            encoded = text::Utf8ToGbkLossy(utf8);
        }
        converted = std::move(*encoded);
        gbk = converted;
    }
    std::size_t length = gbk.size();
    // The length counts GBK bytes. 254 is written as FE, 300 as FF 2C 01, and 65534 already takes
    // the 32-bit form because the word 0xFFFE marks wide text when read.
    if (length < 0xFF) {
        WriteByte(static_cast<std::uint8_t>(length));
    } else if (length < 0xFFFE) {
        WriteByte(0xFF);
        WriteWord(static_cast<std::uint16_t>(length));
    } else {
        WriteByte(0xFF);
        WriteWord(0xFFFF);
        WriteUInt32(static_cast<std::uint32_t>(length));
    }
    WriteBytes(gbk.data(), length);
}

void FormArchive::WriteCount(std::uint32_t count) {
    if (count < 0xFFFF) {
        WriteWord(static_cast<std::uint16_t>(count));
    } else {
        WriteWord(0xFFFF);
        WriteUInt32(count);
    }
}

void FormArchive::WriteStringArray(const std::vector<std::string>& strings) {
    WriteCount(static_cast<std::uint32_t>(strings.size()));
    for (const auto& s : strings) {
        WriteString(s);
    }
}

void FormArchive::WriteNewObjectTag(std::string_view className) {
    std::uint32_t classIndex = 0;
    for (const auto& [name, index] : m_storedClasses) {
        if (name == className) {
            classIndex = index;
            break;
        }
    }
    // Index 0 belongs to the null entry, so it can stand for "class not stored yet".
    if (classIndex == 0) {
        WriteWord(kNewClassTag);
        WriteWord(0); // schema
        WriteWord(static_cast<std::uint16_t>(className.size()));
        WriteBytes(className.data(), className.size());
        // The class takes its index before the object does. Storing A, A, B gives class A 1, its
        // objects 2 and 3, class B 4 and its object 5; the second A is written as 0x8001.
        m_storedClasses.emplace_back(std::string(className), m_storeCount++);
    } else if (classIndex < kBigObjectTag) {
        WriteWord(static_cast<std::uint16_t>(kClassTag | classIndex));
    } else {
        // Index 0x7FFF combined with the class bit would read as 0xFFFF, the new-class tag, so the
        // long form starts there.
        WriteWord(kBigObjectTag);
        WriteUInt32(kBigClassTag | classIndex);
    }
    ++m_storeCount; // the object itself
}

// --- loading ---

bool FormArchive::Take(std::size_t size, const unsigned char*& at) {
    if (m_failed) {
        return false;
    }
    // Comparing with what remains, instead of adding to m_pos, cannot overflow for a huge size.
    if (size > Remaining()) {
        Fail("文档提前结束");
        return false;
    }
    at = reinterpret_cast<const unsigned char*>(m_input.data()) + m_pos;
    m_pos += size;
    return true;
}

std::uint8_t FormArchive::ReadByte() {
    const unsigned char* at = nullptr;
    return Take(1, at) ? at[0] : 0;
}

std::uint16_t FormArchive::ReadWord() {
    const unsigned char* at = nullptr;
    return Take(2, at) ? static_cast<std::uint16_t>(at[0] | (at[1] << 8)) : 0;
}

std::uint32_t FormArchive::ReadUInt32() {
    const unsigned char* at = nullptr;
    if (!Take(4, at)) {
        return 0;
    }
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

std::int32_t FormArchive::ReadInt32() {
    return static_cast<std::int32_t>(ReadUInt32());
}

double FormArchive::ReadDouble() {
    // Separate statements fix the order of the two reads; inside one expression the compiler could
    // choose either order.
    std::uint64_t low = ReadUInt32();
    std::uint64_t high = ReadUInt32();
    return std::bit_cast<double>(low | (high << 32));
}

bool FormArchive::ReadBytes(void* data, std::size_t size) {
    const unsigned char* at = nullptr;
    if (!Take(size, at)) {
        // A failed read clears the whole target, so the caller never sees stale or partial data.
        std::memset(data, 0, size);
        return false;
    }
    std::memcpy(data, at, size);
    return true;
}

std::uint64_t FormArchive::ReadStringLength(bool& wide) {
    wide = false;
    std::uint8_t byteLength = ReadByte();
    if (byteLength < 0xFF) {
        return byteLength;
    }
    std::uint16_t wordLength = ReadWord();
    if (wordLength == 0xFFFE) {
        // Wide-text marker: the length follows again, counted in 16-bit characters.
        wide = true;
        byteLength = ReadByte();
        if (byteLength < 0xFF) {
            return byteLength;
        }
        wordLength = ReadWord();
    }
    // 0xFFFE gets here only after the wide marker and is then an ordinary length. For example, FF
    // FE FF 03 means three 16-bit characters, so six bytes follow.
    if (wordLength < 0xFFFF) {
        return wordLength;
    }
    std::uint32_t longLength = ReadUInt32();
    if (longLength < 0xFFFFFFFFu) {
        return longLength;
    }
    std::uint64_t low = ReadUInt32();
    std::uint64_t high = ReadUInt32();
    return low | (high << 32);
}

std::string FormArchive::ReadString() {
    bool wide = false;
    std::uint64_t length = ReadStringLength(wide);
    if (m_failed) {
        return {};
    }
    std::uint64_t bytes = wide ? length * 2 : length;
    // The length is tested on its own as well because doubling a 64-bit length can wrap: 2^63 wide
    // characters would come out as 0 bytes.
    if (length > Remaining() || bytes > Remaining()) {
        Fail("文本长度超出文档");
        return {};
    }
    const unsigned char* at = nullptr;
    Take(static_cast<std::size_t>(bytes), at);
    if (wide) {
        return WideToNarrowUtf8(at, static_cast<std::size_t>(length));
    }
    std::string_view gbk(reinterpret_cast<const char*>(at), static_cast<std::size_t>(bytes));
    if (IsAscii(gbk)) {
        return std::string(gbk);
    }
    auto utf8 = text::GbkToUtf8(gbk);
    if (!utf8) {
        Fail("文本不是有效的GBK编码");
        return {};
    }
    return std::move(*utf8);
}

std::uint32_t FormArchive::ReadCount() {
    std::uint16_t count = ReadWord();
    if (count != 0xFFFF) {
        return count;
    }
    return ReadUInt32();
}

std::vector<std::string> FormArchive::ReadStringArray() {
    std::uint32_t count = ReadCount();
    std::vector<std::string> strings;
    // Each text takes at least its length byte, so this check also bounds the reserve below by the
    // bytes left.
    if (!CheckCount(count, 1, "文本列表")) {
        return strings;
    }
    strings.reserve(count);
    for (std::uint32_t i = 0; i < count && !m_failed; ++i) {
        strings.push_back(ReadString());
    }
    return strings;
}

bool FormArchive::CheckCount(std::int64_t count, std::size_t minBytesEach, std::string_view what) {
    if (m_failed) {
        return false;
    }
    if (count < 0) {
        Fail(std::string(what) + "的数量为负");
        return false;
    }
    // Dividing avoids the overflow a product could have. With 100 bytes left and 8 per item, 12
    // items pass and 13 fail.
    if (static_cast<std::uint64_t>(count) > Remaining() / (minBytesEach == 0 ? 1 : minBytesEach)) {
        Fail(std::string(what) + "的数量超出文档");
        return false;
    }
    return true;
}

FormArchive::ObjectTag FormArchive::ReadObjectTag() {
    ObjectTag tag;
    std::uint16_t word = ReadWord();
    if (m_failed) {
        return tag;
    }
    std::uint32_t objectTag = 0;
    if (word == kBigObjectTag) {
        objectTag = ReadUInt32();
        if (m_failed) {
            return tag;
        }
    } else {
        // Widens a short tag to the long layout: 0x8001 becomes 0x80000001, and 0x0005 stays 5.
        objectTag = (static_cast<std::uint32_t>(word & kClassTag) << 16) | (word & ~kClassTag);
    }
    if ((objectTag & kBigClassTag) == 0) {
        if (objectTag == 0) {
            tag.kind = TagKind::Null;
            return tag;
        }
        // A reference may name only an object already met; the index of a class is refused.
        if (objectTag >= m_loadMap.size() || m_loadMap[objectTag].isClass) {
            Fail("对象索引无效");
            return tag;
        }
        tag.kind = TagKind::Reference;
        tag.index = objectTag;
        return tag;
    }
    // Tests the word as read, because 0xFFFF widens to 0x80007FFF, which is also the long tag of
    // class index 0x7FFF.
    if (word == kNewClassTag) {
        std::uint16_t schema = ReadWord();
        std::uint16_t length = ReadWord();
        if (m_failed) {
            return tag;
        }
        if (length == 0 || length > kMaxClassNameLength || length > Remaining()) {
            Fail("类名无效");
            return tag;
        }
        const unsigned char* at = nullptr;
        Take(length, at);
        std::string name(reinterpret_cast<const char*>(at), length);
        for (unsigned char c : name) {
            if (c < 0x21 || c > 0x7E) {
                Fail("类名无效");
                return tag;
            }
        }
        if (schema != 0) {
            Fail("类 " + name + " 的版本不是0");
            return tag;
        }
        m_loadMap.push_back({true, name});
        tag.className = std::move(name);
    } else {
        std::uint32_t classIndex = objectTag & ~kBigClassTag;
        if (classIndex == 0 || classIndex >= m_loadMap.size() || !m_loadMap[classIndex].isClass) {
            Fail("类索引无效");
            return tag;
        }
        tag.className = m_loadMap[classIndex].className;
    }
    tag.kind = TagKind::NewObject;
    // The object is entered before its fields are read, so objects nested in it get later indexes,
    // as in the writer.
    m_loadMap.push_back({false, tag.className});
    return tag;
}

bool FormArchive::SpendGridPositions(std::int64_t positions) {
    if (m_failed) {
        return false;
    }
    // The amount spent never passes the budget, so the subtraction stays at zero or above and no
    // sum can overflow. A refused request is not added.
    if (positions < 0 || positions > kGridPositionBudget - m_gridPositions) {
        Fail("文档中的表格过大");
        return false;
    }
    m_gridPositions += positions;
    return true;
}

bool FormArchive::SpendPicturePixels(std::int64_t pixels) {
    if (m_failed) {
        return false;
    }
    // Counts over all pictures: of three with 4000 x 3000 pixels, two fit into 33,554,432 and the
    // third fails.
    if (pixels < 0 || pixels > kPicturePixelBudget - m_picturePixels) {
        Fail("文档中的图片过大");
        return false;
    }
    m_picturePixels += pixels;
    return true;
}

// A refusal leaves the depth unchanged, so LeaveNested belongs only after a true result.
bool FormArchive::EnterNested() {
    if (m_depth >= kMaxNesting) {
        Fail("图层嵌套过深");
        return false;
    }
    ++m_depth;
    return true;
}

} // namespace forms
