/*
 * Keeps zero-terminated UTF-16 text in a buffer that either belongs to the object or is the shared
 * terminator, with m_capacity telling which. Copy assignment and appending reuse an owned buffer
 * that has room and otherwise let ConcatCopy build a new one. UTF-8 input is converted to UTF-16
 * before it is stored, and GBK input goes through UTF-8 first. Because the length is counted anew
 * from the characters, code that writes into the buffer has to keep a zero behind the last one.
 * StoreTo and LoadFrom share one prefixed byte form.
 */
#include "common/text/CWideString.h"

#include "platform/text/Gbk.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// The one terminator that every empty string points at.
char16_t g_sharedEmpty = 0;

int CountUntilZero(const char16_t* text) {
    int n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = text::NextCodePoint(utf8, pos);
        if (cp >= 0x10000) {
            // What is left after the subtraction has 20 bits: the upper ten go into the first
            // surrogate, the lower ten into the second. U+1F600 leaves 0xF600, which gives 0xD83D
            // and 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(const char16_t* text, int length) {
    constexpr char32_t kReplacement = 0xFFFD;
    std::string out;
    out.reserve(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        char32_t unit = text[i];
        // A high surrogate is joined with the low one behind it, and the index steps over both. A
        // surrogate without its partner has no UTF-8 form and becomes U+FFFD in the next branch.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            char32_t low = text[++i];
            text::AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            text::AppendUtf8(out, kReplacement);
        } else {
            text::AppendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string AnsiToUtf16(const char* ansi) {
    return ansi == nullptr ? std::u16string() : Utf8ToUtf16(text::GbkToUtf8Lossy(ansi));
}

void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

bool GetLittleEndian(std::string_view in, std::size_t& pos, int bytes, std::uint32_t& value) {
    // The caller must keep pos within the input, or this unsigned subtraction would wrap. On
    // failure pos and value stay as they were.
    if (in.size() - pos < static_cast<std::size_t>(bytes)) {
        return false;
    }
    value = 0;
    for (int i = 0; i < bytes; ++i) {
        // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended over
        // the higher bytes.
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[pos + i])) << (8 * i);
    }
    pos += static_cast<std::size_t>(bytes);
    return true;
}

// Lengths up to 254 fit in one byte; 0xFF in that place says that a two-byte value follows.
constexpr std::uint32_t kByteLimit = 0xFF;
// Two-byte lengths stop at 0xFFFD, because the two values above it are marks.
constexpr std::uint32_t kWordLimit = 0xFFFE;
constexpr std::uint32_t kWideTextMark = 0xFFFE;
constexpr std::uint32_t kLongLength = 0xFFFF;

// The length prefix; the 16-bit text mark that other writers put in front of a prefix is passed over.
bool ReadLengthPrefix(std::string_view in, std::size_t& pos, std::uint32_t& length) {
    // One text mark is allowed, after which the prefix starts over with its one-byte form: FF FE
    // FF 05 reads as length 5. A second mark ends the loop and fails.
    for (int marks = 0; marks < 2; ++marks) {
        std::uint32_t value = 0;
        if (!GetLittleEndian(in, pos, 1, value)) {
            return false;
        }
        if (value < kByteLimit) {
            length = value;
            return true;
        }
        if (!GetLittleEndian(in, pos, 2, value)) {
            return false;
        }
        if (value == kWideTextMark) {
            continue;
        }
        if (value < kWordLimit) {
            length = value;
            return true;
        }
        return GetLittleEndian(in, pos, 4, length);
    }
    return false;
}

} // namespace

// The capacity of -1 makes OwnsBuffer false, which keeps the shared terminator from being deleted.
CWideString::CWideString() : m_buffer(&g_sharedEmpty), m_capacity(-1) {}

// The default constructor runs first because AssignChars reads m_capacity to decide whether there
// is a buffer to reuse.
CWideString::CWideString(const CWideString& other) : CWideString() {
    AssignChars(other.GetLength(), other.m_buffer);
}

CWideString::CWideString(CWideString&& other) noexcept : m_buffer(other.m_buffer), m_capacity(other.m_capacity) {
    // Both objects would delete the same block if the source kept its pointer.
    other.SetEmpty();
}

CWideString::CWideString(const char16_t* text) : CWideString() {
    if (text != nullptr) {
        AssignChars(CountUntilZero(text), text);
    }
}

CWideString::CWideString(const char* ansi) : CWideString() {
    AssignAnsi(ansi);
}

CWideString::~CWideString() {
    Free();
}

CWideString CWideString::FromUtf8(std::string_view utf8) {
    std::u16string wide = Utf8ToUtf16(utf8);
    CWideString result;
    result.AssignChars(static_cast<int>(wide.size()), wide.data());
    return result;
}

std::string CWideString::ToUtf8() const {
    return Utf16ToUtf8(m_buffer, GetLength());
}

std::string CWideString::ToAnsi() const {
    return text::Utf8ToGbkLossy(ToUtf8());
}

