/*
 * Enciphers and deciphers whole files by XOR with a repeating key formed from the password and the
 * key material. An enciphered file holds a new header (random bytes, padded password, marker),
 * then the plain bytes after the first 1024 at their old offsets, then those first 1024 bytes.
 * Each job opens and locks the source, checks it, and streams it through a Sink; Encrypt and
 * Decrypt commit a replacement file last. OpenFile and Fail both call Close, which clears the key,
 * so SetPassword must follow OpenFile.
 */
#include "common/crypto/CFileEncryptor.h"

#include "common/crypto/BuiltInSecrets.h"
#include "platform/sys/files/MemoryFileSystem.h"
#include "platform/text/Gbk.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>

namespace {

constexpr char kCannotOpen[] = "文件打开失败！";
constexpr char kTooSmallToEncrypt[] = "文件太小不能进行加密！";
constexpr char kTooSmallToDecrypt[] = "文件太小不能进行解密！";
constexpr char kAlreadyEncrypted[] = "文件已经加密！";
constexpr char kWrongPassword[] = "密码错误！";
constexpr char kEmptyPassword[] = "密码不能为空！";
// States the limits that EncryptInto checks; the two must change together.
constexpr char kUnusablePassword[] = "密码不能超过12个字节，也不能含有字符“|”！";
constexpr char kCannotRead[] = "文件读取失败！";
constexpr char kCannotWrite[] = "文件写入失败！";

constexpr std::size_t kChunk = 1 << 20;

std::string KeyMaterial() {
    return crypto::BuiltInSecret(crypto::Secret::FileKeyMaterial);
}

// The marker as it stands in the file: byte k XOR-ed with key material byte k.
std::string StoredMarker() {
    std::string marker = crypto::BuiltInSecret(crypto::Secret::FileMarker);
    const std::string material = KeyMaterial();
    for (std::size_t k = 0; k < marker.size(); ++k) {
        marker[k] = static_cast<char>(marker[k] ^ material[k]);
    }
    return marker;
}

// The file itself, so that replacing it never turns a symbolic link into a copy.
std::string RealPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(path, error);
    // canonical fails for a path that does not exist, such as a new target of EncryptTo; the path
    // is then used as given.
    return error ? path : real.string();
}

// A file in memory is written without a record of its partial copy: that copy goes with the memory.
void RecordOnlyOnDisk(sys::ReplacementFile& out, const std::string& target) {
    if (sys::IsInMemory(target)) {
        out.SetDurability(sys::Durability::InMemory);
    }
}

std::string GbkBytes(std::string_view password) {
    return text::Utf8ToGbk(password).value_or(std::string());
}

} // namespace

CFileEncryptor::CFileEncryptor() : m_writer(&sys::WriteAll) {}

CFileEncryptor::~CFileEncryptor() {
    Close();
}

// Returns false so that a caller can end with it. The key and the descriptor are gone afterwards,
// so nothing more can be read or scrambled in that job.
bool CFileEncryptor::Fail(std::string message) {
    m_strMessage = std::move(message);
    Close();
    return false;
}

void CFileEncryptor::SetPassword(std::string_view password) {
    m_key.clear();
    const std::string bytes = GbkBytes(password);
    // An empty password, or one GBK cannot hold, leaves no key; CheckPassword then refuses it.
    if (bytes.empty()) {
        return;
    }
    const std::string material = KeyMaterial();
    m_key.resize(kKeyLength);
    for (std::size_t i = 0; i < kKeyLength; ++i) {
        // The password repeats along the material: with 3 bytes, key bytes 0, 3 and 6 all use the
        // first. The material must hold at least kKeyLength characters.
        m_key[i] = static_cast<std::uint8_t>(material[i] ^ bytes[i % bytes.size()]);
    }
}

void CFileEncryptor::Close() {
    m_key.clear();
    if (m_fd >= 0) {
        ::close(m_fd); // also drops the lock
        m_fd = -1;
    }
}

