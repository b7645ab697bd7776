/*
 * Gives each test its own database: before the test, the staged file is copied and the copy
 * opened, so rows, triggers and deletes never reach another test. Helpers then write rows by
 * pasting their arguments into SQL, and read them back by queries through the same connection. A
 * failed copy or connection ends the setup, and the test body does not run.
 */
#pragma once

#include "common/db/CAdoDatabase.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// A copy of the staged system database in a private folder, open through CAdoDatabase, with helpers to
// put archive records and files in and read them back.
namespace archivetest {

class ArchiveDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        std::filesystem::copy_file(VELM_PROGRAM_DIR "/data/TORVANData.db", m_dir.File("db.db"), ec);
        ASSERT_FALSE(ec) << ec.message();
        ASSERT_TRUE(m_db.Connect(kDbJet, m_dir.File("db.db"), "", "Admin", "")) << m_db.m_strError;
    }

    // The values go in unescaped, so a caller doubles quotes itself: W''1 stores W'1. Both
    // optional parts begin with a comma, as in ",sbzt" with ",0".
    void Record(const std::string& wid, const std::string& rid, const std::string& wjm, const std::string& more = "",
                const std::string& values = "") {
        ASSERT_TRUE(m_db.Execute("insert into ad02 (wid,rid,wjm" + more + ") values ('" + wid + "','" + rid + "','" +
                                 wjm + "'" + values + ")"))
            << m_db.m_strError;
    }
    void File(const std::string& id, const std::string& wid) {
        ASSERT_TRUE(m_db.Execute("insert into ad03 (id,wid) values ('" + id + "','" + wid + "')")) << m_db.m_strError;
    }
    std::string Value(const std::string& sql) { return m_db.QueryValue(sql); }
    std::vector<std::string> Column(const std::string& sql) {
        std::vector<std::string> values;
        m_db.QueryColumn(sql, values);
        return values;
    }
    std::string WriteFile(const std::string& name, const std::string& bytes) {
        const std::string path = m_dir.File(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Members are destroyed in reverse order, so the connection goes before the folder that holds
    // its file.
    adotest::TempDir m_dir;
    CAdoDatabase m_db;
};

} // namespace archivetest
