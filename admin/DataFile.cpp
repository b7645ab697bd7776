#include "admin/DataFile.h"

#include "admin/RowCopier.h"

#include "common/crypto/BuiltInSecrets.h"
#include "common/crypto/CFileEncryptor.h"
#include "common/text/CFuncString.h"
#include "common/text/Identifiers.h"
#include "forms/schema/CSchemaUpgrader.h"
#include "forms/schema/SchemaTables.h"
#include "forms/store/ArchiveStore.h"
#include "platform/sys/files/HeldFolder.h"
#include "platform/sys/files/PrivateFolder.h"
#include "platform/sys/files/ReplacementFile.h"
#include "platform/sys/files/FileBytes.h"
#include "platform/sys/SpecialFolders.h"
#include "resources/DataFileImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace admin {
namespace {

constexpr const char* kDataFileUser = "Admin";
constexpr const char* kSqliteHeader = "SQLite format 3";
constexpr std::size_t kSqliteHeaderLength = 16; // the text and its terminating zero
constexpr int kSchemaLogKind = 1;
// The tables a data file cannot do without (AL01 is made by the upgrade when missing).
constexpr const char* kRequiredTables[] = {"AD01", "AD02", "AD03", "AS01"};
// Schema objects a data file may hold besides tables and indexes: none. A trigger or a view would run
// the sender's statements inside our database; a virtual table another program's module.
constexpr const char* kForeignObjects =
    "select count(*) from sqlite_master where type not in ('table','index') or upper(sql) like 'CREATE VIRTUAL%'";
// Why a file is refused, after kOpenFailed.
constexpr const char* kNotDataFile = "错误原因：文件不是数据文件，或不是以本系统的密码加密的";
constexpr const char* kDamaged = "错误原因：数据文件已损坏";
constexpr const char* kForeignSchema = "错误原因：数据文件含有视图、触发器或虚拟表";
// The tables whose documents are stored through the record store, and the largest it takes.
constexpr const char* kDocumentTables[] = {"AD02", "AD03"};
// The held folder of one private copy, and the copy in it.
constexpr std::string_view kCopyPrefix = "copy-";
constexpr const char* kCopyName = "data.db";

std::string DatabasePassword() {
    return crypto::BuiltInSecret(crypto::Secret::DatabasePassword);
}

bool HasSqliteHeader(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char head[kSqliteHeaderLength] = {};
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    return got == static_cast<ssize_t>(sizeof head) && std::memcmp(head, kSqliteHeader, sizeof head) == 0;
}

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

std::string FolderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// Why a file could not be written in the folder, in the words the program shows.
std::string WriteFailure(int error, std::string folder) {
    if (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    if (error == ENOSPC || error == EDQUOT) {
        return "错误原因：磁盘空间不足（" + folder + "）";
    }
    return "错误原因：无法写入" + folder + "（" + std::strerror(error) + "）";
}

// The plain content of the data file (deciphered when it carries the cipher) written into the copy, the
// copy's only bytes. False with the cause when the copy cannot take them.
// Not through the one whole-file writer: the copy is the empty file just made alone in a folder this program
// holds, so there is no old content to keep whole, and a partial copy goes with the folder.
bool CopyPlainInto(const std::string& source, const std::string& copy, const std::string& root, std::string& cause) {
    const int fd = ::open(copy.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        cause = WriteFailure(errno, root);
        return false;
    }
    int writeError = 0;
    CFileEncryptor cipher;
    bool copied = cipher.CopyPlain(source, DatabasePassword(), [&](const std::uint8_t* bytes, std::size_t length) {
        if (sys::WriteAll(fd, bytes, length)) {
            return true;
        }
        writeError = errno;
        return false;
    });
    if (::close(fd) != 0 && copied) {
        writeError = errno;
        copied = false;
    }
    if (!copied && writeError != 0) {
        cause = WriteFailure(writeError, root);
    }
    return copied;
}

} // namespace

std::string PrivateCopyFolder() {
    return sys::UserCacheFolder() + "DataFiles/";
}

void RemoveStalePrivateCopies(const std::string& folder) {
    const std::string root = folder.empty() ? PrivateCopyFolder() : WithSlash(folder);
    // Only the user's own private folder is ever cleared.
    if (!sys::IsPrivateFolder(root)) {
        return;
    }
    sys::SweepHeldFolders(root, kCopyPrefix);
}

// --- private copies ---

PrivateCopy::~PrivateCopy() {
    Remove();
}

bool PrivateCopy::Make(const std::string& root, std::string& error) {
    Remove();
    if (!sys::MakePrivateFolder(root)) {
        error = "错误原因：无法建立私有文件夹" + root;
        return false;
    }
    if (!m_folder.Make(root, kCopyPrefix)) {
        error = WriteFailure(errno, root);
        return false;
    }
    const std::string file = m_folder.Path() + kCopyName;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = WriteFailure(errno, root);
        Remove();
        return false;
    }
    ::close(fd);
    m_strFile = file;
    return true;
}

