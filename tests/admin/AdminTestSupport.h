#pragma once

#include "admin/DataFile.h"
#include "common/crypto/BuiltInSecrets.h"
#include "common/crypto/CFileEncryptor.h"
#include "common/crypto/EncryptLibrary.h"
#include "common/db/CAdoDatabase.h"
#include "common/db/SqlText.h"
#include "forms/schema/EmptyDatabase.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

// Test helpers of the data exchange: system databases made from the empty database, data files looked
// at through SQLite itself, and dumps of whole tables for comparing databases row by row.
namespace admintest {

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Every row of the table in a stable order, each value as text (blobs as their length and bytes in hex,
// null as "<null>"), read straight through SQLite from a plain database file.
inline std::vector<std::string> DumpTable(const std::string& file, const std::string& table,
                                          const std::string& order = "rowid") {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << file;
        return rows;
    }
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "select * from " + table + " order by " + order;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db) << ": " << sql;
        sqlite3_close(db);
        return rows;
    }
    static const char* hex = "0123456789abcdef";
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            row += std::string(sqlite3_column_name(stmt, i)) + "=";
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_NULL:
                row += "<null>";
                break;
            case SQLITE_BLOB: {
                const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, i));
                const int n = sqlite3_column_bytes(stmt, i);
                row += "<" + std::to_string(n) + ":";
                for (int k = 0; k < n; ++k) {
                    row += hex[p[k] >> 4];
                    row += hex[p[k] & 15];
                }
                row += ">";
                break;
            }
            default:
                row += reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            }
            row += "|";
        }
        rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// The whole content of every table of the system database (the hash a test compares).
inline std::string DumpAll(const std::string& file) {
    std::string all;
    for (const char* table : {"AD01", "AD02", "AD03", "AS01", "AL01", "AT01"}) {
        for (const std::string& row : DumpTable(file, table)) {
            all += std::string(table) + ":" + row + "\n";
        }
    }
    return all;
}

// A plain copy of a data file (the cipher removed) beside it, for looking inside.
inline std::string PlainCopy(const std::string& dataFile, const std::string& copy) {
    std::filesystem::copy_file(dataFile, copy, std::filesystem::copy_options::overwrite_existing);
    const std::string refusal = Encrypt_FileDecrypt(copy, crypto::BuiltInSecret(crypto::Secret::DatabasePassword));
    EXPECT_TRUE(LeftAsItWas(refusal)) << refusal;
    return copy;
}

inline std::string DatabasePassword() {
    return crypto::BuiltInSecret(crypto::Secret::DatabasePassword);
}

// A folder of the test with the encryption library of the build, a private runtime folder and a cache
// folder of its own (where the private copies of data files go), and a system database made from the
// empty database.
class AdminTest : public ::testing::Test {
protected:
    void SetUp() override {
        crypto::SetEncryptLibraryFolder(VELM_PROGRAM_DIR);
        const std::string runtime = m_dir.File("runtime");
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        m_oldRuntime =
            std::getenv("XDG_RUNTIME_DIR") ? std::optional<std::string>(std::getenv("XDG_RUNTIME_DIR")) : std::nullopt;
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        m_oldCache =
            std::getenv("XDG_CACHE_HOME") ? std::optional<std::string>(std::getenv("XDG_CACHE_HOME")) : std::nullopt;
        setenv("XDG_CACHE_HOME", m_dir.File("cache").c_str(), 1);
        m_system = MakeSystemDatabase("system.db", m_db);
    }
    void TearDown() override {
        m_db.Close();
        Restore("XDG_RUNTIME_DIR", m_oldRuntime);
        Restore("XDG_CACHE_HOME", m_oldCache);
        crypto::SetEncryptLibraryFolder("");
    }
    static void Restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    // The folder of the private copies of data files.
    std::string CopyFolder() const { return m_dir.File("cache") + "/VELM/DataFiles"; }

