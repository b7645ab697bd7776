#pragma once

#include "common/crypto/CRc4.h"
#include "platform/sys/files/ReplacementFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The encryption library's file cipher. An encrypted file is
//   0..23   the text cipher's marker
//   24..55  the password block: the raw text encryption of the password padded or cut to eight bytes
//           by PadPassword8, under a key formed from the library key and the digest of the whole
//           password, so that only the whole password passes
//   56..    the plain file through RC4, as one stream, keyed with the MD5 digest of the password
// The result is written beside the file and renamed over it only when the whole pass succeeded.
// Passwords are GBK bytes.
class CFileCipher {
public:
    CFileCipher();
    ~CFileCipher();
    CFileCipher(const CFileCipher&) = delete;
    CFileCipher& operator=(const CFileCipher&) = delete;

    bool Init();
    bool EncryptFile(const std::string& source, std::string_view password);
    bool DecryptFile(const std::string& source, std::string_view password);
    // Ends the pass: the file is replaced by the result on success, the result thrown away otherwise.
    void Close();

    bool Succeeded() const { return m_success; }
    // The cause of a failure, for debugging; the user sees only the wrong-password message.
    const std::string& GetError() const { return m_strError; }

    void SetWriter(sys::ReplacementFile::WriteFunction writer) { m_writer = std::move(writer); }

    static constexpr std::size_t kMarkerLength = 24;
    static constexpr std::size_t kBlockLength = 32;
    static constexpr std::size_t kHeaderLength = kMarkerLength + kBlockLength;

private:
    bool Run(const std::string& source, std::string_view password, bool encrypt);
    bool Open(std::string_view password);
    bool Stream();
    bool Fail(const char* cause);

    int m_source = -1;
    std::unique_ptr<sys::ReplacementFile> m_destination;
    sys::ReplacementFile::WriteFunction m_writer;
    CRc4 m_rc4;
    std::vector<std::uint8_t> m_chunk;
    bool m_initialised = false;
    bool m_encrypt = false;
    std::string m_sourcePath;
    bool m_success = true;
    std::string m_strError;
};

// "abc" -> "abc#####"; eight bytes or more -> the first eight.
std::string PadPassword8(std::string_view password);
// The 32 characters stored at offset 24 for this password.
std::string FilePasswordBlock(std::string_view password);
// At least 56 bytes, starting with the marker.
bool IsEncryptedFile(const std::string& path);