bool CFileEncryptor::OpenFile(const std::string& path, bool replacing) {
    Close();
    m_nOpenErrno = 0;
    // Read only, even for a file that is replaced: its new content is a new file that takes its place, so a file
    // the user may read but not write is found plain (or deciphered beside it) all the same.
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (m_fd < 0 || ::fstat(m_fd, &status) != 0) {
        m_nOpenErrno = errno;
        return false;
    }
    // A directory can be opened read-only without an error, so the type is checked here; EISDIR
    // then stands for anything that is not a regular file.
    if (!S_ISREG(status.st_mode)) {
        m_nOpenErrno = EISDIR;
        return false;
    }
    // With LOCK_NB a lock held elsewhere fails at once with EWOULDBLOCK instead of waiting. Shared
    // locks let readers work side by side, while the exclusive one keeps them out during a
    // replacement. flock is advisory: it holds off only programs that also call it.
    if (::flock(m_fd, (replacing ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        m_nOpenErrno = errno;
        return false;
    }
    return true;
}

std::string CFileEncryptor::OpenFailure() const {
    switch (m_nOpenErrno) {
    case EACCES:
    case EPERM:
        return std::string(kCannotOpen) + "（没有读取权限）";
    case EISDIR:
        return std::string(kCannotOpen) + "（不是文件）";
    case EWOULDBLOCK:
        return std::string(kCannotOpen) + "（文件正被其他程序使用）";
    case ENOENT:
        return std::string(kCannotOpen) + "（文件不存在）";
    case 0:
        return kCannotOpen;
    default:
        return std::string(kCannotOpen) + "（" + std::strerror(m_nOpenErrno) + "）";
    }
}

// Reads exactly `length` bytes or fails. pread may deliver fewer, so the loop goes on from where
// it stopped, and reaching the end of the file early counts as failure. As pread takes its own
// offset, header, body and end can be read in any order.
bool CFileEncryptor::ReadAt(std::uint64_t offset, std::uint8_t* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t got = ::pread(m_fd, bytes, length, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        bytes += got;
        offset += static_cast<std::uint64_t>(got);
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

// Needs no password: the marker is XOR-ed with the key material alone. A file shorter than the
// header fails the read and counts as plain.
bool CFileEncryptor::IsEncrypted() {
    std::uint8_t header[kHeaderLength];
    if (m_fd < 0 || !ReadAt(0, header, sizeof header)) {
        return false;
    }
    const std::string marker = StoredMarker();
    return marker.size() == kMarkerLength && std::equal(marker.begin(), marker.end(), header + kMarkerOffset);
}

// Needs the key that SetPassword made from the same password. It deciphers a copy of the header
// and compares the password found there with the one given.
bool CFileEncryptor::CheckPassword(std::string_view password) {
    std::uint8_t header[kHeaderLength];
    if (m_fd < 0 || m_key.empty() || !ReadAt(0, header, sizeof header)) {
        return false;
    }
    Scramble(header, sizeof header, 0);
    std::string stored(reinterpret_cast<const char*>(header + kPasswordOffset), kPasswordLength);
    // Without a zero byte find gives npos, and min then keeps the full length.
    stored.resize(std::min(stored.find('\0'), stored.size()));
    // Padding is removed wherever it stands: "abc|||||||||" becomes "abc". A password containing
    // "|" could therefore never match, which is why EncryptInto refuses it.
    stored.erase(std::remove(stored.begin(), stored.end(), kPasswordPadding), stored.end());
    const std::string given = GbkBytes(password);
    return !given.empty() && stored == given;
}

// XOR undoes itself, so the same call enciphers and deciphers, provided keyOffset is the same both
// times. The key must be set.
void CFileEncryptor::Scramble(std::uint8_t* bytes, std::size_t length, std::uint64_t keyOffset) const {
    std::size_t k = static_cast<std::size_t>(keyOffset % kKeyLength);
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] ^= m_key[k];
        if (++k == kKeyLength) {
            k = 0;
        }
    }
}

// The returned function refers to this object and to `out`, so it must not outlive either. It
// saves errno at once, before a later call can change it.
CFileEncryptor::Sink CFileEncryptor::Into(sys::ReplacementFile& out) {
    return [this, &out](const std::uint8_t* bytes, std::size_t length) {
        if (out.Write(bytes, length)) {
            return true;
        }
        m_nWriteErrno = errno;
        return false;
    };
}

bool CFileEncryptor::CopyBody(const Sink& out, std::uint64_t from, std::uint64_t to, bool scramble) {
    // Kept from call to call: a database in memory is enciphered in about the time a fresh chunk takes to fill.
    const auto needed = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, to > from ? to - from : 0));
    // The buffer only grows; a short body needs just its own length.
    m_chunk.resize(std::max(m_chunk.size(), needed));
    for (std::uint64_t at = from; at < to;) {
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, to - at));
        if (!ReadAt(at, m_chunk.data(), length)) {
            return Fail(kCannotRead);
        }
        if (scramble) {
            // Key positions count from the end of the header, so the body's first byte meets key
            // byte 0 and the sequence runs on across chunks. A scrambled range must therefore not
            // start below kHeaderLength, or the subtraction would wrap.
            Scramble(m_chunk.data(), length, at - kHeaderLength);
        }
        if (!out(m_chunk.data(), length)) {
            return Fail(kCannotWrite);
        }
        at += length;
    }
    return true;
}