    std::string MakeSystemDatabase(const std::string& name, CAdoDatabase& db) {
        const std::string path = m_dir.File(name);
        std::string error;
        EXPECT_TRUE(schema::CreateEmptyDatabase(path, "admin-password", error)) << error;
        EXPECT_TRUE(admin::ConnectDataFile(db, path)) << db.m_strError;
        return path;
    }

    // The system database's every table, read by SQLite itself (the program's connection is exclusive, so
    // it is closed for the look and opened again).
    std::string DumpSystem() {
        m_db.Close();
        const std::string dump = DumpAll(m_system);
        EXPECT_TRUE(admin::ConnectDataFile(m_db, m_system)) << m_db.m_strError;
        return dump;
    }

    static void Exec(CAdoDatabase& db, const std::string& sql) {
        ASSERT_TRUE(db.Execute(sql)) << sql << ": " << db.m_strError;
    }

    static void AddUnit(CAdoDatabase& db, const std::string& id, const std::string& pid, const std::string& name) {
        Exec(db, "insert into AD01 (ID,PID,MC,LX,XH) values (" + SqlQuoteText(id) + "," + SqlQuoteText(pid) + "," +
                     SqlQuoteText(name) + ",0,1)");
    }
    static void AddPerson(CAdoDatabase& db, const std::string& id, const std::string& pid, const std::string& name,
                          const std::string& idCard = {}) {
        Exec(db, "insert into AD01 (ID,PID,MC,LX,XH,SFZ,ZJ) values (" + SqlQuoteText(id) + "," + SqlQuoteText(pid) +
                     "," + SqlQuoteText(name) + ",1,1," + SqlQuoteText(idCard) + ",'正科级')");
    }
    // An archive record with a document of the bytes (none for an empty text).
    static void AddRecord(CAdoDatabase& db, const std::string& wid, const std::string& rid, int year,
                          const std::string& document) {
        ado::RecordsetPtr rs = ado::Recordset::Create();
        ASSERT_TRUE(db.OpenRecordset("select * from AD02 where 1=0", rs)) << db.m_strError;
        ASSERT_TRUE(rs->AddNew());
        EXPECT_TRUE(rs->PutCollect("WID", wid));
        EXPECT_TRUE(rs->PutCollect("RID", rid));
        EXPECT_TRUE(rs->PutCollect("WJM", "记录 " + wid));
        EXPECT_TRUE(rs->PutCollect("NF", year));
        EXPECT_TRUE(rs->PutCollect("SBZT", 0));
        EXPECT_TRUE(rs->PutCollect("QSRQ", std::to_string(year) + "-03-04"));
        EXPECT_TRUE(rs->PutCollect("LX", 3));
        if (!document.empty()) {
            rs->GetField("SJ").AppendChunk(ado::Variant(ado::Bytes(document.begin(), document.end())));
        }
        ASSERT_TRUE(rs->Update()) << rs->GetLastError().GetDescription();
    }
    static void AddAttachment(CAdoDatabase& db, const std::string& id, const std::string& rid,
                              const std::string& bytes) {
        ado::RecordsetPtr rs = ado::Recordset::Create();
        ASSERT_TRUE(db.OpenRecordset("select * from AD03 where 1=0", rs)) << db.m_strError;
        ASSERT_TRUE(rs->AddNew());
        EXPECT_TRUE(rs->PutCollect("ID", id));
        EXPECT_TRUE(rs->PutCollect("RID", rid));
        EXPECT_TRUE(rs->PutCollect("WJM", "附件 " + id));
        rs->GetField("SJ").AppendChunk(ado::Variant(ado::Bytes(bytes.begin(), bytes.end())));
        ASSERT_TRUE(rs->Update()) << rs->GetLastError().GetDescription();
    }

    adotest::TempDir m_dir;
    std::optional<std::string> m_oldRuntime;
    std::optional<std::string> m_oldCache;
    CAdoDatabase m_db;
    std::string m_system;
};

} // namespace admintest