// Drops the pointer without deleting, so an owned buffer must have been freed or handed to another
// object before.
void CWideString::SetEmpty() {
    m_buffer = &g_sharedEmpty;
    m_capacity = -1;
}

void CWideString::Allocate(int n) {
    Free();
    if (n <= 0) {
        return;
    }
    // The extra unit is for the terminator, and the parentheses zero the block, so the string
    // reads as empty until characters are written.
    m_buffer = new char16_t[static_cast<std::size_t>(n) + 1]();
    m_capacity = n;
}

void CWideString::Free() {
    if (OwnsBuffer()) {
        delete[] m_buffer;
    }
    SetEmpty();
}

// Takes time in proportion to the text, and GetAt and GetPtrAt pay it on each valid index, so a
// loop should keep the length in a variable.
int CWideString::GetLength() const {
    return CountUntilZero(m_buffer);
}

char16_t CWideString::GetAt(int index) const {
    return (index >= 0 && index < GetLength()) ? m_buffer[index] : 0;
}

char16_t* CWideString::GetPtrAt(int index) {
    return (index >= 0 && index <= GetLength()) ? m_buffer + index : nullptr;
}

void CWideString::SetLength(int n) {
    if (n < 0) {
        return;
    }
    // Growing discards the text: SetLength(5) on a string holding "abc" leaves a zeroed buffer
    // with room for five, and GetLength is 0 until it is filled.
    if (GetLength() < n) {
        Allocate(n);
    }
    // SetLength(0) on an empty string can arrive here with the shared terminator, which is not
    // written to.
    if (OwnsBuffer()) {
        m_buffer[n] = 0;
    }
}

CWideString CWideString::Mid(int start, int count) const {
    int length = GetLength();
    start = start < 0 ? 0 : start;
    count = count < 0 ? 0 : count;
    CWideString result;
    if (start >= length) {
        return result;
    }
    // Comparing with the characters left, not adding start and count, keeps a very large count
    // from overflowing.
    if (count > length - start) {
        count = length - start;
    }
    CopyRange(result, count, start);
    return result;
}

CWideString CWideString::Mid(int start) const {
    return Mid(start, GetLength());
}

CWideString CWideString::Left(int count) const {
    return Mid(0, count);
}

CWideString CWideString::Right(int count) const {
    int length = GetLength();
    // Limited to the length so that the start passed on can't be negative: Right(9) of "abc"
    // becomes Mid(0, 3).
    count = count < 0 ? 0 : (count > length ? length : count);
    return Mid(length - count, count);
}

void CWideString::CopyRange(CWideString& destination, int count, int start) const {
    int length = GetLength();
    // An empty range clears the destination instead of leaving its former text in place.
    if (count <= 0 || start < 0 || start >= length) {
        destination.Free();
        return;
    }
    if (count > length - start) {
        count = length - start;
    }
    destination.AssignChars(count, m_buffer + start);
}

void CWideString::ConcatCopy(int length1, const char16_t* text1, int length2, const char16_t* text2) {
    length1 = length1 < 0 ? 0 : length1;
    length2 = length2 < 0 ? 0 : length2;
    // With nothing to join the current text stays. AssignChars therefore frees the buffer itself
    // for length zero, and operator+ starts from an empty result.
    if (length1 + length2 == 0) {
        return;
    }
    // The new buffer is filled before the old one goes, as either text may lie inside it.
    auto* joined = new char16_t[static_cast<std::size_t>(length1) + length2 + 1];
    if (length1 > 0) {
        std::memcpy(joined, text1, sizeof(char16_t) * static_cast<std::size_t>(length1));
    }
    if (length2 > 0) {
        std::memcpy(joined + length1, text2, sizeof(char16_t) * static_cast<std::size_t>(length2));
    }
    joined[length1 + length2] = 0;
    Free();
    m_buffer = joined;
    m_capacity = length1 + length2;
}

void CWideString::AssignChars(int length, const char16_t* chars) {
    if (length <= 0) {
        Free();
        return;
    }
    // A buffer that is large enough is kept, so the capacity doesn't shrink with the text. memmove
    // is needed because chars may point into this same buffer, as when a string is assigned its
    // own tail.
    if (OwnsBuffer() && length <= m_capacity) {
        std::memmove(m_buffer, chars, sizeof(char16_t) * static_cast<std::size_t>(length));
        m_buffer[length] = 0;
        return;
    }
    ConcatCopy(length, chars, 0, nullptr);
}

CWideString& CWideString::operator=(const CWideString& other) {
    if (this != &other) {
        AssignChars(other.GetLength(), other.m_buffer);
    }
    return *this;
}

CWideString& CWideString::operator=(CWideString&& other) noexcept {
    // Without this test a self-move would free the text it is about to take.
    if (this != &other) {
        Free();
        m_buffer = other.m_buffer;
        m_capacity = other.m_capacity;
        other.SetEmpty();
    }
    return *this;
}

