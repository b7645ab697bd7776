/*
 * Exercises the cipher for whole files, both through the free functions, which answer with a
 * message that is empty on success, and through CFileEncryptor, whose writer can be replaced to
 * count or break writes. The tests pin the layout: a new 1024-byte header in front, the body at
 * its old offsets, and the original first 1024 bytes moved to the end. Failing calls are followed
 * by a comparison of the file's bytes, and often by a count of folder entries, which would reveal
 * a leftover temporary file.
 */
#include "common/crypto/CFileEncryptor.h"

#include "platform/sys/files/MemoryFileSystem.h"
#include "platform/sys/files/PendingOutput.h"
#include "tests/common/crypto/FileTestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>

namespace {

using Bytes = std::vector<std::uint8_t>;
// Ten bytes, two short of the twelve-byte password field, so that the padding becomes visible in
// the layout test.
constexpr char kPassword[] = "pw-of-test";

struct SizeRow {
    const char* name;
    std::size_t size;
    // False from 1,000,000 bytes on: the bytes from offset 1024 to the old end then stay plain,
    // and only the moved first 1024 bytes are enciphered.
    bool bodyScrambled;
};

class WholeFileCipherSizes : public testing::TestWithParam<SizeRow> {};

TEST_P(WholeFileCipherSizes, EncryptsToTheLayoutAndBack) {
    const SizeRow& row = GetParam();
    FileTestFolder folder;
    const std::string path = folder.MakeFile("data.db", row.size);
    const Bytes plain = FileTestFolder::Read(path);

    ASSERT_EQ(Encrypt_FileEncrypt(path, kPassword), "");
    const Bytes encrypted = FileTestFolder::Read(path);
    // The file grows by exactly one header: 1025 bytes become 2049, with the old first 1024 bytes
    // now at offsets 1025 to 2048.
    ASSERT_EQ(encrypted.size(), row.size + 1024);

    // The key stream, read off the moved first 1024 bytes, repeats every 77 bytes ...
    Bytes key(77);
    // XOR of the moved bytes with their plain values gives the key stream itself. The first 77
    // positions define it and the other 947 must repeat it, so position 77 is compared with
    // key[0].
    for (std::size_t i = 0; i < 1024; ++i) {
        const std::uint8_t k = encrypted[row.size + i] ^ plain[i];
        if (i < 77) {
            key[i] = k;
        } else {
            ASSERT_EQ(k, key[i % 77]) << i;
        }
    }
    // ... scrambles the body from offset 1024 on, unless the file is large ...
    for (std::size_t at = 1024; at < row.size; at += 997) {
        // The stream starts afresh at the body: offset 1024 uses key[0], not key[1024 % 77], which
        // would be key[23]. The step of 997 shares no factor with 77, so in the larger files the
        // samples pass through all key positions.
        const std::uint8_t expected = row.bodyScrambled ? plain[at] ^ key[(at - 1024) % 77] : plain[at];
        ASSERT_EQ(encrypted[at], expected) << at;
    }
    // ... and hides the password, padded with "|", in bytes 1000 to 1011.
    std::string field;
    // Here the key index is the offset in the file: byte 1000 uses key[76], as 1000 = 12 * 77 +
    // 76, and byte 1001 uses key[0].
    for (std::size_t i = 1000; i < 1012; ++i) {
        field += static_cast<char>(encrypted[i] ^ key[i % 77]);
    }
    EXPECT_EQ(field, "pw-of-test||");

    ASSERT_EQ(Encrypt_FileDecrypt(path, kPassword), "");
    EXPECT_EQ(FileTestFolder::Read(path), plain);
    EXPECT_EQ(folder.EntryCount(), 1u);
}

// 1025 is the smallest size that can be encrypted, as 1024 is refused in the next test; the last
// three rows stand around the switch to a plain body at 1,000,000.
INSTANTIATE_TEST_SUITE_P(Thresholds, WholeFileCipherSizes,
                         testing::Values(SizeRow{"JustOverHeader", 1025, true}, SizeRow{"TwoHeaders", 2048, true},
                                         SizeRow{"JustUnderLarge", 999'999, true}, SizeRow{"AtLarge", 1'000'000, false},
                                         SizeRow{"JustOverLarge", 1'000'001, false}),
                         [](const auto& info) { return info.param.name; });

TEST(WholeFileCipher, RefusalsLeaveTheFileUntouched) {
    FileTestFolder folder;
    const std::string small = folder.MakeFile("small.db", 1024);
    const std::string plain = folder.MakeFile("plain.db", 5000);
    const std::string encrypted = folder.MakeFile("encrypted.db", 5000);
    ASSERT_EQ(Encrypt_FileEncrypt(encrypted, kPassword), "");
    const Bytes plainBytes = FileTestFolder::Read(plain);
    const Bytes encryptedBytes = FileTestFolder::Read(encrypted);

    // The empty name stands for the folder itself, which is refused as no file. Encrypting twice
    // is refused whatever the password. "pw-of-test|" would be padded to the same twelve bytes as
    // the real password, so comparing padded fields alone would let it through; it must still be a
    // wrong password.
    const struct {
        std::function<std::string()> call;
        const char* message;
    } rows[] = {
        {[&] { return Encrypt_FileEncrypt(folder.Path("missing.db"), kPassword); }, "文件不存在！"},
        {[&] { return Encrypt_FileDecrypt(folder.Path("missing.db"), kPassword); }, "文件不存在！"},
        {[&] { return Encrypt_FileEncrypt(folder.Path(""), kPassword); }, "文件打开失败！（不是文件）"},
        {[&] { return Encrypt_FileEncrypt(small, kPassword); }, "文件太小不能进行加密！"},
        {[&] { return Encrypt_FileDecrypt(small, kPassword); }, "文件太小不能进行解密！"},
        {[&] { return Encrypt_FileDecrypt(plain, kPassword); }, "文件没有加密！"},
        {[&] { return Encrypt_FileEncrypt(encrypted, kPassword); }, "文件已经加密！"},
        {[&] { return Encrypt_FileEncrypt(encrypted, "other"); }, "文件已经加密！"},
        {[&] { return Encrypt_FileDecrypt(encrypted, "pw-of-tesT"); }, "密码错误！"},
        {[&] { return Encrypt_FileDecrypt(encrypted, "pw-of-test|"); }, "密码错误！"},
        {[&] { return Encrypt_FileDecrypt(encrypted, ""); }, "密码错误！"},
    };
    // The calls run only here, after the snapshots above were taken, so the comparisons below
    // cover all refusals together.
    for (const auto& row : rows) {
        EXPECT_EQ(row.call(), row.message);
    }
    EXPECT_EQ(FileTestFolder::Read(small).size(), 1024u);
    EXPECT_EQ(FileTestFolder::Read(plain), plainBytes);
    EXPECT_EQ(FileTestFolder::Read(encrypted), encryptedBytes);
    EXPECT_EQ(folder.EntryCount(), 3u);
}

// What a call answers for a user who may not write the files (run as another user when the test runs as root, whom
// no permission stops).
std::string AsAnotherUser(const std::function<std::string()>& call) {
    if (::geteuid() != 0) {
        return call();
    }
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return "no pipe";
    }
    // A process that gives up root cannot take it back, so the call runs in a child and only its
    // text returns through the pipe.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        // The group must change first: once the user id is no longer root's, setgid would be
        // refused.
        const std::string answer = ::setgid(65534) == 0 && ::setuid(65534) == 0 ? call() : "no other user";
        // The child then ends with _exit, so neither the rest of the test nor the destructor of
        // the caller's folder runs a second time in it.
        [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], answer.data(), answer.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string answer;
    char buffer[512];
    // The read gives 0 only when no write end is open any more. That is why the parent closed its
    // own end first; otherwise this loop would wait forever.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    return answer;
}

// A plain file the user may read but not write is found plain, as the start needs it to open it read-only; a file
// he may not read is named with the reason.
TEST(WholeFileCipher, AFileThatCannotBeWrittenIsFoundPlainAndOneThatCannotBeReadSaysWhy) {
    FileTestFolder folder;
    const std::string plain = folder.MakeFile("plain.db", 5000);
    // Mode 0 shuts out the owner too, which covers a run without root. The folder itself is set to
    // 0755, since another user could not reach the files in it otherwise.
    const std::string hidden = folder.MakeFile("hidden.db", 5000);
    ::chmod(folder.Path("").c_str(), 0755);
    ::chmod(plain.c_str(), 0444);
    ::chmod(hidden.c_str(), 0);
    EXPECT_EQ(AsAnotherUser([&] { return Encrypt_FileDecrypt(plain, kPassword); }), "文件没有加密！");
    EXPECT_EQ(AsAnotherUser([&] { return Encrypt_FileDecrypt(hidden, kPassword); }), "文件打开失败！（没有读取权限）");
}

TEST(WholeFileCipher, RefusesPasswordsTheCheckCouldNeverFindAgain) {
    FileTestFolder folder;
    const std::string path = folder.MakeFile("data.db", 3000);
    const Bytes before = FileTestFolder::Read(path);
    EXPECT_EQ(Encrypt_FileEncrypt(path, ""), "密码不能为空！");
    // The limit counts GBK bytes: the first password has 13, the eight Chinese characters have 16.
    // "a|b" holds the padding character, and the emoji has no GBK code at all, though its text is
    // only nine bytes long in UTF-8.
    for (const char* password : {"thirteen-byte", "a|b", "廉政档案管理员密", "smile\U0001F600"}) {
        EXPECT_EQ(Encrypt_FileEncrypt(path, password), "密码不能超过12个字节，也不能含有字符“|”！") << password;
    }
    EXPECT_EQ(FileTestFolder::Read(path), before);

    // Twelve GBK bytes, Chinese included, still fit.
    ASSERT_EQ(Encrypt_FileEncrypt(path, "廉政档案管理"), "");
    // Five of the six characters make ten GBK bytes, so a field padded with "||" is compared with
    // one that is completely filled.
    EXPECT_EQ(Encrypt_FileDecrypt(path, "廉政档案管"), "密码错误！");
    ASSERT_EQ(Encrypt_FileDecrypt(path, "廉政档案管理"), "");
    EXPECT_EQ(FileTestFolder::Read(path), before);
}

TEST(WholeFileCipher, OnlyTheFillerChangesFromOneEncryptionToTheNext) {
    FileTestFolder folder;
    const std::string a = folder.MakeFile("a.db", 4000);
    // Copied before either file is encrypted, so both passes start from the same bytes and use the
    // same password.
    std::filesystem::copy_file(a, folder.Path("b.db"));
    const std::string b = folder.Path("b.db");
    ASSERT_EQ(Encrypt_FileEncrypt(a, kPassword), "");
    ASSERT_EQ(Encrypt_FileEncrypt(b, kPassword), "");
    const Bytes first = FileTestFolder::Read(a);
    const Bytes second = FileTestFolder::Read(b);
    // Bytes 0 to 999 are the filler. From 1000 on come password field, marker, body and moved
    // start, which depend only on content and password.
    EXPECT_FALSE(std::equal(first.begin(), first.begin() + 1000, second.begin()));
    EXPECT_TRUE(std::equal(first.begin() + 1000, first.end(), second.begin() + 1000));

    // The marker does not depend on the password.
    const std::string c = folder.MakeFile("c.db", 4000);
    ASSERT_EQ(Encrypt_FileEncrypt(c, "another"), "");
    const Bytes third = FileTestFolder::Read(c);
    // Bytes 1012 to 1023 hold the marker. It is equal here although the other password gives
    // another key stream, so a file can be recognised as encrypted before its password is known.
    EXPECT_TRUE(std::equal(first.begin() + 1012, first.begin() + 1024, third.begin() + 1012));
}

TEST(WholeFileCipher, ReplacesTheFileBehindALinkAndKeepsItsPermissions) {
    FileTestFolder folder;
    const std::string path = folder.MakeFile("data.db", 3000);
    ::chmod(path.c_str(), 0640);
    std::filesystem::create_symlink(path, folder.Path("link.db"));
    ASSERT_EQ(Encrypt_FileEncrypt(folder.Path("link.db"), kPassword), "");
    // The link must survive as a link. The size of 4024, that is 3000 + 1024, shows that the file
    // it points to was the one enciphered.
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Path("link.db")));
    EXPECT_EQ(FileTestFolder::Read(path).size(), 4024u);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask drops the file type from st_mode and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// A disk that fills up at any point of the pass leaves the original file as it was.