bool CFileEncryptor::Encrypt(const std::string& linkPath, std::string_view password) {
    return EncryptTo(linkPath, linkPath, password);
}

bool CFileEncryptor::EncryptTo(const std::string& linkPath, const std::string& linkTarget, std::string_view password) {
    m_strMessage.clear();
    m_nWriteErrno = 0;
    const std::string path = RealPath(linkPath);
    const std::string target = RealPath(linkTarget);
    // Only replacing the source itself needs the exclusive lock; writing to another target merely
    // reads it.
    if (!OpenFile(path, path == target)) {
        return Fail(OpenFailure());
    }
    struct stat status {};
    ::fstat(m_fd, &status);
    sys::ReplacementFile out(target);
    out.SetWriter(m_writer);
    RecordOnlyOnDisk(out, target);
    return EncryptInto(static_cast<std::uint64_t>(status.st_size), password, out);
}

bool CFileEncryptor::EncryptInto(std::uint64_t size, std::string_view password, sys::ReplacementFile& out) {
    // At least one byte must follow the first 1024, so the smallest enciphered file has 1025 +
    // 1024 = 2049 bytes. DecryptInto relies on this.
    if (size <= kHeaderLength) {
        return Fail(kTooSmallToEncrypt);
    }
    // From this size up the body is copied as it stands, and only the header and the moved first
    // 1024 bytes are scrambled.
    const bool large = size >= kLargePlainFile;
    // Comes before the password checks, so an enciphered file is reported as such whatever
    // password is given. Enciphering it again would put a second header over the first.
    if (IsEncrypted()) {
        return Fail(kAlreadyEncrypted);
    }
    // A password the check could never find again is refused rather than locking the file for good.
    const std::optional<std::string> gbk = text::Utf8ToGbk(password);
    if (password.empty()) {
        return Fail(kEmptyPassword);
    }
    if (!gbk || gbk->size() > kPasswordLength || gbk->find_first_of(std::string_view("|\0", 2)) != std::string::npos) {
        return Fail(kUnusablePassword);
    }
    SetPassword(password);

    std::uint8_t head[kHeaderLength];
    if (!ReadAt(0, head, sizeof head)) {
        return Fail(kCannotRead);
    }
    // The head is scrambled from key byte 0, as the body is; DecryptInto starts both there too.
    Scramble(head, sizeof head, 0);

    std::uint8_t header[kHeaderLength];
    std::random_device seed;
    std::mt19937 random(seed());
    for (std::size_t i = 0; i < kPasswordOffset; ++i) {
        header[i] = static_cast<std::uint8_t>(random());
    }
    // Fills everything up to the marker with padding; the password then overwrites the start, and
    // CheckPassword strips the rest.
    std::fill(header + kPasswordOffset, header + kMarkerOffset, static_cast<std::uint8_t>(kPasswordPadding));
    std::copy(gbk->begin(), gbk->end(), header + kPasswordOffset);
    // Stops before the marker, which must stay readable without the password.
    Scramble(header, kMarkerOffset, 0);
    const std::string marker = StoredMarker();
    std::copy(marker.begin(), marker.end(), header + kMarkerOffset);

    if (!out.Open()) {
        m_nWriteErrno = errno;
        return Fail(kCannotWrite);
    }
    const Sink write = Into(out);
    if (!write(header, sizeof header) || !CopyBody(write, kHeaderLength, size, !large) || !write(head, sizeof head)) {
        // CopyBody has already set its own message when it failed, perhaps a read error, and that
        // one is kept. This works because each job clears the message at its start.
        return m_strMessage.empty() ? Fail(kCannotWrite) : false;
    }
    if (!out.Commit()) {
        m_nWriteErrno = errno;
        return Fail(kCannotWrite);
    }
    // Comes after Commit, so the lock on the source is held until the new file is in place.
    Close();
    return true;
}