CWideString& CWideString::operator=(const char16_t* text) {
    if (text == nullptr) {
        Free();
    } else {
        AssignChars(CountUntilZero(text), text);
    }
    return *this;
}

CWideString& CWideString::operator=(char16_t ch) {
    // A zero character empties the string, as length 0 makes AssignChars free the buffer.
    AssignChars(ch == 0 ? 0 : 1, &ch);
    return *this;
}

CWideString& CWideString::AssignAnsi(const char* ansi) {
    std::u16string wide = AnsiToUtf16(ansi);
    AssignChars(static_cast<int>(wide.size()), wide.data());
    return *this;
}

void CWideString::Append(int count, const char16_t* chars) {
    if (count <= 0 || chars == nullptr) {
        return;
    }
    int length = GetLength();
    // The new buffer is exactly as large as the joined text, so the next append allocates again.
    // Calling Allocate with the final size beforehand avoids that.
    if (!OwnsBuffer() || m_capacity < length + count) {
        ConcatCopy(length, m_buffer, count, chars);
        return;
    }
    std::memmove(m_buffer + length, chars, sizeof(char16_t) * static_cast<std::size_t>(count));
    m_buffer[length + count] = 0;
}

CWideString& CWideString::operator+=(char16_t ch) {
    if (ch != 0) {
        Append(1, &ch);
    }
    return *this;
}

CWideString& CWideString::operator+=(const char16_t* text) {
    if (text != nullptr) {
        Append(CountUntilZero(text), text);
    }
    return *this;
}

CWideString& CWideString::operator+=(const CWideString& other) {
    Append(other.GetLength(), other.m_buffer);
    return *this;
}

CWideString& CWideString::operator+=(const char* ansi) {
    std::u16string wide = AnsiToUtf16(ansi);
    Append(static_cast<int>(wide.size()), wide.data());
    return *this;
}

CWideString operator+(const CWideString& a, const CWideString& b) {
    CWideString result;
    result.ConcatCopy(a.GetLength(), a.m_buffer, b.GetLength(), b.m_buffer);
    return result;
}

bool operator==(const CWideString& a, const CWideString& b) {
    // The lengths are compared first, so memcmp stays within both buffers. Capacity plays no part
    // in equality.
    int length = a.GetLength();
    return length == b.GetLength() &&
           std::memcmp(a.m_buffer, b.m_buffer, sizeof(char16_t) * static_cast<std::size_t>(length)) == 0;
}

void CWideString::StoreTo(std::string& out) const {
    auto length = static_cast<std::uint32_t>(GetLength());
    // The shortest prefix that holds the length is used: 300 characters are written as FF 2C 01
    // and then 600 bytes.
    if (length < kByteLimit) {
        PutLittleEndian(out, length, 1);
    } else if (length < kWordLimit) {
        PutLittleEndian(out, kByteLimit, 1);
        PutLittleEndian(out, length, 2);
    } else {
        PutLittleEndian(out, kByteLimit, 1);
        PutLittleEndian(out, kLongLength, 2);
        PutLittleEndian(out, length, 4);
    }
    for (std::uint32_t i = 0; i < length; ++i) {
        PutLittleEndian(out, m_buffer[i], 2);
    }
}

bool CWideString::LoadFrom(std::string_view in, std::size_t& pos) {
    if (pos > in.size()) {
        return false;
    }
    // Reading moves this copy, and pos follows once the whole text has been read.
    std::size_t at = pos;
    std::uint32_t length = 0;
    // The bytes left are halved rather than the length doubled, so a huge prefix can't overflow
    // the test. The checks come before Free, which is what preserves the old text on failure.
    if (!ReadLengthPrefix(in, at, length) || (in.size() - at) / 2 < length ||
        length > static_cast<std::uint32_t>(std::numeric_limits<int>::max() - 1)) {
        return false;
    }
    // Freed first so that SetLength sees length 0 and allocates for a nonzero length; with length
    // 0 the string stays on the shared terminator.
    Free();
    SetLength(static_cast<int>(length));
    for (std::uint32_t i = 0; i < length; ++i) {
        std::uint32_t unit = 0;
        GetLittleEndian(in, at, 2, unit);
        m_buffer[i] = static_cast<char16_t>(unit);
    }
    pos = at;
    return true;
}

int CountGbkDoubleByteChars(std::string_view gbk) {
    auto isGb2312Byte = [](char c) {
        auto b = static_cast<unsigned char>(c);
        return b >= 0xA1 && b <= 0xFE;
    };
    int count = 0;
    for (std::size_t i = 0; i < gbk.size(); ++i) {
        // The second increment steps over the trail byte, so it isn't taken as the start of
        // another pair: B0 A1 B0 counts one.
        if (isGb2312Byte(gbk[i]) && i + 1 < gbk.size() && isGb2312Byte(gbk[i + 1])) {
            ++count;
            ++i;
        }
    }
    return count;
}
