/*
 * Runs a file through RC4 into a replacement file and swaps that in at the end. The order is Init,
 * one EncryptFile or DecryptFile, then Close. Open deals with the header and the key and leaves
 * both files positioned at the start of the data, from where Stream carries on to the end.
 * m_success takes the outcome of the pass to Close, which commits or drops the replacement, so the
 * result is final only after Close.
 */
#include "crypt/CFileCipher.h"

#include "common/crypto/BuiltInSecrets.h"
#include "crypt/CTextCipher.h"
#include "platform/ui/core/MessageBox.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace {

constexpr std::size_t kChunk = 1 << 16;
constexpr std::size_t kDigestLength = 16;

std::string Md5(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1 || length != kDigestLength) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(digest), length);
}

// A single read may return fewer bytes than asked for, so this loops. True with got below length
// means the end of the file was reached; only a read error gives false.
bool ReadAll(int fd, void* bytes, std::size_t length, std::size_t& got) {
    got = 0;
    while (got < length) {
        const ssize_t n = ::read(fd, static_cast<char*>(bytes) + got, length - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::string PadPassword8(std::string_view password) {
    std::string padded(password.substr(0, 8));
    padded.resize(8, '#');
    return padded;
}

// Eight padded bytes pack into (8 / 8 + 2) * 8 = 24 bytes, which Base64 writes as 32 characters,
// the block length of the header. Passwords that share their first eight bytes have the same
// padded text; the digest in the key is what tells them apart.
std::string FilePasswordBlock(std::string_view password) {
    const std::string libraryKey = crypto::BuiltInSecret(crypto::Secret::LibraryKey);
    std::string key = libraryKey + Md5(libraryKey + std::string(password));
    return CTextCipher().EncryptRaw(PadPassword8(password), key);
}

bool IsEncryptedFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char header[CFileCipher::kHeaderLength];
    std::size_t got = 0;
    const bool read = ReadAll(fd, header, sizeof header, got);
    ::close(fd);
    // The length is compared before the marker, so a file of 55 bytes is refused whatever it
    // starts with.
    return read && got == sizeof header &&
           std::string_view(header, CFileCipher::kMarkerLength) == CTextCipher::Marker();
}

CFileCipher::CFileCipher() : m_writer(&sys::WriteAll) {}

CFileCipher::~CFileCipher() {
    if (m_source >= 0) {
        ::close(m_source);
    }
}

bool CFileCipher::Fail(const char* cause) {
    m_strError = cause;
    return false;
}

bool CFileCipher::Init() {
    // Fetched only to learn whether the crypto library offers MD5; if not, Run stops before any
    // file is opened.
    EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    if (md5 == nullptr) {
        return Fail("CryptCreateHash() error!");
    }
    EVP_MD_free(md5);
    m_initialised = true;
    return true;
}

bool CFileCipher::EncryptFile(const std::string& source, std::string_view password) {
    return Run(source, password, true);
}

bool CFileCipher::DecryptFile(const std::string& source, std::string_view password) {
    return Run(source, password, false);
}

bool CFileCipher::Run(const std::string& source, std::string_view password, bool encrypt) {
    std::error_code error;
    // Resolves symbolic links, so that the replacement takes the place of the real file and not of
    // the link. If that fails, the path is used as given and opening it reports the error.
    const std::filesystem::path real = std::filesystem::canonical(source, error);
    m_sourcePath = error ? source : real.string();
    m_encrypt = encrypt;
    m_success = m_initialised && Open(password) && Stream();
    return m_success;
}

bool CFileCipher::Open(std::string_view password) {
    m_source = ::open(m_sourcePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_source < 0) {
        return Fail("open source file failed!");
    }
    m_destination = std::make_unique<sys::ReplacementFile>(m_sourcePath);
    m_destination->SetWriter(m_writer);
    if (!m_destination->Open()) {
        return Fail("open destination file failed!");
    }
    const std::string block = FilePasswordBlock(password);
    if (m_encrypt) {
        const std::string header = CTextCipher::Marker() + block;
        // The size check also catches a marker or block that came back empty because its
        // encryption failed.
        if (header.size() != kHeaderLength || !m_destination->Write(header.data(), header.size())) {
            return Fail("write file ad error!");
        }
    } else {
        char stored[kBlockLength];
        std::size_t got = 0;
        // Reading the 32 bytes at offset 24 leaves the source at 56, where Stream starts. When
        // encrypting, the source is still at 0 and the whole file is streamed.
        if (::lseek(m_source, kMarkerLength, SEEK_SET) < 0 || !ReadAll(m_source, stored, sizeof stored, got) ||
            got != sizeof stored || std::string_view(stored, sizeof stored) != block) {
            ui::MessageBox("解密密码错误!");
            return Fail("解密密码错误!");
        }
    }
    const std::string key = Md5(password);
    if (key.size() != kDigestLength) {
        return Fail("CryptHashData() failed!");
    }
    if (!m_rc4.SetKey(key.data(), key.size())) {
        return Fail("CryptDeriveKey() failed!");
    }
    m_chunk.resize(kChunk);
    return true;
}

bool CFileCipher::Stream() {
    for (;;) {
        std::size_t got = 0;
        if (!ReadAll(m_source, m_chunk.data(), m_chunk.size(), got)) {
            return Fail("读写源文件错误!");
        }
        // The buffer is never empty here, so zero bytes can only mean the end of the file.
        if (got == 0) {
            return true;
        }
        // RC4 is its own inverse, so one call serves both directions. Its key stream runs on from
        // chunk to chunk: 100000 bytes go through as 65536 and then 34464, and must be processed
        // in that order.
        m_rc4.Process(m_chunk.data(), got);
        if (!m_destination->Write(m_chunk.data(), got)) {
            return Fail("write file error!");
        }
    }
}

void CFileCipher::Close() {
    if (m_source >= 0) {
        ::close(m_source);
        m_source = -1;
    }
    m_chunk.clear();
    if (m_destination) {
        // Commit runs only after a complete pass, and its failure turns m_success false, so
        // Succeeded must be asked after Close. With no pass started there is no replacement and
        // nothing happens.
        if (m_success && !m_destination->Commit()) {
            m_success = Fail("rename file failed!");
        }
        m_destination.reset(); // throws the result away unless committed
    }
}
