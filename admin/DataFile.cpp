#include "admin/DataFile.h"

#include "common/crypto/BuiltInSecrets.h"
#include "common/crypto/CFileEncryptor.h"
#include "common/file/ReplacementFile.h"
#include "common/text/CFuncString.h"
#include "common/text/Identifiers.h"
#include "forms/schema/CSchemaUpgrader.h"
#include "forms/schema/SchemaTables.h"
#include "platform/sys/PrivateFolder.h"
#include "resources/DataFileImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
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

void SyncFolderOf(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void RemoveWithJournal(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::filesystem::remove(path + "-journal", ec);
}

} // namespace

bool ExtractResourceToFile(int id, const std::string& path) {
    if (id != resources::kDataFileImageId) {
        return false;
    }
    const std::span<const std::uint8_t> image = resources::DataFileImage();
    if (image.empty()) {
        return false;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    const bool written = ReplacementFile::WriteAll(fd, image.data(), image.size());
    return ::close(fd) == 0 && written;
}

bool ConnectDataFile(CAdoDatabase& db, const std::string& path) {
    return db.Connect(kDbAccessOdbc, path, "", kDataFileUser, DatabasePassword());
}

// --- reading ---

DataFileReader::DataFileReader(std::string workFolder) : m_strFolder(std::move(workFolder)) {}

DataFileReader::~DataFileReader() {
    Close();
}

void DataFileReader::Close() {
    m_db.Close();
    if (!m_strCopy.empty()) {
        RemoveWithJournal(m_strCopy);
        m_strCopy.clear();
    }
}

bool DataFileReader::Fail(std::string error) {
    m_strError = std::move(error);
    Close();
    return false;
}

bool DataFileReader::Open(const std::string& path, bool upgrade) {
    Close();
    m_strError.clear();
    std::string folder = m_strFolder.empty() ? sys::TempFolderPath("VELM") : m_strFolder;
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    std::error_code ec;
    if (!sys::MakePrivateFolder(folder) || !std::filesystem::is_regular_file(path, ec)) {
        return Fail(kOpenFailed);
    }
    m_strCopy = folder + NewGuidString() + ".db";
    if (!std::filesystem::copy_file(path, m_strCopy, ec)) {
        m_strCopy.clear();
        return Fail(kOpenFailed);
    }
    ::chmod(m_strCopy.c_str(), 0600);
    // A plain file, a missing cipher or another password leave the copy as it is; the header decides.
    Encrypt_FileDecrypt(m_strCopy, DatabasePassword());
    if (!HasSqliteHeader(m_strCopy) || !ConnectDataFile(m_db, m_strCopy)) {
        return Fail(kOpenFailed);
    }
    if (!Check()) {
        return false;
    }
    if (upgrade) {
        CSchemaUpgrader upgrader;
        const std::string error = upgrader.Upgrade(m_db);
        if (!error.empty()) {
            return Fail(error);
        }
    }
    return true;
}

bool DataFileReader::Check() {
    if (m_db.QueryValue("PRAGMA quick_check") != "ok" || m_db.QueryValue(kForeignObjects) != "0") {
        return Fail(kOpenFailed);
    }
    std::vector<std::string> tables;
    std::vector<std::string> columnTables;
    std::vector<std::string> columns;
    m_db.GetSchema(tables, columnTables, columns, schema::kCheckedTableFilter);
    for (const char* required : kRequiredTables) {
        if (std::find(tables.begin(), tables.end(), required) == tables.end()) {
            return Fail(kOpenFailed);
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
        upgrader.BuildMigrations(m_db);
        const int logged = CFuncString::StringToInt(
            m_db.QueryValue("select count(*) from AL01 where lx=" + std::to_string(kSchemaLogKind)));
        if (logged > static_cast<int>(upgrader.m_arrStatements.size())) {
            return Fail(kNewerFile);
        }
    }
    return true;
}

// --- writing ---

DataFileWriter::DataFileWriter(std::string targetPath) : m_strTarget(std::move(targetPath)) {}

DataFileWriter::~DataFileWriter() {
    Discard();
}

void DataFileWriter::Discard() {
    m_db.Close();
    if (!m_strTemporary.empty()) {
        RemoveWithJournal(m_strTemporary);
        m_strTemporary.clear();
    }
}

bool DataFileWriter::Create() {
    Discard();
    std::string pattern = m_strTarget + ".velm-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // The new file takes the permission bits of the file it replaces, or the usual ones of a new file.
    struct stat old {};
    if (::stat(m_strTarget.c_str(), &old) == 0) {
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    ::close(fd);
    m_strTemporary = pattern;
    if (!ExtractResourceToFile(resources::kDataFileImageId, m_strTemporary)) {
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
    error = Encrypt_FileEncrypt(m_strTemporary, DatabasePassword());
    if (!error.empty()) {
        Discard();
        return false;
    }
    if (std::rename(m_strTemporary.c_str(), m_strTarget.c_str()) != 0) {
        error = "错误原因：" + std::string(std::strerror(errno));
        Discard();
        return false;
    }
    SyncFolderOf(m_strTarget);
    m_strTemporary.clear();
    return true;
}

} // namespace admin
