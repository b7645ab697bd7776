#pragma once

#include "platform/ado/Ado.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Test helpers for the database layers: a private temporary folder and connections to a new database
// through either backend. The ODBC backend is run through unixODBC with the SQLite3 ODBC driver.
namespace adotest {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velm-ado-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot make a temporary folder";
        }
        m_path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

enum class Backend { Sqlite, Odbc };

inline std::string BackendName(Backend b) {
    return b == Backend::Sqlite ? "Sqlite" : "Odbc";
}

inline std::string JetConnectionString(const std::string& path) {
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Persist Security Info=False";
}

inline std::string OdbcConnectionString(const std::string& path) {
    return "DRIVER=SQLite3;Database=" + path + ";";
}

// A new, empty database at path, opened through the backend.
inline ado::ConnectionPtr OpenNew(Backend backend, const std::string& path) {
    ado::ConnectionPtr conn = ado::Connection::Create();
    if (backend == Backend::Sqlite) {
        EXPECT_TRUE(ado::Connection::CreateDatabaseFile(path));
        EXPECT_TRUE(conn->Open(JetConnectionString(path))) << conn->GetLastError().GetDescription();
    } else {
        EXPECT_TRUE(conn->Open(OdbcConnectionString(path))) << conn->GetLastError().GetDescription();
    }
    return conn;
}

inline ado::RecordsetPtr Query(const ado::ConnectionPtr& conn, const std::string& sql) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    EXPECT_TRUE(rs->Open(sql, conn)) << sql << ": " << rs->GetLastError().GetDescription();
    return rs;
}

inline std::string Text(const ado::Variant& v) {
    return v.ToText().value_or("<bytes>");
}

} // namespace adotest
