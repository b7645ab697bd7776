#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text held as 16-bit characters, so that GBK text can be cut by character instead of by byte.
// "ANSI" texts are GBK bytes, the form that stored formats hold. Every empty string points at one
// shared static terminator (capacity -1) that is never freed. The length is not stored: it is the
// number of characters before the first zero character.
class CWideString {
public:
    CWideString();
    CWideString(const CWideString& other);
    CWideString(CWideString&& other) noexcept;
    CWideString(const char16_t* text);
    explicit CWideString(const char* ansi);
    ~CWideString();

    // The program's own UTF-8 text in and out; characters outside the 16-bit range take two units.
    static CWideString FromUtf8(std::string_view utf8);
    std::string ToUtf8() const;
    // GBK bytes; a character GBK cannot hold becomes "?", as the ANSI code page would show it.
    std::string ToAnsi() const;

    void SetEmpty();
    void Allocate(int n);
    void Free();
    void Empty() { Free(); }

    int GetLength() const;
    bool IsEmpty() const { return m_buffer[0] == 0; }
    int GetCapacity() const { return m_capacity; }
    const char16_t* GetBuffer() const { return m_buffer; }
    char16_t* GetBuffer() { return m_buffer; }
    // The character at the index; 0 outside the text.
    char16_t GetAt(int index) const;
    // The character at the index up to the terminator; null outside.
    char16_t* GetPtrAt(int index);
    void SetLength(int n);

    CWideString Mid(int start, int count) const;
    CWideString Mid(int start) const;
    CWideString Left(int count) const;
    CWideString Right(int count) const;
    void CopyRange(CWideString& destination, int count, int start) const;
    void ConcatCopy(int length1, const char16_t* text1, int length2, const char16_t* text2);

    CWideString& operator=(const CWideString& other);
    CWideString& operator=(CWideString&& other) noexcept;
    CWideString& operator=(const char16_t* text);
    CWideString& operator=(char16_t ch);
    CWideString& AssignAnsi(const char* ansi);

    void Append(int count, const char16_t* chars);
    CWideString& operator+=(char16_t ch);
    CWideString& operator+=(const char16_t* text);
    CWideString& operator+=(const CWideString& other);
    CWideString& operator+=(const char* ansi);
    friend CWideString operator+(const CWideString& a, const CWideString& b);

    friend bool operator==(const CWideString& a, const CWideString& b);

    // The archive form: a length prefix (1, 3 or 7 bytes) and the characters, two bytes each,
    // little-endian. LoadFrom reads at pos and advances it; a short or malformed input leaves the
    // string and pos unchanged and returns false.
    void StoreTo(std::string& out) const;
    bool LoadFrom(std::string_view in, std::size_t& pos);

private:
    void AssignChars(int length, const char16_t* chars);
    bool OwnsBuffer() const { return m_capacity >= 0; }

    char16_t* m_buffer;
    int m_capacity;
};

// Counts the GB2312 double-byte characters of GBK bytes: a byte in 0xA1..0xFE followed by another
// such byte is one character; any other byte is passed over alone.
int CountGbkDoubleByteChars(std::string_view gbk);
