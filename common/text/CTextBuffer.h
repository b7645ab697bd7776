#pragma once

#include <cstddef>

// A zero-filled byte buffer that hands a text to the ciphers: either the caller's buffer of the given
// size or one of its own (the source's length in bytes plus the room of a terminator). A byte text is
// copied as it is; a 16-bit text is converted to GBK, whole characters only, a character GBK cannot
// hold becoming "?". A null source leaves the buffer empty and unowned.
class CTextBuffer {
public:
    explicit CTextBuffer(const char* bytes, char* buffer = nullptr, int size = 0, int* length = nullptr);
    explicit CTextBuffer(const char16_t* wide, char* buffer = nullptr, int size = 0, int* length = nullptr);
    ~CTextBuffer();
    CTextBuffer(const CTextBuffer&) = delete;
    CTextBuffer& operator=(const CTextBuffer&) = delete;

    char* GetBuffer() const { return m_buffer; }
    int GetSize() const { return m_size; }
    bool OwnsBuffer() const { return m_owned; }

private:
    void Prepare(char* buffer, int size, std::size_t ownSize);

    char* m_buffer = nullptr;
    int m_size = 0;
    bool m_owned = false;
};
