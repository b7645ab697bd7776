#pragma once

#include "platform/sys/files/ReplacementFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The whole-file cipher of the database files. An encrypted file of a plain file of S bytes (S > 1024)
// has S + 1024 bytes:
//   0..999      filler, XOR-ed with the working key
//   1000..1011  the password (GBK) padded with "|" to 12 bytes, XOR-ed with the working key
//   1012..1023  the marker, XOR-ed with the key material (independent of the password)
//   1024..S-1   the plain bytes XOR-ed with the working key from offset 1024 on; left plain when S is
//               1,000,000 or more
//   S..S+1023   the plain file's first 1024 bytes, XOR-ed with the working key
// The working key is the 77 bytes of key material, byte i XOR-ed with password byte (i mod P).
// The file is never rewritten in place: the result is written beside it and renamed over it.
class CFileEncryptor {
public:
    CFileEncryptor();
    virtual ~CFileEncryptor();
    CFileEncryptor(const CFileEncryptor&) = delete;
    CFileEncryptor& operator=(const CFileEncryptor&) = delete;

    // Where CopyPlain puts the bytes; false when they cannot be written.
    using Sink = std::function<bool(const std::uint8_t* bytes, std::size_t length)>;

    // Passwords are UTF-8; their GBK bytes form the key. GetMessage explains a failure.
    [[nodiscard]] bool Encrypt(const std::string& path, std::string_view password);
    [[nodiscard]] bool Decrypt(const std::string& path, std::string_view password);
    // Writes the file at path, enciphered, to targetPath: the new file is written beside the target and
    // renamed over it when whole. The file at path is only read.
    [[nodiscard]] bool EncryptTo(const std::string& path, const std::string& targetPath, std::string_view password);
    // Hands the plain content of the file at path to the sink: deciphered under the password when the file
    // carries the cipher (wasEncrypted tells), as it is otherwise. The file is only read, so a copy made
    // this way is the only one: nothing is written beside it.
    [[nodiscard]] bool CopyPlain(const std::string& path, std::string_view password, const Sink& sink,
                                 bool* wasEncrypted = nullptr);
    // The errno of the write that failed the last operation, 0 when none did.
    int WriteErrno() const { return m_nWriteErrno; }

    void SetPassword(std::string_view password);
    // Whether the open file's bytes 1012..1023 carry the marker.
    bool IsEncrypted();
    // Whether the open file's password field holds this password.
    bool CheckPassword(std::string_view password);
    void Close();

    const std::string& GetMessage() const { return m_strMessage; }

    // Tests put in a writer that fails part-way.
    void SetWriter(sys::ReplacementFile::WriteFunction writer) { m_writer = std::move(writer); }

    static constexpr std::size_t kHeaderLength = 1024;
    static constexpr std::size_t kPasswordOffset = 1000;
    static constexpr std::size_t kPasswordLength = 12;
    static constexpr std::size_t kMarkerOffset = 1012;
    static constexpr std::size_t kMarkerLength = 12;
    static constexpr std::size_t kKeyLength = 77;
    static constexpr std::uint64_t kLargePlainFile = 1'000'000;
    static constexpr char kPasswordPadding = '|';

private:
    // Replacing a file takes it for this operation alone; reading only shares it with other readers.
    bool OpenFile(const std::string& path, bool replacing = true);
    // "文件打开失败！" with why the file could not be opened.
    std::string OpenFailure() const;
    bool ReadAt(std::uint64_t offset, std::uint8_t* bytes, std::size_t length);
    bool Fail(std::string message);
    void Scramble(std::uint8_t* bytes, std::size_t length, std::uint64_t keyOffset) const;
    bool CopyBody(const Sink& out, std::uint64_t from, std::uint64_t to, bool scramble);
    bool EncryptInto(std::uint64_t size, std::string_view password, sys::ReplacementFile& out);
    bool DecryptInto(std::uint64_t size, std::string_view password, const Sink& out);
    // The replacement file's writes, noting why one failed.
    Sink Into(sys::ReplacementFile& out);

    std::vector<std::uint8_t> m_key;   // the working key; empty until a password is set
    std::vector<std::uint8_t> m_chunk; // the body's bytes on their way through, kept for the next call
    int m_fd = -1;
    int m_nWriteErrno = 0;
    int m_nOpenErrno = 0; // why the last OpenFile failed
    std::string m_strMessage;
    sys::ReplacementFile::WriteFunction m_writer;
};

// Message texts, empty on success; kNoSuchFile when the path names nothing, kFileNotEncrypted when a file to
// decipher carries no cipher.
inline constexpr const char* kNoSuchFile = "文件不存在！";
inline constexpr const char* kFileNotEncrypted = "文件没有加密！";
// Whether a decipher's message leaves the file as it was for a reason that is not a failure of the cipher: no such
// file (whose open then says why) or no cipher on it.
inline bool LeftAsItWas(const std::string& message) {
    return message.empty() || message == kNoSuchFile || message == kFileNotEncrypted;
}
[[nodiscard]] std::string Encrypt_FileEncrypt(const std::string& path, std::string_view password);
[[nodiscard]] std::string Encrypt_FileDecrypt(const std::string& path, std::string_view password);