TEST(WholeFileCipher, AnInterruptedWriteLeavesTheOriginalByteIdentical) {
    FileTestFolder folder;
    const std::string plainPath = folder.MakeFile("plain.db", 20'000);
    const std::string encryptedPath = folder.MakeFile("encrypted.db", 20'000);
    ASSERT_EQ(Encrypt_FileEncrypt(encryptedPath, kPassword), "");
    const Bytes plain = FileTestFolder::Read(plainPath);
    const Bytes encrypted = FileTestFolder::Read(encryptedPath);

    // Encrypting writes 21,024 bytes, decrypting 20,000: every limit below that is a failure.
    for (std::size_t limit : {0u, 1u, 1023u, 1024u, 1025u, 10'000u, 19'999u, 20'000u, 21'023u}) {
        CFileEncryptor encryptor;
        // FailingWriter adds up the bytes over all its calls, so each pass needs a new one that
        // starts at zero.
        encryptor.SetWriter(FailingWriter{limit});
        EXPECT_FALSE(encryptor.Encrypt(plainPath, kPassword)) << limit;
        EXPECT_EQ(encryptor.GetMessage(), "文件写入失败！");
        EXPECT_EQ(FileTestFolder::Read(plainPath), plain) << limit;

        // From 20,000 on a decryption would succeed and change the file that later rounds compare
        // with.
        if (limit < 20'000) {
            CFileEncryptor decryptor;
            decryptor.SetWriter(FailingWriter{limit});
            EXPECT_FALSE(decryptor.Decrypt(encryptedPath, kPassword)) << limit;
            EXPECT_EQ(FileTestFolder::Read(encryptedPath), encrypted) << limit;
        }
        EXPECT_EQ(folder.EntryCount(), 2u) << "no temporary file left, limit " << limit;
    }
}

TEST(WholeFileCipher, ATruncatedEncryptedFileIsNotDecrypted) {
    FileTestFolder folder;
    const std::string path = folder.MakeFile("data.db", 1025);
    ASSERT_EQ(Encrypt_FileEncrypt(path, kPassword), "");
    // One byte is cut from the 2049 the file has now. The header with marker and password is still
    // whole, so the size alone must lead to the refusal: an encrypted file has at least 1025 +
    // 1024 bytes.
    std::filesystem::resize_file(path, 2048);
    EXPECT_EQ(Encrypt_FileDecrypt(path, kPassword), "文件太小不能进行解密！");
    EXPECT_EQ(FileTestFolder::Read(path).size(), 2048u);
}

// A file enciphered into another place, and the plain bytes of a file handed out, leave the file they read
// as it was, and nothing beside it.
TEST(WholeFileCipher, CopiesInAndOutOfTheCipherLeaveTheSourceAlone) {
    FileTestFolder folder;
    const std::string plainPath = folder.MakeFile("plain.db", 5000);
    const Bytes plain = FileTestFolder::Read(plainPath);
    CFileEncryptor cipher;
    ASSERT_TRUE(cipher.EncryptTo(plainPath, folder.Path("out.bak"), kPassword)) << cipher.GetMessage();
    EXPECT_EQ(FileTestFolder::Read(plainPath), plain);
    EXPECT_EQ(folder.EntryCount(), 2u);
    const Bytes enciphered = FileTestFolder::Read(folder.Path("out.bak"));
    EXPECT_EQ(enciphered.size(), 6024u);

    // CopyPlain takes both kinds of source: the encrypted one is deciphered, the plain one passed
    // through unchanged, and the flag tells which it was.
    for (const std::string& source : {folder.Path("out.bak"), plainPath}) {
        Bytes copy;
        bool wasEncrypted = false;
        ASSERT_TRUE(cipher.CopyPlain(
            source, kPassword,
            [&](const std::uint8_t* bytes, std::size_t n) {
                // The bytes may arrive in several pieces, so they are appended; a new buffer for
                // each source keeps the two results apart.
                copy.insert(copy.end(), bytes, bytes + n);
                return true;
            },
            &wasEncrypted))
            << cipher.GetMessage();
        EXPECT_EQ(copy, plain);
        EXPECT_EQ(wasEncrypted, source != plainPath);
    }
    EXPECT_EQ(FileTestFolder::Read(folder.Path("out.bak")), enciphered);
    EXPECT_EQ(folder.EntryCount(), 2u);

    // This sink accepts everything, so only the wrong password can make the call fail.
    EXPECT_FALSE(
        cipher.CopyPlain(folder.Path("out.bak"), "other", [](const std::uint8_t*, std::size_t) { return true; }));
    EXPECT_EQ(cipher.GetMessage(), "密码错误！");
    errno = 0;
    // A sink stops the copy by returning false, and that is reported with the same message as a
    // failed write to a file.
    EXPECT_FALSE(cipher.CopyPlain(plainPath, kPassword, [](const std::uint8_t*, std::size_t) {
        errno = ENOSPC;
        return false;
    }));
    EXPECT_EQ(cipher.GetMessage(), "文件写入失败！");
}

// The record of a partial copy guards a file on disk against a kill in the middle of its write; a file on a memory
// file system goes with the memory, and its record was the one write of the pass that waited for the disk.
TEST(WholeFileCipher, RecordsThePartialCopyOnlyOfAFileOnDisk) {
    // The cache folder is moved to a private place, so that records left by other programs or
    // earlier runs are not counted.
    FileTestFolder cache;
    const char* oldCache = std::getenv("XDG_CACHE_HOME");
    // The old value is copied at once, because setenv may make the pointer from getenv invalid.
    const std::optional<std::string> kept = oldCache ? std::optional<std::string>(oldCache) : std::nullopt;
    ::setenv("XDG_CACHE_HOME", cache.Path("").c_str(), 1);
    // Records that name a file (a record kept for the next write names none: it begins with a zero).
    const auto recordsNow = [] {
        std::error_code error;
        std::size_t records = 0;
        // If the folder does not exist yet, the error argument turns the iterator into an end
        // iterator, so the count is zero and nothing is thrown.
        for (const auto& entry : std::filesystem::directory_iterator(sys::PendingOutputFolder(), error)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const int first = in.get();
            records += entry.path().extension() == ".rec" && first != std::ifstream::traits_type::eof() && first != 0;
        }
        return records;
    };

    const struct {
        const char* name;
        std::filesystem::path base;
        bool recorded;
    } rows[] = {{"on disk", cache.Path(""), true}, {"in memory", "/dev/shm", false}};
    for (const auto& row : rows) {
        // Equality means that the place is not of the kind the row needs. With the temporary
        // folder on a memory file system, the first row compares true with true and is skipped.
        if (!std::filesystem::is_directory(row.base) || sys::IsInMemory(row.base.string()) == row.recorded) {
            continue; // this machine has no such place to try
        }
        FileTestFolder folder(row.base);
        const std::string path = folder.MakeFile("data.db", 5000);
        std::vector<std::size_t> seen;
        const auto counting = [&](int fd, const void* bytes, std::size_t length) {
            // Counted before the bytes are passed on, so even the first write must find the record
            // already there. The samples of encryption and decryption go into one list.
            seen.push_back(recordsNow());
            return sys::WriteAll(fd, bytes, length);
        };
        CFileEncryptor cipher;
        cipher.SetWriter(counting);
        ASSERT_TRUE(cipher.Encrypt(path, kPassword)) << row.name << ": " << cipher.GetMessage();
        ASSERT_TRUE(cipher.Decrypt(path, kPassword)) << row.name << ": " << cipher.GetMessage();
        ASSERT_FALSE(seen.empty());
        for (std::size_t records : seen) {
            EXPECT_EQ(records, row.recorded ? 1u : 0u) << row.name;
        }
        // After success no record may still name the file, or a later clean-up could take it for a
        // partial copy.
        EXPECT_EQ(recordsNow(), 0u) << row.name;
        EXPECT_EQ(folder.EntryCount(), 1u) << row.name;
    }
    kept ? ::setenv("XDG_CACHE_HOME", kept->c_str(), 1) : ::unsetenv("XDG_CACHE_HOME");
}

} // namespace
