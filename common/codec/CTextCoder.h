#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CPackedCodec;

// One encoding or decoding job, run at construction with the packed codec (kind 0) or the Base64
// codec (kind 1). An unknown direction or kind gives no output. The output may also be walked in
// pieces of a fixed width, each zero-terminated in place.
class CTextCoder {
public:
    static constexpr int kEncode = 0;
    static constexpr int kDecode = 1;
    static constexpr int kPackedCodec = 0;
    static constexpr int kBase64Codec = 1;

    // base64End chooses the 64th Base64 character for this job; 0 takes the program's choice.
    CTextCoder(int direction, int kind, std::string_view text, char base64End = 0);
    CTextCoder(int direction, int kind, const void* bytes, std::size_t length, char base64End = 0);
    virtual ~CTextCoder();

    CTextCoder(const CTextCoder&) = delete;
    CTextCoder& operator=(const CTextCoder&) = delete;

    // The output bytes (null when there is none), zero-terminated.
    const unsigned char* GetData() const;
    // The output as zero-terminated text; "" when there is none.
    const char* GetText() const;
    std::size_t GetLength() const { return m_length; }
    // The whole output as a string (bytes included).
    std::string GetString() const;

    // Pieces of `width` bytes, each zero-terminated in place; null after the last piece.
    const char* FirstPiece(std::size_t width);
    const char* NextPiece();

private:
    void Run(int direction, int kind, const void* bytes, std::size_t length, char base64End);
    void RestoreDisplaced();

    std::unique_ptr<CPackedCodec> m_codec;
    std::vector<char> m_output; // output length + 1 bytes, the last one zero; empty when absent
    std::size_t m_length = 0;
    char m_displaced = 0;
    bool m_hasDisplaced = false;
    std::size_t m_pieceWidth = 0;
    std::size_t m_piecesGiven = 0;
};