void PrivateCopy::Remove() {
    m_folder.Remove();
    m_strFile.clear();
}

bool ExtractResourceToFile(int id, const std::string& path) {
    if (id != resources::kDataFileImageId) {
        return false;
    }
    const std::span<const std::uint8_t> image = resources::DataFileImage();
    if (image.empty()) {
        return false;
    }
    // The plain copy lives only while it is filled and enciphered: it need not wait for the disk.
    return sys::ReplaceFileBytes(path, std::string(image.begin(), image.end()), sys::Durability::NoWait);
}

bool ConnectDataFile(CAdoDatabase& db, const std::string& path) {
    return db.Connect(kDbAccessOdbc, path, "", kDataFileUser, DatabasePassword());
}

// --- reading ---

DataFileReader::DataFileReader(std::string copyFolder) : m_strFolder(std::move(copyFolder)) {}

DataFileReader::DataFileReader(CAdoDatabase& database, std::string copyFolder)
    : m_strFolder(std::move(copyFolder)), m_db(&database) {}

DataFileReader::~DataFileReader() {
    Close();
}

void DataFileReader::Close() {
    m_db->Close();
    m_copy.Remove();
}

bool DataFileReader::Fail(std::string error) {
    m_strError = std::move(error);
    Close();
    return false;
}

bool DataFileReader::Open(const std::string& path, bool upgrade) {
    Close();
    m_strError.clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return Fail(kOpenFailed);
    }
    // One private copy, deciphered as it is written: the user's file is only read.
    std::string cause;
    const std::string root = m_strFolder.empty() ? PrivateCopyFolder() : WithSlash(m_strFolder);
    if (!m_copy.Make(root, cause) || !CopyPlainInto(path, m_copy.File(), root, cause)) {
        // Without a cause of the disk's, the bytes were not those of a data file.
        return Fail(std::string(kOpenFailed) + "\r\n" + (cause.empty() ? kNotDataFile : cause));
    }
    if (!HasSqliteHeader(m_copy.File())) {
        return Fail(std::string(kOpenFailed) + "\r\n" + kNotDataFile);
    }
    if (!ConnectDataFile(*m_db, m_copy.File())) {
        return Fail(std::string(kOpenFailed) + "\r\n" + kDamaged);
    }
    if (!Check()) {
        return false;
    }
    if (upgrade) {
        CSchemaUpgrader upgrader;
        const std::string error = upgrader.Upgrade(*m_db);
        if (!error.empty()) {
            return Fail(error);
        }
    }
    return true;
}