bool CFileEncryptor::Decrypt(const std::string& linkPath, std::string_view password) {
    m_strMessage.clear();
    m_nWriteErrno = 0;
    const std::string path = RealPath(linkPath);
    if (!OpenFile(path)) {
        return Fail(OpenFailure());
    }
    struct stat status {};
    ::fstat(m_fd, &status);
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size <= kHeaderLength) {
        return Fail(kTooSmallToDecrypt);
    }
    SetPassword(password);
    if (!IsEncrypted()) {
        return Fail(kFileNotEncrypted);
    }
    sys::ReplacementFile out(path);
    out.SetWriter(m_writer);
    RecordOnlyOnDisk(out, path);
    const Sink into = Into(out);
    bool opened = false;
    // Opens the output at the first bytes. DecryptInto sends none before its checks have passed,
    // so a wrong password leaves the output unopened.
    const Sink write = [&](const std::uint8_t* bytes, std::size_t length) {
        if (!opened && !out.Open()) {
            m_nWriteErrno = errno;
            return false;
        }
        opened = true;
        return into(bytes, length);
    };
    if (!DecryptInto(size, password, write)) {
        return false;
    }
    if (!out.Commit()) {
        m_nWriteErrno = errno;
        return Fail(kCannotWrite);
    }
    Close();
    return true;
}

bool CFileEncryptor::CopyPlain(const std::string& path, std::string_view password, const Sink& sink,
                               bool* wasEncrypted) {
    m_strMessage.clear();
    m_nWriteErrno = 0;
    if (!OpenFile(path, false)) {
        return Fail(OpenFailure());
    }
    struct stat status {};
    ::fstat(m_fd, &status);
    const auto size = static_cast<std::uint64_t>(status.st_size);
    SetPassword(password);
    // A plain file is passed on unchanged and its password is never checked.
    const bool encrypted = size > kHeaderLength && IsEncrypted();
    if (wasEncrypted != nullptr) {
        *wasEncrypted = encrypted;
    }
    // A wrong password fails before the sink gets anything, but after a later read error it may
    // already hold the start of the file.
    if (!(encrypted ? DecryptInto(size, password, sink) : CopyBody(sink, 0, size, false))) {
        return false;
    }
    Close();
    return true;
}

// Checks the password and writes the plain file: its first 1024 bytes from the end of the enciphered
// file, then the rest. The output is opened only once the checks passed.
bool CFileEncryptor::DecryptInto(std::uint64_t size, std::string_view password, const Sink& out) {
    // The enciphered file is one header longer than the plain one, so the limit moves by the same
    // amount and both directions treat a file alike.
    const bool large = size >= kLargePlainFile + kHeaderLength;
    if (!CheckPassword(password)) {
        return Fail(kWrongPassword);
    }
    // Every file this cipher writes holds more than two headers' worth of bytes.
    if (size <= 2 * kHeaderLength) {
        return Fail(kTooSmallToDecrypt);
    }
    // Both the plain length and the offset of the moved head. A plain file of 3000 bytes becomes
    // 4024: header at 0, body from 1024 to 2999, head from 3000; here 4024 - 1024 = 3000.
    const std::uint64_t plainSize = size - kHeaderLength;

    std::uint8_t head[kHeaderLength];
    if (!ReadAt(plainSize, head, sizeof head)) {
        return Fail(kCannotRead);
    }
    Scramble(head, sizeof head, 0);
    // Head first, then body: the sink receives the plain bytes in order and never has to seek.
    if (!out(head, sizeof head) || !CopyBody(out, kHeaderLength, plainSize, !large)) {
        return m_strMessage.empty() ? Fail(kCannotWrite) : false;
    }
    return true;
}

namespace {

std::string RunFileCipher(const std::string& path, std::string_view password, bool encrypt) {
    std::error_code error;
    // The error_code form does not throw; a path that cannot be examined is reported as missing.
    if (!std::filesystem::exists(path, error)) {
        return kNoSuchFile;
    }
    // One per thread, so that its buffers are made once.
    thread_local CFileEncryptor encryptor;
    if (encrypt) {
        (void)encryptor.Encrypt(path, password); // the message says how it went
    } else {
        (void)encryptor.Decrypt(path, password);
    }
    return encryptor.GetMessage();
}

} // namespace

std::string Encrypt_FileEncrypt(const std::string& path, std::string_view password) {
    return RunFileCipher(path, password, true);
}

std::string Encrypt_FileDecrypt(const std::string& path, std::string_view password) {
    return RunFileCipher(path, password, false);
}