bool DataFileReader::Check() {
    const std::string refused = std::string(kOpenFailed) + "\r\n";
    if (m_db->QueryValue("PRAGMA quick_check") != "ok") {
        return Fail(refused + kDamaged);
    }
    if (m_db->QueryValue(kForeignObjects) != "0") {
        return Fail(refused + kForeignSchema);
    }
    std::vector<std::string> tables;
    std::vector<std::string> columnTables;
    std::vector<std::string> columns;
    m_db->GetSchema(tables, columnTables, columns, schema::kCheckedTableFilter);
    for (const char* required : kRequiredTables) {
        if (std::find(tables.begin(), tables.end(), required) == tables.end()) {
            return Fail(refused + kDamaged);
        }
    }
    // A file of a later program: more columns in the exchanged tables, or more migrations logged.
    for (const char* table : kDataTables) {
        const auto count = std::count(columnTables.begin(), columnTables.end(), table);
        if (static_cast<std::size_t>(count) > schema::TableDefinitions(table).size()) {
            return Fail(kNewerFile);
        }
    }
    if (std::find(tables.begin(), tables.end(), "AL01") != tables.end()) {
        CSchemaUpgrader upgrader;
        upgrader.BuildMigrations(*m_db);
        const int logged = CFuncString::StringToInt(
            m_db->QueryValue("select count(*) from AL01 where lx=" + std::to_string(kSchemaLogKind)));
        if (logged > static_cast<int>(upgrader.m_arrStatements.size())) {
            return Fail(kNewerFile);
        }
    }
    // A document larger than the record store takes would never be stored or shown whole: the file is
    // refused before any of it is read (length() reads only the size of a blob), naming the row.
    for (const char* table : kDocumentTables) {
        const std::string where =
            std::string(" from ") + table + " where length(SJ) > " + std::to_string(forms::kMaxArchiveFileBytes);
        if (m_db->QueryValue("select count(*)" + where) != "0") {
            const std::string key = KeyColumnOf(table);
            const std::string cause =
                "错误原因：数据文件中的文件超过" + std::to_string(forms::kMaxArchiveFileBytes >> 20) + "MB，不能导入";
            return Fail(refused + RowError(cause, table, key, m_db->QueryValue("select " + key + where + " limit 1")));
        }
    }
    return true;
}

// --- writing ---

DataFileWriter::DataFileWriter(std::string targetPath, std::string copyFolder)
    : m_strTarget(std::move(targetPath)), m_strFolder(std::move(copyFolder)) {}

DataFileWriter::~DataFileWriter() {
    Discard();
}

void DataFileWriter::Discard() {
    m_db.Close();
    m_copy.Remove();
    m_strTemporary.clear();
}

bool DataFileWriter::Create() {
    Discard();
    m_strCreateError.clear();
    // The plain archive is built only in the private folder; beside the target goes the enciphered file.
    const std::string folder = m_strFolder.empty() ? PrivateCopyFolder() : WithSlash(m_strFolder);
    if (!m_copy.Make(folder, m_strCreateError)) {
        return false;
    }
    m_strTemporary = m_copy.File();
    if (!ExtractResourceToFile(resources::kDataFileImageId, m_strTemporary)) {
        m_strCreateError = WriteFailure(errno, folder);
        Discard();
        return false;
    }
    return true;
}

bool DataFileWriter::Open(std::string& error) {
    if (m_strTemporary.empty() || !ConnectDataFile(m_db, m_strTemporary)) {
        m_db.Close();
        error = kOpenFailed;
        return false;
    }
    CSchemaUpgrader upgrader;
    error = upgrader.Upgrade(m_db);
    if (!error.empty()) {
        m_db.Close();
        return false;
    }
    return true;
}

bool DataFileWriter::Commit(std::string& error) {
    m_db.Close();
    if (m_strTemporary.empty()) {
        error = kOpenFailed;
        return false;
    }
    CFileEncryptor cipher;
    if (m_writer) {
        cipher.SetWriter(m_writer);
    }
    const bool written = cipher.EncryptTo(m_strTemporary, m_strTarget, DatabasePassword());
    if (!written) {
        error = cipher.GetMessage();
        if (cipher.WriteErrno() != 0) {
            error += "\r\n" + WriteFailure(cipher.WriteErrno(), FolderOf(m_strTarget));
        }
    }
    Discard();
    return written;
}

} // namespace admin
